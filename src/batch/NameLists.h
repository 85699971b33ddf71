#pragma once

// "Add to Nfo List" and "Add to shitlist": the names of the selected contents rows taken
// into a name list of the configuration.

#include <QStringList>

#include "batch/Session.h"

namespace quarrow {

// Appends each selected row's name unless an entry of the list already begins with it
// (letters compared without regard to case), which is told in a message box instead; then
// saves the whole configuration, also when nothing was added.
void AddSelectedNames(Session& session, QStringList& list);
void AddToNfoList(Session& session);
void AddToShitlist(Session& session);

inline const QString kAlreadyListedText = QStringLiteral("Thats Already on the list.");

}  // namespace quarrow
