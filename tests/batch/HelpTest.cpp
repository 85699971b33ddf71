/*
 * Tests how the help command finds readme.txt and hands it to the desktop viewer. Each test lays
 * out an installation tree in a temporary directory, calls OpenHelp or FindHelpFile with the
 * program directory, and the OpenHelp tests read from the fake window what was opened and which
 * message boxes appeared.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "batch/Help.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // The tree has a bin level so that share/doc/quarrow, which lies beside bin, is also
        // inside the temporary directory.
        state.ProgramDir = temp.filePath("prefix/bin");
        ASSERT_TRUE(QDir().mkpath(state.ProgramDir));
    }
    QString put(const QString& relative) {
        // The cleaned path is returned because the tests compare it as text with the path given to
        // the viewer.
        const QString path = QDir::cleanPath(temp.filePath(relative));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        EXPECT_TRUE(test::WriteAll(path, "Quarrow help\r\n"));
        return path;
    }

    QTemporaryDir temp;
    AppState state;
    FakeUi ui;
};

TEST_F(HelpTest, OpensTheReadmeBesideTheProgramWithTheDesktopViewer) {
    const QString beside = put("prefix/bin/readme.txt");
    // With both files present, the one beside the program wins.
    put("prefix/share/doc/quarrow/readme.txt");
    EXPECT_TRUE(OpenHelp(state, ui));
    EXPECT_EQ(ui.openedWithDesktop, QStringList{beside});
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(HelpTest, InstalledFindsTheReadmeInTheDocumentationDirectory) {
    const QString installed = put("prefix/share/doc/quarrow/readme.txt");
    EXPECT_TRUE(OpenHelp(state, ui));
    EXPECT_EQ(ui.openedWithDesktop, QStringList{installed});
}

TEST_F(HelpTest, WithoutAReadmeTheUserIsToldAndNothingIsOpened) {
    EXPECT_FALSE(OpenHelp(state, ui));
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].text.contains("readme.txt"));
    EXPECT_TRUE(ui.boxes[0].text.contains(state.ProgramDir));
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
    // The command can be given again; nothing ended.
    put("prefix/bin/readme.txt");
    EXPECT_TRUE(OpenHelp(state, ui));
}

TEST_F(HelpTest, AViewerThatCannotStartIsToldToTheUser) {
    const QString beside = put("prefix/bin/readme.txt");
    ui.desktopOpens = false;
    EXPECT_FALSE(OpenHelp(state, ui));
    // The attempt is recorded although it failed, so the box is about a file that was found.
    EXPECT_EQ(ui.openedWithDesktop, QStringList{beside});
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].text.contains(beside));
}

TEST_F(HelpTest, ADirectoryNamedReadmeIsNoHelpFile) {
    ASSERT_TRUE(QDir().mkpath(state.ProgramDir + "/readme.txt"));
    EXPECT_TRUE(FindHelpFile(state.ProgramDir).isEmpty());
    // An empty program directory gives an empty result too.
    EXPECT_TRUE(FindHelpFile(QString()).isEmpty());
}

}  // namespace
}  // namespace quarrow
