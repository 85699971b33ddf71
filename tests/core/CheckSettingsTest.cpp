// The release checks' settings in quarrow.ini.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/CheckSettings.h"
#include "core/UserSettings.h"
#include "support/QtPrinters.h"

using namespace quarrow;

TEST(CheckSettings, DefaultsLimitsFromTheFileAndRememberedColumns) {
    QTemporaryDir dir;
    AppState state;
    state.ConfigDir = dir.path();

    // No quarrow.ini exists yet, so these values are the built-in ones.
    CheckSettings defaults = LoadCheckSettings(state);
    EXPECT_EQ(defaults.limits.diz.columns, 45);
    EXPECT_EQ(defaults.limits.diz.lines, 10);
    EXPECT_EQ(defaults.limits.ans.columns, 44);
    EXPECT_EQ(defaults.limits.ans.lines, 22);
    EXPECT_TRUE(defaults.columns.isEmpty());
    EXPECT_EQ(CatalogPath(state, defaults), dir.path() + "/catalogue.sqlite");

    {
        // The inner block ends the life of this QSettings, which writes its values to the file
        // before the next load reads it.
        QSettings ini(UserSettingsPath(state), QSettings::IniFormat);
        ini.setValue("checks/dizColumns", 44);
        ini.setValue("checks/dizLines", "0");   // no box of no lines: ignored
        ini.setValue("checks/ansColumns", "wide");  // not a number: ignored
        // A relative path is taken from the configuration directory, not from the current one.
        ini.setValue("checks/catalog", "db/releases.sqlite");
        ini.setValue("window/geometry", "kept");
    }
    // The unknown column "Bogus" is gone after the next load, and the others keep their order.
    SaveCheckColumns(state, {"Set", "DIZ", "Bogus"});
    const CheckSettings read = LoadCheckSettings(state);
    EXPECT_EQ(read.limits.diz.columns, 44);
    EXPECT_EQ(read.limits.diz.lines, 10);
    EXPECT_EQ(read.limits.ans.columns, 44);
    EXPECT_EQ(read.columns, (QStringList{"Set", "DIZ"}));
    EXPECT_EQ(CatalogPath(state, read), dir.path() + "/db/releases.sqlite");

    // Saving no columns removes the remembered ones. The window's key in the same file has to
    // outlive both saves.
    SaveCheckColumns(state, {});
    EXPECT_TRUE(LoadCheckSettings(state).columns.isEmpty());
    QSettings ini(UserSettingsPath(state), QSettings::IniFormat);
    EXPECT_EQ(ini.value("window/geometry").toString(), "kept");
}
