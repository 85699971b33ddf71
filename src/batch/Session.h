#pragma once

#include "core/AppState.h"
#include "core/Ui.h"
#include "zip/ZipEngine.h"

namespace quarrow {

// Everything an operation works with: the program state, the window and the one engine,
// whose events are connected to their handlers for as long as the session lives.
class Session {
public:
    Session(AppState& state, Ui& ui, ZipEngine& engine);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AppState& state;
    Ui& ui;
    ZipEngine& engine;
};

// The contents-table row of one Listing event.
ContentsRow ContentsRowFor(const ListingEntry& entry);
// "Can't process '<name>', <reason>" appended to the message list, unless InPreview is 1.
void OnSkippingFile(AppState& state, const QString& skippedName, qint16 skipReason);
// The per-file bar follows PercentDone; pending events run so "Abort" gets through.
void OnStatus(Ui& ui, const StatusInfo& status);
// "The file '...' already exists. Do you want to replace this file?" Yes / No / Cancel.
ReplaceReply OnReplace(Ui& ui, ZipEngine& engine, const QString& existingPath);

}  // namespace quarrow
