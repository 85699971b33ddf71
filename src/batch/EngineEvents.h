#pragma once

// The engine's events turned into what the window and the batch show: contents rows, skip
// lines, the per-file bar, the replace and extreme-entry questions, the leftover lines. Both
// the session (the window's engine) and the batch runner (each worker's) connect these.

#include <QString>
#include <atomic>
#include <optional>

#include "core/AppState.h"
#include "core/Ui.h"
#include "archive/ZipEngine.h"

namespace quarrow {

// The question the engine's Replace event asks: "The file '...' already exists. Do you want
// to replace this file?" with Yes, No, Yes to All, No to All and Cancel.
MessageBox ReplaceQuestion(const QString& existingPath);
// The reply a "Yes to All" or "No to All" gives every later file; nothing for the others.
std::optional<ReplaceReply> ToAllReply(MsgAnswer answer);
// The reply an answer of the question gives this file; nothing for Cancel.
std::optional<ReplaceReply> ReplyFor(MsgAnswer answer);

// A "Yes to All" or "No to All" of the replace question, answering every later question of
// one extraction (or of one batch, whichever worker asks) unasked. Kept on the window's
// thread, read on any.
class ReplaceToAll {
public:
    std::optional<ReplaceReply> reply() const {
        const int all = all_.load();
        return all == 0 ? std::nullopt : std::optional<ReplaceReply>(ReplaceReply(all - 1));
    }
    void keep(ReplaceReply reply) { all_ = 1 + int(reply); }

private:
    std::atomic<int> all_{0};  // 0: none yet
};

// The replace question on the window's thread, unless toAll already answers it (then its
// "to All" answer, unasked); a "to All" answer is kept in toAll.
MsgAnswer AskReplaceQuestion(Ui& ui, const QString& existingPath, ReplaceToAll& toAll);

// The contents-table row of one Listing event. Given the row made before it, texts equal to
// that row's (the folder, the date, the time) share its strings instead of copies.
ContentsRow ContentsRowFor(const ListingEntry& entry, const ContentsRow* previous = nullptr);
// "Can't process '<name>', <reason>" appended to the message list, unless InPreview is set.
void OnSkippingFile(AppState& state, const QString& skippedName, qint16 skipReason);
// The per-file bar follows PercentDone; pending events run so "Abort" gets through.
void OnStatus(Ui& ui, const StatusInfo& status);
// The replace question: Yes replaces, No keeps, Cancel stops the extraction. With toAll, a
// "Yes to All" or "No to All" is kept there and answers every later question unasked.
ReplaceReply OnReplace(Ui& ui, ZipEngine& engine, const QString& existingPath,
                       std::optional<ReplaceReply>* toAll = nullptr);
// The question the engine's ExtremeEntry event asks: whether an entry that would unpack to
// an extreme size is to be extracted all the same; Yes/No, No by default.
MessageBox ExtremeEntryQuestion(const QString& entryName, qint64 size, qint64 packedSize);
bool OnExtremeEntry(Ui& ui, const QString& entryName, qint64 size, qint64 packedSize);
// The question the ExtremeArchive event asks: whether the rest of an archive whose files
// together unpack to an extreme size for it is to be extracted; Yes/No, No by default.
MessageBox ExtremeArchiveQuestion(const QString& archivePath, qint64 total, qint64 archiveSize);
bool OnExtremeArchive(Ui& ui, const QString& archivePath, qint64 total, qint64 archiveSize);
// The removal of a stale temporary file, as a line of the status of files (not a failure).
void OnLeftoverRemoved(AppState& state, const QString& removedPath);

}  // namespace quarrow
