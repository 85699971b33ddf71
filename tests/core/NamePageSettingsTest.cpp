// The code pages chosen for archives' names outlive the run: stored in quarrow.ini, read back
// by the next start, the latest first and no more than the bound.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/NamePageSettings.h"

namespace quarrow {
namespace {

class NamePageSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state.ConfigDir = dir.path();
    }
    void TearDown() override { ReplaceNameCodePages({}); }
    // A start of the program after this one: nothing of the run's choices, then the stored.
    void restart() {
        ReplaceNameCodePages({});
        AppState next;
        next.ConfigDir = dir.path();
        LoadNamePages(next);
    }
    QString archive(int n) const { return dir.filePath(QStringLiteral("area/a%1.zip").arg(n)); }
    QTemporaryDir dir;
    AppState state;
};

TEST_F(NamePageSettings, AChoiceHoldsAfterARestartAndCp437ForgetsIt) {
    RememberNamePage(state, archive(1), NameCodePage::Cp866);
    RememberNamePage(state, archive(2), NameCodePage::Cp932);
    RememberNamePage(state, archive(3), NameCodePage::Latin1);
    RememberNamePage(state, archive(3), NameCodePage::Cp437);
    EXPECT_EQ(NameCodePageFor(archive(1)), NameCodePage::Cp866);  // in this run at once
    restart();
    EXPECT_EQ(NameCodePageFor(archive(1)), NameCodePage::Cp866);
    EXPECT_EQ(NameCodePageFor(archive(2)), NameCodePage::Cp932);
    EXPECT_EQ(NameCodePageFor(archive(3)), NameCodePage::Cp437);
    EXPECT_EQ(NameCodePageFor(archive(4)), NameCodePage::Cp437);
    // Known by the absolute path, however it was named.
    EXPECT_EQ(NameCodePageFor(dir.filePath(QStringLiteral("area/../area/a2.zip"))), NameCodePage::Cp932);
    const auto stored = StoredNamePages(state);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0], qMakePair(archive(2), NameCodePage::Cp932));  // the latest first
    EXPECT_EQ(stored[1], qMakePair(archive(1), NameCodePage::Cp866));
}

TEST_F(NamePageSettings, TheListKeepsTheLatestChoicesUpToItsBound) {
    // A full list as earlier runs left it, the latest (archive 0) first.
    {
        QSettings ini(dir.filePath(QStringLiteral("quarrow.ini")), QSettings::IniFormat);
        ini.beginWriteArray(QStringLiteral("names/pages"), kMaxNamePageChoices);
        for (int i = 0; i < kMaxNamePageChoices; ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("archive"), archive(i));
            ini.setValue(QStringLiteral("page"), QStringLiteral("CP866"));
        }
        ini.endArray();
    }
    restart();
    EXPECT_EQ(NameCodePageFor(archive(kMaxNamePageChoices - 1)), NameCodePage::Cp866);
    // Ten new ones push the ten oldest out; one chosen again comes first and stays.
    for (int i = 0; i < 10; ++i) RememberNamePage(state, archive(1000 + i), NameCodePage::Cp850);
    RememberNamePage(state, archive(kMaxNamePageChoices - 20), NameCodePage::Latin1);
    restart();
    const auto stored = StoredNamePages(state);
    ASSERT_EQ(stored.size(), kMaxNamePageChoices);
    EXPECT_EQ(stored[0], qMakePair(archive(kMaxNamePageChoices - 20), NameCodePage::Latin1));
    EXPECT_EQ(stored[1], qMakePair(archive(1009), NameCodePage::Cp850));
    EXPECT_EQ(NameCodePageFor(archive(1000)), NameCodePage::Cp850);
    EXPECT_EQ(NameCodePageFor(archive(kMaxNamePageChoices - 20)), NameCodePage::Latin1);
    EXPECT_EQ(NameCodePageFor(archive(kMaxNamePageChoices - 1)), NameCodePage::Cp437)
        << "the oldest is forgotten";
    EXPECT_EQ(NameCodePageFor(archive(kMaxNamePageChoices - 10)), NameCodePage::Cp437);
    // Chosen again, it took no second row.
    EXPECT_EQ(NameCodePageFor(archive(kMaxNamePageChoices - 11)), NameCodePage::Cp866);
}

TEST_F(NamePageSettings, RowsThatCannotBeReadArePassedOverAndTheOtherSettingsStay) {
    {
        QSettings ini(dir.filePath(QStringLiteral("quarrow.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("formats/patterns"), QStringLiteral("*.zip"));
        ini.beginWriteArray(QStringLiteral("names/pages"), 3);
        const char* rows[][2] = {{"", "CP866"}, {"/area/b.zip", "klingon"}, {"/area/c.zip", "cp850"}};
        for (int i = 0; i < 3; ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("archive"), QString::fromLatin1(rows[i][0]));
            ini.setValue(QStringLiteral("page"), QString::fromLatin1(rows[i][1]));
        }
        ini.endArray();
    }
    restart();
    EXPECT_EQ(NameCodePageFor(QStringLiteral("/area/b.zip")), NameCodePage::Cp437);
    EXPECT_EQ(NameCodePageFor(QStringLiteral("/area/c.zip")), NameCodePage::Cp850);
    RememberNamePage(state, QStringLiteral("/area/d.zip"), NameCodePage::Cp866);
    QSettings ini(dir.filePath(QStringLiteral("quarrow.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("formats/patterns")).toString(), QStringLiteral("*.zip"));
    EXPECT_EQ(StoredNamePages(state).size(), 2);
}

}  // namespace
}  // namespace quarrow
