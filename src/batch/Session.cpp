/*
 * Wires the engine's events to the window and the program state, and runs batch operations one at
 * a time. The constructor fills the engine's event slots with lambdas that capture the session;
 * each hands its event to a free function further down, which takes just the state, window or
 * engine it needs and so works without a session too. The destructor ends the runner first and
 * then empties the slots.
 */
#include "batch/Session.h"

#include <QLocale>

#include "zip/ResultMessages.h"

namespace quarrow {

// The session keeps references only, so the state, the window and the engine must outlive it.
Session::Session(AppState& s, Ui& u, ZipEngine& e)
    : state(s), ui(u), engine(e), makeEngine([] { return createZipEngine(); }) {
    connectEngineEvents();
}

void Session::connectEngineEvents() {
    engine.Listing = [this](const ListingEntry& entry) { ui.addContentsRow(ContentsRowFor(entry)); };
    engine.SkippingFile = [this](const QString& name, qint16 reason) {
        OnSkippingFile(state, name, reason);
    };
    engine.Status = [this](const StatusInfo& status) { OnStatus(ui, status); };
    // The address of replaceToAll goes along, so a "to all" answer lasts from one event to the
    // next until someone empties it.
    engine.Replace = [this](const QString& path) {
        return OnReplace(ui, engine, path, &replaceToAll);
    };
    engine.ExtremeEntry = [this](const QString& name, qint64 size, qint64 packed) {
        return OnExtremeEntry(ui, name, size, packed);
    };
    engine.LeftoverRemoved = [this](const QString& path) { OnLeftoverRemoved(state, path); };
}

bool Session::runBatch(BatchPlan plan) {
    // One batch at a time: the window's commands are off while one runs.
    if (batchRunning()) return false;
    // Destroyed before its successor is built: the assignment alone would construct the new runner
    // while the old one still existed.
    runner_.reset();
    runner_ = std::make_unique<BatchRunner>(state, ui, engine, makeEngine, recordListener,
                                            std::move(plan));
    runner_->setAbortGrace(abortGraceMs);
    return runner_->start();
}

void Session::waitForBatch() {
    if (runner_) runner_->wait();
}

void Session::abortBatch() {
    // An ended runner stays in runner_ until the next batch, so its presence alone does not mean
    // that one is running.
    if (runner_ && !runner_->finished()) runner_->requestAbort();
}

Session::~Session() {
    // As a member the runner would otherwise die after this body, with the slots already emptied.
    // The slots are cleared because their lambdas hold this, which would dangle in an engine that
    // outlives the session.
    runner_.reset();
    engine.Listing = nullptr;
    engine.SkippingFile = nullptr;
    engine.Status = nullptr;
    engine.Replace = nullptr;
    engine.ExtremeEntry = nullptr;
    engine.LeftoverRemoved = nullptr;
}

namespace {
// " 1234" (a blank where a minus would be), "-5", with a suffix when given: one string made.
QString numberText(qint64 n, char suffix = 0) {
    // The longest text is a sign, 19 digits and a suffix, 21 characters; it is filled from the end
    // backwards.
    char text[24];
    char* const end = text + sizeof text;
    char* p = end;
    if (suffix) *--p = suffix;
    // Negating as unsigned also holds for the smallest qint64, whose positive value does not fit
    // the signed type.
    quint64 v = n < 0 ? 0 - quint64(n) : quint64(n);
    // Runs at least once, so 0 gives the digit "0".
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    *--p = n < 0 ? '-' : ' ';
    return QString::fromLatin1(p, end - p);
}

// The previous row's text when it reads the same, else a copy of text.
QString shared(QStringView text, const QString* previous) {
    return previous && *previous == text ? *previous : text.toString();
}
}  // namespace

ContentsRow ContentsRowFor(const ListingEntry& entry, const ContentsRow* previous) {
    ContentsRow row;
    const QString& full = entry.EntryName;
    // The later of both separators counts: "a/b\c.txt" splits into "a/b" and "c.txt".
    const qsizetype slash = std::max(full.lastIndexOf(QLatin1Char('/')), full.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) {
        row.path = shared(QStringView(full).left(slash), previous ? &previous->path : nullptr);
        row.name = full.mid(slash + 1);
    } else {
        row.name = full;
    }
    // An entry such as "docs/" ends in its separator and leaves no name.
    if (row.name.isEmpty()) row.name = QStringLiteral("<dir>");
    const QStringView when = entry.EntryDateTime;
    // "01-02-24 13:45" gives "01-02-24" here and "13:45" below; a text of five characters or fewer
    // appears whole in both columns.
    row.date = shared(when.left(8), previous ? &previous->date : nullptr);
    row.time = shared(when.size() <= 5 ? when : when.right(5), previous ? &previous->time : nullptr);
    row.size = numberText(entry.EntrySize);
    // A packed size the format does not tell (-1) leaves Packed and Ratio empty.
    if (entry.PackedSize >= 0) {
        row.packed = numberText(entry.PackedSize);
        row.ratio = numberText(entry.EntryRatio, '%');
    }
    return row;
}

void OnSkippingFile(AppState& state, const QString& skippedName, qint16 skipReason) {
    if (state.InPreview == 1) return;
    const QString message = QStringLiteral("Can't process '") + skippedName + QStringLiteral("', ") +
                            SkipReasonText(skipReason);
    state.statusOfFiles.messages << state.ZipName + QStringLiteral("  ") + message;
}

void OnStatus(Ui& ui, const StatusInfo& status) {
    ui.setFileProgress(status.PercentDone);
    // Window handlers can run here, in the middle of the engine's call.
    ui.processEvents();
}

MessageBox ReplaceQuestion(const QString& existingPath) {
    return {QStringLiteral("The file '") + existingPath +
                QStringLiteral("' already exists. Do you want to replace this file?"),
            QString(), MsgButtons::YesNoToAllCancel, MsgIcon::Question, MsgAnswer::Yes};
}

// Yes, No and Cancel give nullopt, as they settle one file only.
std::optional<ReplaceReply> ToAllReply(MsgAnswer answer) {
    if (answer == MsgAnswer::YesToAll) return ReplaceReply::Replace;
    if (answer == MsgAnswer::NoToAll) return ReplaceReply::Skip;
    return std::nullopt;
}

ReplaceReply OnReplace(Ui& ui, ZipEngine& engine, const QString& existingPath,
                       std::optional<ReplaceReply>* toAll) {
    if (toAll && *toAll) return **toAll;
    const MsgAnswer answer = ui.messageBox(ReplaceQuestion(existingPath));
    if (const std::optional<ReplaceReply> all = ToAllReply(answer)) {
        if (toAll) *toAll = all;
        return *all;
    }
    if (answer == MsgAnswer::Yes) return ReplaceReply::Replace;
    // Cancel raises the engine's flag and still returns Skip, so the file asked about is kept.
    if (answer == MsgAnswer::Cancel) engine.CancelOperation = true;
    return ReplaceReply::Skip;
}

MessageBox ExtremeEntryQuestion(const QString& entryName, qint64 size, qint64 packedSize) {
    // The default locale groups the digits, so that a huge size can be read at a glance.
    const QLocale locale;
    return {QStringLiteral("The entry '") + entryName + QStringLiteral("' would unpack to ") +
                locale.toString(size) + QStringLiteral(" bytes from ") +
                locale.toString(packedSize) +
                QStringLiteral(" bytes in the archive. Extract it all the same?"),
            QString(), MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No};
}

bool OnExtremeEntry(Ui& ui, const QString& entryName, qint64 size, qint64 packedSize) {
    return ui.messageBox(ExtremeEntryQuestion(entryName, size, packedSize)) == MsgAnswer::Yes;
}

void OnLeftoverRemoved(AppState& state, const QString& removedPath) {
    StatusOfFiles& log = state.statusOfFiles;
    log.messages << state.ZipName + QStringLiteral("  Removed the leftover temporary file '") +
                        removedPath + QStringLiteral("' of an interrupted operation.");
    ++log.notices;
}

}  // namespace quarrow
