/*
 * Sends the operations through run: the call is logged, a code queued for it is used up and
 * returned, and only without one does the inner engine do the work, or 0 come back when there is
 * none. Properties go to the inner engine before a real call and results return after it, while
 * its events pass out through the callbacks set here. ApplyChanges instead goes whole to the inner
 * engine or through the base class.
 */
#include "support/ScriptedEngine.h"

namespace quarrow::test {

// The hooks look up this engine's callbacks when an event arrives, so a test may set or change
// them after construction. The inner engine is not owned and must outlive this one, whose
// destructor still writes to it.
ScriptedEngine::ScriptedEngine(ZipEngine* inner) : inner_(inner) {
    if (!inner_) return;
    inner_->Listing = [this](const ListingEntry& e) {
        if (Listing) Listing(e);
    };
    inner_->Replace = [this](const QString& path) {
        if (!Replace) return ReplaceReply::Skip;
        const ReplaceReply reply = Replace(path);
        // A cancel set by the callback lands on this engine, so it is carried over at once rather
        // than with the next call.
        inner_->CancelOperation = CancelOperation;
        return reply;
    };
    inner_->SkippingFile = [this](const QString& name, qint16 reason) {
        if (SkippingFile) SkippingFile(name, reason);
    };
    inner_->Status = [this](const StatusInfo& s) {
        if (Status) Status(s);
        inner_->CancelOperation = CancelOperation;
    };
    inner_->ExtremeEntry = [this](const QString& name, qint64 size, qint64 packed) {
        return ExtremeEntry && ExtremeEntry(name, size, packed);
    };
    inner_->LeftoverRemoved = [this](const QString& path) {
        if (LeftoverRemoved) LeftoverRemoved(path);
    };
}

// The hooks hold this pointer and must not outlast it.
ScriptedEngine::~ScriptedEngine() {
    if (!inner_) return;
    inner_->Listing = nullptr;
    inner_->Replace = nullptr;
    inner_->SkippingFile = nullptr;
    inner_->Status = nullptr;
    inner_->ExtremeEntry = nullptr;
    inner_->LeftoverRemoved = nullptr;
}

QStringList ScriptedEngine::methods() const {
    QStringList names;
    for (const QString& call : calls) names << call.section(QLatin1Char(' '), 0, 0);
    return names;
}

void ScriptedEngine::record(const QString& method) {
    calls << method + QLatin1Char(' ') + ArchivePath;
    if (beforeCall) beforeCall(method);
}

ZipEngine& ScriptedEngine::inner() {
    ZipEngine& e = *inner_;
    e.options() = options();
    e.CancelOperation = CancelOperation;
    return e;
}

qint16 ScriptedEngine::run(const QString& method, const std::function<qint16(ZipEngine&)>& real) {
    record(method);
    auto queue = codes.find(method);
    // With codes 5 and 0 queued, the first two calls return them and the third counts as
    // unscripted. beforeCall has run by now, so it can still queue a code for this very call.
    if (queue != codes.end() && !queue->second.empty()) {
        const qint16 code = queue->second.front();
        queue->second.pop_front();
        return code;
    }
    if (!inner_) return 0;
    ZipEngine& e = inner();
    const qint16 code = real(e);
    CancelOperation = e.CancelOperation;
    FailureReason = e.FailureReason;
    return code;
}

ChangeCodes ScriptedEngine::ApplyChanges(const ArchiveChanges& changes) {
    changesAsked.push_back(changes);
    const auto scripted = [this](const char* method) {
        const auto queue = codes.find(QString::fromLatin1(method));
        return queue != codes.end() && !queue->second.empty();
    };
    // One pending code among the three is enough to split the change into steps; the check only
    // looks, leaving the code for run to take.
    if (!inner_ || scripted("RemoveFiles") || scripted("setCommentText") || scripted("AddFiles"))
        return ZipEngine::ApplyChanges(changes);
    record(QStringLiteral("ApplyChanges"));
    ZipEngine& e = inner();
    const ChangeCodes result = e.ApplyChanges(changes);
    CancelOperation = e.CancelOperation;
    FileSpec = e.FileSpec;
    comment_ = e.commentText();
    return result;
}

qint16 ScriptedEngine::setCommentText(const QByteArray& comment) {
    comment_ = comment;
    return run(QStringLiteral("setCommentText"),
               [&](ZipEngine& e) { return e.setCommentText(comment); });
}

QByteArray ScriptedEngine::commentText() const {
    return inner_ ? inner_->commentText() : comment_;
}

qint16 ScriptedEngine::TestArchive(qint16 option) {
    return run(QStringLiteral("TestArchive"), [&](ZipEngine& e) { return e.TestArchive(option); });
}
qint16 ScriptedEngine::VerifyArchive() {
    return run(QStringLiteral("VerifyArchive"), [](ZipEngine& e) { return e.VerifyArchive(); });
}
qint16 ScriptedEngine::ListContents() {
    return run(QStringLiteral("ListContents"), [](ZipEngine& e) { return e.ListContents(); });
}
qint16 ScriptedEngine::Extract(qint16 option) {
    // Reset first, so a scripted code does not leave the count of an earlier extraction.
    FilesWritten = 0;
    return run(QStringLiteral("Extract"), [&](ZipEngine& e) {
        const qint16 code = e.Extract(option);
        FilesWritten = e.FilesWritten;
        return code;
    });
}
qint16 ScriptedEngine::AddFiles(qint16 option) {
    return run(QStringLiteral("AddFiles"), [&](ZipEngine& e) { return e.AddFiles(option); });
}
qint16 ScriptedEngine::RemoveFiles() {
    return run(QStringLiteral("RemoveFiles"), [](ZipEngine& e) { return e.RemoveFiles(); });
}

}  // namespace quarrow::test
