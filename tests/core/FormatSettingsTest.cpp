// The archive patterns in quarrow.ini and the listing by several patterns.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/DirectoryScan.h"
#include "core/FormatSettings.h"
#include "core/UserSettings.h"
#include "support/QtPrinters.h"

using namespace quarrow;

TEST(FormatSettings, DefaultStoredAndTidiedPatternsBesideTheOtherSettings) {
    QTemporaryDir dir;
    AppState state;
    state.ConfigDir = dir.path();
    EXPECT_EQ(ArchivePatterns(state),
              "*.zip;*.arj;*.lzh;*.lha;*.rar;*.7z;*.cab;*.iso;*.tar;*.tar.gz;*.tgz;*.tar.xz;*.arc;*.pak;*.zoo;*.lbr;*.ace");

    {
        QSettings ini(UserSettingsPath(state), QSettings::IniFormat);
        ini.setValue("checks/columns", "DIZ");
    }
    SaveArchivePatterns(state, " *.zip ; ;*.7z;");
    EXPECT_EQ(ArchivePatterns(state), "*.zip;*.7z");
    {
        // Stored under its own group; the other groups' keys stay.
        QSettings ini(UserSettingsPath(state), QSettings::IniFormat);
        EXPECT_EQ(ini.value("formats/patterns").toString(), "*.zip;*.7z");
        EXPECT_EQ(ini.value("checks/columns").toString(), "DIZ");
    }
    // Nothing but blanks brings the default back rather than an empty file table.
    SaveArchivePatterns(state, " ; ");
    EXPECT_EQ(ArchivePatterns(state), kDefaultArchivePatterns);
    // The four configuration files are not written by it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"quarrow.ini"});
}

TEST(FormatSettings, TheListingTakesANameMatchingAnyPattern) {
    QTemporaryDir dir;
    for (const char* name : {"a.zip", "b.ARJ", "c.tar.gz", "d.gz", "e.7z", "f.txt", "g.lzh"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ListFiles(dir.path(), kDefaultArchivePatterns),
              (QStringList{"a.zip", "b.ARJ", "c.tar.gz", "e.7z", "g.lzh"}));
    EXPECT_EQ(ListFiles(dir.path(), "*.txt;;*.gz"), (QStringList{"c.tar.gz", "d.gz", "f.txt"}));
    EXPECT_EQ(ListFiles(dir.path()), QStringList{"a.zip"});
}
