/*
 * Presents several archive engines as one, choosing by the kind detected in the file at
 * ArchivePath. Reading calls go through pick, which selects the engine, and forward, which
 * configures it, runs the call under the right name code page and copies the outcome back. Calls
 * that change an archive bypass pick and reach only the ZIP engine, after a check that the format
 * is changeable. Handlers set on this object are relayed from the inner engines, and lastKind_
 * keeps the kind found last.
 */
#include "archive/FormatEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"

namespace quarrow {

// The handlers installed here capture this and the inner engines by address, so the object has to
// stay where it was built.
FormatEngine::FormatEngine(std::unique_ptr<ZipEngine> zip) : zip_(std::move(zip)) {
    connect(*zip_);
    connect(libarchive_);
    connect(arj_);
    connect(unar_);
    connect(ace_);
    connect(unsupported_);
}

FormatEngine::~FormatEngine() = default;

// Each relay looks up the outer handler when it is called, so handlers may be set or replaced
// after construction. Those that can lead to a cancel copy CancelOperation inward straight after
// the handler returns; otherwise the working engine would not see the request until its call was
// over.
void FormatEngine::connect(ZipEngine& inner) {
    inner.Listing = [this](const ListingEntry& e) {
        if (Listing) Listing(e);
    };
    // The handlers stop the work by setting CancelOperation on the engine they know: this one.
    inner.Replace = [this, &inner](const QString& path) {
        // With no handler to ask, the existing file is left as it is.
        if (!Replace) return ReplaceReply::Skip;
        const ReplaceReply reply = Replace(path);
        inner.CancelOperation = CancelOperation;
        return reply;
    };
    inner.SkippingFile = [this](const QString& name, qint16 reason) {
        if (SkippingFile) SkippingFile(name, reason);
    };
    // Without a handler here the inner engine must see none either: it then refuses.
    inner.ExtremeEntry = [this, &inner](const QString& name, qint64 size, qint64 packed) {
        const bool confirmed = ExtremeEntry && ExtremeEntry(name, size, packed);
        inner.CancelOperation = CancelOperation;
        return confirmed;
    };
    inner.ExtremeArchive = [this, &inner](qint64 total, qint64 archiveSize) {
        const bool confirmed = ExtremeArchive && ExtremeArchive(total, archiveSize);
        inner.CancelOperation = CancelOperation;
        return confirmed;
    };
    inner.LeftoverRemoved = [this](const QString& path) {
        if (LeftoverRemoved) LeftoverRemoved(path);
    };
    inner.Status = [this, &inner](const StatusInfo& s) {
        if (Status) Status(s);
        inner.CancelOperation = CancelOperation;
    };
}

ZipEngine& FormatEngine::pick() {
    namePage();  // before what the ZIP engine keeps is looked at
    // Null when the constructor was given another kind of ZIP engine; the format is then still
    // detected, but no open file is passed on.
    auto* libzip = dynamic_cast<LibzipEngine*>(zip_.get());
    // What the ZIP engine still holds of this very file tells its format without a read.
    if (libzip && libzip->holdsPassFor(ArchivePath)) {
        lastKind_ = ArchiveKind::Zip;
        return *zip_;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    zipformat::Fd fd(
        ::open(QFile::encodeName(ArchivePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // A file that cannot be opened counts as ZIP, so the ZIP engine is the one that deals with the
    // failure.
    lastKind_ = fd.valid() ? DetectArchiveKindOn(fd.get()) : ArchiveKind::Zip;
    // The file opened to tell the format is the one the ZIP engine reads: one open a call.
    if (lastKind_ == ArchiveKind::Zip && libzip && fd.valid())
        libzip->adoptOpenedFile(ArchivePath, std::move(fd));
    switch (lastKind_) {
        case ArchiveKind::Zip: return *zip_;
        case ArchiveKind::Arj: return arj_;
        case ArchiveKind::Arc:
        case ArchiveKind::Zoo:
        case ArchiveKind::Lbr:
            // unar_ serves several formats, so it has to be told the kind before each use.
            unar_.Kind = lastKind_;
            return unar_;
        case ArchiveKind::Rar:
            // RAR and LHA go to libarchive_ unless a look at the file itself shows that it needs
            // the other reader.
            if (!fd.valid() || !RarNeedsOtherReader(fd.get())) return libarchive_;
            unar_.Kind = lastKind_;
            return unar_;
        case ArchiveKind::Lha:
            if (!fd.valid() || !LhaNeedsOtherReader(fd.get())) return libarchive_;
            unar_.Kind = lastKind_;
            return unar_;
        case ArchiveKind::Ace: return ace_;
        case ArchiveKind::Unreadable: {
            QByteArray head(64, '\0');
            // A short read keeps just the bytes that arrived, and a failed one leaves head empty,
            // so the name is never derived from the zero padding.
            const ssize_t got = fd.valid() ? ::pread(fd.get(), head.data(), 64, 0) : 0;
            head.resize(got > 0 ? qsizetype(got) : 0);
            unsupported_.FormatName = UnreadableFormatName(head);
            return unsupported_;
        }
        default: return libarchive_;
    }
}

// Calling this again for the same page costs no release; only a page that differs from lastPage_
// makes the ZIP engine let go of its archive.
NameCodePage FormatEngine::namePage() {
    const NameCodePage page = NameCodePageFor(ArchivePath);
    // What the engines keep of an archive was read with the names of the page before.
    if (page != lastPage_) {
        zip_->releaseArchive();
        lastPage_ = page;
    }
    return page;
}

void FormatEngine::configure(ZipEngine& e) {
    e.options() = options();
    // The engines are reused between calls, so a cancel left from the last one would otherwise
    // stop the next at once.
    e.CancelOperation = false;
}

// Work done directly on the returned engine skips forward: no code page scope is set, and neither
// the failure reason nor the cancel flag is copied back.
ZipEngine& FormatEngine::zipEngine() {
    configure(*zip_);
    return *zip_;
}

// Runs one call on e and brings its result state back to this object. The code page scope lasts
// until the return, so it covers the whole call.
qint16 FormatEngine::forward(ZipEngine& e, const std::function<qint16(ZipEngine&)>& call) {
    CancelOperation = false;
    configure(e);
    const NameCodePageScope names(namePage());
    // The result is dropped on purpose: a reason left by earlier work must not be reported for
    // this call.
    TakeFailureReason();
    const qint16 code = call(e);
    const QString reason = TakeFailureReason();
    // Only positive codes carry a reason; zero or a negative code clears the one from the call
    // before.
    FailureReason = code > 0 ? reason : QString();
    CancelOperation = e.CancelOperation;
    // Ends the loan made by pick through adoptOpenedFile, so the descriptor does not outlive the
    // call it was opened for.
    if (auto* libzip = dynamic_cast<LibzipEngine*>(zip_.get())) libzip->dropOpenedFile();
    return code;
}

qint16 FormatEngine::change(const std::function<qint16(ZipEngine&)>& call) {
    // A missing archive is a new ZIP; an existing one of another format is never touched.
    lastKind_ = QFileInfo::exists(ArchivePath) ? DetectArchiveKind(ArchivePath) : ArchiveKind::Zip;
    // The refusal comes before any engine is touched, and the old reason is cleared because
    // forward, which normally does so, is not reached.
    if (!IsChangeable(lastKind_)) {
        FailureReason.clear();
        return ZipResult::NotChangeable;
    }
    return forward(*zip_, call);
}

qint16 FormatEngine::setCommentText(const QByteArray& comment) {
    return change([&](ZipEngine& e) { return e.setCommentText(comment); });
}

// Relies on lastKind_ from an earlier call and does not look at the file itself; for a kind other
// than ZIP the comment is empty.
QByteArray FormatEngine::commentText() const {
    return lastKind_ == ArchiveKind::Zip ? zip_->commentText() : QByteArray();
}

qint16 FormatEngine::TestArchive(qint16 option) {
    ZipEngine& engine = pick();
    // Cleared first because the engine is reused: if this test sets no digests, those of an
    // earlier archive would be handed out.
    engine.TestDigests = {};
    const qint16 code = forward(engine, [&](ZipEngine& e) { return e.TestArchive(option); });
    TestDigests = engine.TestDigests;
    return code;
}

qint16 FormatEngine::VerifyArchive() {
    return forward(pick(), [](ZipEngine& e) { return e.VerifyArchive(); });
}

qint16 FormatEngine::ListContents() {
    return forward(pick(), [](ZipEngine& e) { return e.ListContents(); });
}

qint16 FormatEngine::Extract(qint16 option) {
    // Only an extraction tells which files it cut; a listing after it leaves them named.
    return forward(pick(), [&](ZipEngine& e) {
        e.FilesWritten = 0;  // an engine may end before it counts
        const qint16 code = e.Extract(option);
        CutFiles = e.CutFiles;
        FilesWritten = e.FilesWritten;
        return code;
    });
}

qint16 FormatEngine::ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes) {
    return forward(pick(), [&](ZipEngine& e) { return e.ReadEntry(entryName, limit, bytes); });
}

qint16 FormatEngine::AddFiles(qint16 option) {
    return change([&](ZipEngine& e) { return e.AddFiles(option); });
}

qint16 FormatEngine::RemoveFiles() {
    return change([](ZipEngine& e) { return e.RemoveFiles(); });
}

void FormatEngine::releaseArchive() {
    zip_->releaseArchive();
    libarchive_.releaseArchive();
    arj_.releaseArchive();
    unar_.releaseArchive();
    ace_.releaseArchive();
}

// Follows the same steps as forward, written out because the result is three codes instead of one.
// For a format that cannot be changed, the base class version runs on this object and zip_ is not
// called.
ChangeCodes FormatEngine::ApplyChanges(const ArchiveChanges& changes) {
    lastKind_ = QFileInfo::exists(ArchivePath) ? DetectArchiveKind(ArchivePath) : ArchiveKind::Zip;
    if (!IsChangeable(lastKind_)) return ZipEngine::ApplyChanges(changes);
    CancelOperation = false;
    configure(*zip_);
    const NameCodePageScope names(namePage());
    TakeFailureReason();
    const ChangeCodes codes = zip_->ApplyChanges(changes);
    const QString reason = TakeFailureReason();
    // One positive code is enough to keep the reason: remove 0, comment 0 and add 180 keeps it,
    // while three zeros clear it.
    FailureReason = codes.remove > 0 || codes.comment > 0 || codes.add > 0 ? reason : QString();
    CancelOperation = zip_->CancelOperation;
    FileSpec = zip_->FileSpec;
    return codes;
}

// The ZIP engine is a LibzipEngine here, so the casts in pick and forward succeed and the file
// opened for detection is reused.
std::unique_ptr<ZipEngine> createZipEngine() {
    return std::make_unique<FormatEngine>(std::make_unique<LibzipEngine>());
}

}  // namespace quarrow
