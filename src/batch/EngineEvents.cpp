/*
 * Translates engine events into what the user sees and translates the user's answers back into
 * engine replies. Listing entries become table rows, while skips and removed leftovers become
 * lines in the status of files. Replace questions run through one chain: the message box gives an
 * answer, the answer gives a reply, and a "to All" answer is kept so that later files are not
 * asked about. The functions hold no state of their own; it lives in the AppState, Ui, engine or
 * "to All" store passed in.
 */
#include "batch/EngineEvents.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "archive/ResultMessages.h"

namespace quarrow {

namespace {
// " 1234" (a blank where a minus would be), "-5", with a suffix when given: one string made.
QString numberText(qint64 n, char suffix = 0) {
    // Filled from the end backwards. The longest text is 19 digits, a sign and a suffix, 21
    // characters in all.
    char text[24];
    char* const end = text + sizeof text;
    char* p = end;
    if (suffix) *--p = suffix;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest qint64,
    // whose negation would overflow.
    quint64 v = n < 0 ? 0 - quint64(n) : quint64(n);
    // The loop runs at least once, so 0 gives " 0"; 57 with '%' gives " 57%".
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    *--p = n < 0 ? '-' : ' ';
    return QString::fromLatin1(p, end - p);
}

// The previous row's text when it reads the same, else a copy of text.
QString shared(QStringView text, const QString* previous) {
    // Copying a QString shares its buffer, so a long listing of one folder does not hold the same
    // path once per row.
    return previous && *previous == text ? *previous : text.toString();
}
}  // namespace

ContentsRow ContentsRowFor(const ListingEntry& entry, const ContentsRow* previous) {
    ContentsRow row;
    const QString& full = entry.EntryName;
    // Either separator may come last: "docs/a\b.txt" splits into path "docs/a" and name "b.txt".
    const qsizetype slash = std::max(full.lastIndexOf(QLatin1Char('/')), full.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) {
        row.path = shared(QStringView(full).left(slash), previous ? &previous->path : nullptr);
        row.name = full.mid(slash + 1);
    } else {
        row.name = full;
    }
    // An entry name ending in a separator leaves nothing after it: "docs/" shows as "<dir>" with
    // path "docs".
    if (row.name.isEmpty()) row.name = QStringLiteral("<dir>");
    const QStringView when = entry.EntryDateTime;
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
    // Leaves before both the line and the notice count, so a preview changes neither.
    if (state.InPreview) return;
    const QString message = QStringLiteral("Can't process '") + skippedName + QStringLiteral("', ") +
                            SkipReasonText(skipReason);
    state.statusOfFiles.messages << state.ZipName + QStringLiteral("  ") + message;
    // An existing file kept (overwrite never, a NO) is what was asked for, no failure.
    if (skipReason == SkipReason::UpToDate) ++state.statusOfFiles.notices;
}

void OnStatus(Ui& ui, const StatusInfo& status) {
    ui.setFileProgress(status.PercentDone);
    ui.processEvents();
}

MessageBox ReplaceQuestion(const QString& existingPath) {
    return {QStringLiteral("The file '") + existingPath +
                QStringLiteral("' already exists. Do you want to replace this file?"),
            QString(), MsgButtons::YesNoToAllCancel, MsgIcon::Question, MsgAnswer::Yes};
}

std::optional<ReplaceReply> ToAllReply(MsgAnswer answer) {
    if (answer == MsgAnswer::YesToAll) return ReplaceReply::Replace;
    if (answer == MsgAnswer::NoToAll) return ReplaceReply::Skip;
    return std::nullopt;
}

// An empty result means stop, so Cancel is sorted out before value_or, which would turn it into
// Skip. Any other answer that is neither Yes nor a "to All" keeps the existing file.
std::optional<ReplaceReply> ReplyFor(MsgAnswer answer) {
    if (answer == MsgAnswer::Cancel) return std::nullopt;
    return ToAllReply(answer).value_or(answer == MsgAnswer::Yes ? ReplaceReply::Replace
                                                                : ReplaceReply::Skip);
}

// A kept reply comes back as the matching "to All" answer, so the caller handles asked and unasked
// files alike. A plain Yes or No is not kept, and the next file is asked about again.
MsgAnswer AskReplaceQuestion(Ui& ui, const QString& existingPath, ReplaceToAll& toAll) {
    if (const std::optional<ReplaceReply> all = toAll.reply())
        return *all == ReplaceReply::Replace ? MsgAnswer::YesToAll : MsgAnswer::NoToAll;
    const MsgAnswer answer = ui.messageBox(ReplaceQuestion(existingPath));
    if (const std::optional<ReplaceReply> all = ToAllReply(answer)) toAll.keep(*all);
    return answer;
}

ReplaceReply OnReplace(Ui& ui, ZipEngine& engine, const QString& existingPath,
                       std::optional<ReplaceReply>* toAll) {
    // Lets the caller's optional serve as a ReplaceToAll for one call: filled from the slot here,
    // written back after the question. Without a slot, a "to All" answer ends with this call.
    struct Kept : ReplaceToAll {
        std::optional<ReplaceReply>* slot;
        explicit Kept(std::optional<ReplaceReply>* s) : slot(s) {
            if (slot && *slot) keep(**slot);
        }
    } kept(toAll);
    const std::optional<ReplaceReply> reply = ReplyFor(AskReplaceQuestion(ui, existingPath, kept));
    if (toAll) *toAll = kept.reply();
    // Cancel sets the engine's stop flag, and the Skip returned below keeps the file in question
    // from being replaced.
    if (!reply) engine.CancelOperation = true;
    return reply.value_or(ReplaceReply::Skip);
}

MessageBox ExtremeEntryQuestion(const QString& entryName, qint64 size, qint64 packedSize) {
    const QLocale locale;
    return {QStringLiteral("The entry '") + entryName + QStringLiteral("' would unpack to ") +
                locale.toString(size) + QStringLiteral(" bytes from ") +
                locale.toString(packedSize) +
                QStringLiteral(" bytes in the archive. Extract it all the same?"),
            QString(), MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No};
}

// Any answer but Yes refuses the entry.
bool OnExtremeEntry(Ui& ui, const QString& entryName, qint64 size, qint64 packedSize) {
    return ui.messageBox(ExtremeEntryQuestion(entryName, size, packedSize)) == MsgAnswer::Yes;
}

MessageBox ExtremeArchiveQuestion(const QString& archivePath, qint64 total, qint64 archiveSize) {
    const QLocale locale;
    return {QStringLiteral("The archive '") + QFileInfo(archivePath).fileName() +
                QStringLiteral("' would unpack to more than ") + locale.toString(total) +
                QStringLiteral(" bytes from ") + locale.toString(archiveSize) +
                QStringLiteral(" bytes: it may be an archive bomb. Extract the rest all the same?"),
            QString(), MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No};
}

bool OnExtremeArchive(Ui& ui, const QString& archivePath, qint64 total, qint64 archiveSize) {
    return ui.messageBox(ExtremeArchiveQuestion(archivePath, total, archiveSize)) == MsgAnswer::Yes;
}

void OnLeftoverRemoved(AppState& state, const QString& removedPath) {
    StatusOfFiles& log = state.statusOfFiles;
    // The message and the notice go up together, as for a kept file in OnSkippingFile; a line
    // without its notice would upset the count.
    log.messages << state.ZipName + QStringLiteral("  Removed the leftover temporary file '") +
                        removedPath + QStringLiteral("' of an interrupted operation.");
    ++log.notices;
}

}  // namespace quarrow
