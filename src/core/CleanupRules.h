#pragma once

// What Process removes from archives and Check Releases calls junk: the names of the shitlist
// and of the junk list (the kinds of junk FTP sites and boards ban, given to a new user), less
// those of the keep list, which wins, and the user's own NFO, which is never cleaned away.
//
// An entry of these lists is a whole name, compared without regard to letter case, unless it
// starts with "pattern:": the rest is then a wildcard pattern, '*' any run of characters and
// '?' one (brackets are literal, as in "[site].nfo"). A list written before patterns existed
// reads exactly as before: "*.exe" on its own line is still the name "*.exe".

#include <QString>
#include <QStringList>

#include "core/AppState.h"

namespace quarrow {

inline const QString kPatternPrefix = QStringLiteral("pattern:");

// "pattern:*.url" -> true; "*.url" -> false.
bool IsPatternEntry(const QString& entry);
// Whether a list entry takes a file name (without folders). An empty entry takes nothing.
bool EntryTakes(const QString& entry, const QString& name);
// The first entry of list that takes the name, or nullptr.
const QString* EntryTaking(const QStringList& list, const QString& name);

struct CleanupRules {
    QStringList remove;  // the shitlist, then the junk list
    QStringList keep;    // the keep list, then the user's own NFO (its name and its numbered form)
    // Whether a file of this name (without folders) is removed: some remove entry takes it
    // and no keep entry does.
    bool removes(const QString& name) const;
    // Whether a remove entry takes it but a keep entry saves it.
    bool keeps(const QString& name) const;
};

// The rules of the state's lists and settings.
CleanupRules CleanupRulesOf(const AppState& state);

// The junk list a new user starts with.
const QStringList& DefaultJunkList();

}  // namespace quarrow
