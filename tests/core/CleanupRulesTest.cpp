// What Process removes and the checks call junk: the shitlist and the junk list, whole names
// or patterns, less the keep list and the user's own NFO.

#include <gtest/gtest.h>

#include "core/CleanupRules.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// Tests CleanupRules::removes at three levels: with lists filled by hand, with rules that
// CleanupRulesOf derives from an AppState, and with DefaultJunkList alone. An entry is a whole
// name unless it starts with kPatternPrefix, letter case never matters, and a match on the keep
// list beats a match on the remove list. Each test walks a table and puts the row's reason or name
// in the trace, so a failure tells which row it was.
struct NameCase {
    const char* why;
    QStringList shitlist;
    QStringList junk;
    QStringList keep;
    const char* name;
    bool removed;
};

TEST(CleanupRules, NamesRemovedOrKept) {
    const QString p = kPatternPrefix;
    // The pattern rows turn on small differences: ad?.txt fails on ad12.txt because ? takes the 1
    // and the 2 then meets the dot. [*].nfo fits [site].nfo with * standing for "site", whereas
    // brackets read as a character class would let [ab].nfo take a.nfo.
    const NameCase cases[] = {
        {"a whole name, letter case aside", {"ADVERT.EXE"}, {}, {}, "advert.exe", true},
        {"a whole name is no prefix", {"advert.exe"}, {}, {}, "advert.exe.bak", false},
        {"a stored name with * is still a name", {"*.exe"}, {}, {}, "setup.exe", false},
        {"... and takes the entry of that very name", {"*.exe"}, {}, {}, "*.EXE", true},
        {"a pattern takes every name it fits", {p + "*.url"}, {}, {}, "Visit Our Site.URL", true},
        {"the prefix in any letter case", {"Pattern:*.url"}, {}, {}, "ad.url", true},
        {"? is one character", {p + "ad?.txt"}, {}, {}, "ad12.txt", false},
        {"brackets are literal in a pattern", {p + "[*].nfo"}, {}, {}, "[site].nfo", true},
        {"... and no class", {p + "[ab].nfo"}, {}, {}, "a.nfo", false},
        {"brackets in a whole name", {"[site].nfo"}, {}, {}, "[SITE].NFO", true},
        {"an empty pattern takes nothing", {p, p + "  "}, {}, {}, "x", false},
        {"an empty entry takes nothing", {QString()}, {}, {}, "x", false},
        {"the junk list removes as the shitlist does", {}, {p + "*.bad"}, {}, "game.zip.bad", true},
        {"the keep list wins over the shitlist", {p + "*.nfo"}, {}, {"grp.nfo"}, "GRP.NFO", false},
        {"the keep list wins over the junk list", {}, {p + "*.url"}, {p + "grp*.url"}, "grp-home.url", false},
        {"the keep list alone removes nothing", {}, {}, {"x.txt"}, "x.txt", false},
        {"a name on no list stays", {"a.txt"}, {p + "*.url"}, {}, "readme.txt", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.why);
        CleanupRules rules;
        // Both lists end up in one, so an entry works the same whichever list it came from.
        rules.remove = c.shitlist + c.junk;
        rules.keep = c.keep;
        EXPECT_EQ(rules.removes(QString::fromUtf8(c.name)), c.removed);
    }
}

TEST(CleanupRules, TheUsersOwnNfoIsNeverCleanedAway) {
    AppState state;
    // This pattern takes every .nfo name, so a row expecting false can pass only through what is
    // kept for the user's NFO.
    state.Shitlist = {kPatternPrefix + "*.nfo"};
    state.JunkList = {kPatternPrefix + "site*.nfo"};
    // Given with its folders, while the entries tested are bare file names, so only the last part
    // can count.
    state.settings.NfoFile = "/home/me/group/vantry.nfo";
    const struct {
        // With 1 the kept name is the numbered one: "vantry" and two digits make eight characters,
        // so vantry01.nfo stays and vantry1.nfo, with seven, goes. With 0 vantry01.nfo is an
        // ordinary name and is removed.
        qint16 random;
        const char* name;
        bool removed;
    } cases[] = {
        {0, "vantry.nfo", false},   {0, "VANTRY.NFO", false}, {0, "vantry01.nfo", true},
        {1, "vantry01.nfo", false},  // the numbered copy Process adds
        {1, "vantry1.nfo", true},    // not eight characters: another file
        {1, "other.nfo", true},      {1, "sitegrp.nfo", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before CleanupRulesOf is called, which builds new rules from the state for
        // each row.
        state.settings.RandomNfo = c.random;
        EXPECT_EQ(CleanupRulesOf(state).removes(QString::fromUtf8(c.name)), c.removed);
    }
    // Without an NFO file set nothing is kept for it.
    state.settings.NfoFile.clear();
    EXPECT_TRUE(CleanupRulesOf(state).removes("vantry.nfo"));
}

TEST(CleanupRules, TheDefaultJunkListTakesTheUsualJunkAndNoRelease) {
    CleanupRules rules;
    // The keep list stays empty, so a name that survives does so because no default entry fits it.
    rules.remove = DefaultJunkList();
    // Many names that stay are near misses, there to catch an entry made too wide: ad*.txt would
    // take adventure.txt, *ad.txt would take road.txt, and *site.nfo would take website.nfo,
    // though elite-site.nfo and gr8_site.nfo must go.
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        // ads of sites, couriers and boards
        {"Visit Us.url", true}, {"BOARD.AD", true}, {"ad.txt", true}, {"ADVERT.TXT", true},
        {"site.nfo", true}, {"SiteRules.nfo", true}, {"elite-site.nfo", true}, {"gr8_site.nfo", true},
        {"courier.nfo", true}, {"fast-courier.nfo", true}, {"shortcut.lnk", true},
        // what FTP daemons and clients leave
        {"WS_FTP.LOG", true}, {".message", true}, {".debug", true}, {".ioFTPD", true},
        {".ioftpd.file", true}, {"game.zip.bad", true}, {"game.r04.missing", true},
        // what file managers leave
        {"Thumbs.db", true}, {"desktop.ini", true}, {".DS_Store", true}, {"._game.exe", true},
        // a release's own files
        {"file_id.diz", false}, {"release.nfo", false}, {"website.nfo", false}, {"grp.nfo", false},
        {"readme.txt", false}, {"setup.exe", false}, {"game.zip", false}, {"game.sfv", false},
        {"adventure.txt", false}, {"road.txt", false}, {"thumbs.dbx", false}, {"badlands.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules.removes(QString::fromUtf8(c.name)), c.removed);
    }
}

}  // namespace
