/*
 * Decides from a file's name alone whether cleaning takes it. CleanupRulesOf copies the state's
 * lists into a remove list and a keep list, so rules built earlier do not follow later changes to
 * the state. CleanupRules::removes and keeps put the name to both lists through EntryTaking, which
 * tries the entries in order with EntryTakes.
 */
#include "core/CleanupRules.h"

#include "core/FileHelpers.h"
#include "core/Wildcard.h"

namespace quarrow {

bool IsPatternEntry(const QString& entry) {
    return entry.startsWith(kPatternPrefix, Qt::CaseInsensitive);
}

bool EntryTakes(const QString& entry, const QString& name) {
    if (name.isEmpty()) return false;
    // A whole name is compared untrimmed, while a pattern loses the blanks around it: "pattern:
    // *.url " matches as "*.url". A bare "pattern:" takes nothing.
    if (!IsPatternEntry(entry)) return !entry.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0;
    const QString pattern = entry.mid(kPatternPrefix.size()).trimmed();
    return !pattern.isEmpty() && MatchesWildcard(name, pattern);
}

// The result points into list, so it holds only while that list lives unchanged; do not pass a
// temporary and keep the pointer.
const QString* EntryTaking(const QStringList& list, const QString& name) {
    for (const QString& entry : list)
        if (EntryTakes(entry, name)) return &entry;
    return nullptr;
}

bool CleanupRules::removes(const QString& name) const {
    return EntryTaking(remove, name) && !EntryTaking(keep, name);
}

// Never true together with removes; both are false for a name that no remove entry takes.
bool CleanupRules::keeps(const QString& name) const {
    return EntryTaking(remove, name) && EntryTaking(keep, name);
}

CleanupRules CleanupRulesOf(const AppState& state) {
    CleanupRules rules;
    rules.remove = state.Shitlist + state.JunkList;
    rules.keep = state.KeepList;
    const QString own = FileNameOf(state.settings.NfoFile);
    if (!own.isEmpty()) {
        rules.keep << own;
        // The numbered copy Process adds: the base filled with digits to eight characters.
        const QString base = own.size() >= 4 ? own.left(own.size() - 4) : QString();
        if (state.settings.RandomNfo == 1 && !base.isEmpty() && base.size() < 8 && !HasWildcard(base))
            rules.keep << kPatternPrefix + base + QString(8 - base.size(), QLatin1Char('?')) +
                              QStringLiteral(".nfo");
    }
    return rules;
}

// LoadCleanupLists writes this list on a first start when no junk list file exists, so an entry
// added here does not reach users who already have that file.
const QStringList& DefaultJunkList() {
    // Whole names where the junk has one name, patterns where it has many.
    static const QStringList list = {
        // Ads that sites, couriers and boards put into releases.
        QStringLiteral("pattern:*.url"),
        QStringLiteral("pattern:*.lnk"),
        QStringLiteral("pattern:*.website"),
        QStringLiteral("pattern:*.ad"),
        QStringLiteral("ad.txt"),
        QStringLiteral("advert.txt"),
        QStringLiteral("pattern:site*.nfo"),
        QStringLiteral("pattern:*-site.nfo"),
        QStringLiteral("pattern:*_site.nfo"),
        QStringLiteral("pattern:courier*.nfo"),
        QStringLiteral("pattern:*-courier.nfo"),
        // What FTP daemons and clients leave behind.
        QStringLiteral("ws_ftp.log"),
        QStringLiteral(".message"),
        QStringLiteral(".debug"),
        QStringLiteral(".ioFTPD"),
        QStringLiteral("pattern:.ioftpd.*"),
        QStringLiteral(".ftpaccess"),
        QStringLiteral("pattern:*.bad"),
        QStringLiteral("pattern:*.missing"),
        // What file managers leave in every folder they show.
        QStringLiteral("thumbs.db"),
        QStringLiteral("ehthumbs.db"),
        QStringLiteral("desktop.ini"),
        QStringLiteral(".DS_Store"),
        QStringLiteral("pattern:._*"),
        QStringLiteral(".directory"),
    };
    return list;
}

}  // namespace quarrow
