/*
 * Checks how the result code of an archive operation becomes a status line or a message box, and
 * how the user's settings reach the engine. A fresh AppState collects the status lines, FakeUi
 * records the boxes, and ScriptedEngine supplies the engine properties that influence the outcome.
 * Failures of an add go the way of the general report, as a line in the state, while a success can
 * only lead to a box. One test uses the real engine to pin down which of the two success paths it
 * takes.
 */
#include <gtest/gtest.h>

#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"
#include "batch/Reports.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::ScriptedEngine;

// Compared as a whole with the text of the box, so any change of wording must be made here as
// well.
const QString kAddNotice = QStringLiteral(
    "Add operation completed. You can test the archive by closing it first and then "
    "selecting the test option from the menu.");

// The word is the operation as it appears inside the message. The message is given without the
// archive path, which the test puts in front.
struct ResultCase {
    const char* name;
    int code;
    const char* word;
    bool multidisk;
    const char* message;  // nullptr: no line at all
};

TEST(ReportZipResult, AppendsThePathTwoBlanksAndTheCodesMessage) {
    // Among these rows multidisk mode alters the text of code 150 alone; code 120 keeps its usual
    // one. Zero, negative and some positive codes add nothing, whereas an unlisted code such as
    // 999 falls back to the general text.
    const ResultCase cases[] = {
        {"not found", 100, "testing", false, "Could not find the archive file."},
        {"aborted names the operation", 190, "adding", false, "The adding operation was aborted."},
        {"unknown code gets the general text", 999, "testing", false,
         "An error occured while testing the specified files."},
        {"disk full outside multidisk mode", 150, "adding", false, "Disk full while adding."},
        {"disk full in multidisk mode", 150, "adding", true,
         "A full disk was inserted instead of an empty one."},
        {"multidisk mode changes no other text", 120, "testing", true,
         "Ran out of memory while testing."},
        {"skipped files", 40, "adding", false, "Some files were skipped while adding."},
        {"test failed", 200, "testing", false, "Test failed - Errors in the archive."},
        {"corrupted, second code", 160, "testing", false,
         "The archive file is corrupted. Try using the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more."},
        {"code 30 is silent", 30, "testing", false, nullptr},
        {"code 10 is silent", 10, "adding", false, nullptr},
        {"code 140 is silent", 140, "adding", false, nullptr},
        {"success is silent", 0, "adding", false, nullptr},
        {"negative codes are silent", -5, "testing", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.ZipName = QStringLiteral("/up/GAME.ZIP");
        // A line already present shows that the report appends and does not replace. For silent
        // codes it must remain the only one.
        state.statusOfFiles.messages << QStringLiteral("earlier line");
        ScriptedEngine engine;
        engine.multidisk = c.multidisk;
        ReportZipResult(state, engine, c.code, QString::fromLatin1(c.word));
        QStringList expected{QStringLiteral("earlier line")};
        if (c.message) expected << QStringLiteral("/up/GAME.ZIP  ") + QString::fromUtf8(c.message);
        EXPECT_EQ(state.statusOfFiles.messages, expected);
    }
}

// The caller passes no operation word, so "adding" has to come from ReportAddResult itself. The
// engine is set to need closing first, the condition under which a success would show the notice,
// so the empty box list proves that the failure suppresses it.
TEST(ReportAddResult, FailureIsReportedAsAddingAndShowsNoBox) {
    AppState state;
    state.ZipName = QStringLiteral("/a/x.zip");
    FakeUi ui;
    ScriptedEngine engine;
    engine.closeBeforeTest = true;
    ReportAddResult(state, ui, engine, 150);
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{QStringLiteral("/a/x.zip  Disk full while adding.")});
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST(ReportAddResult, SuccessShowsTheNoticeOnlyWhenTheArchiveMustBeClosedFirst) {
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "close before test" : "no close needed");
        AppState state;
        FakeUi ui;
        ScriptedEngine engine;
        engine.closeBeforeTest = closeFirst;
        ReportAddResult(state, ui, engine, 0);
        EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
        if (closeFirst) {
            // Must stop the test on a wrong count, since the next lines index the first box.
            ASSERT_EQ(ui.boxes.size(), 1);
            EXPECT_EQ(ui.boxes[0].text, kAddNotice);
            EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
        } else {
            EXPECT_TRUE(ui.boxes.isEmpty());
        }
    }
}

// Together with the test above, no box after a success means that the real engine does not ask for
// the archive to be closed before testing.
TEST(ReportAddResult, RealEngineAddsWithoutANotice) {
    AppState state;
    FakeUi ui;
    auto engine = createZipEngine();
    ASSERT_TRUE(engine);
    ReportAddResult(state, ui, *engine, 0);
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
}

// One setting may drive two properties: IncludeDirs sets both IncludeFolders and KeepPaths, so
// "folders only" expects both to be on. Levels 0, 1, 2 and 9 pass through unchanged, while 5 and
// -1 become 2.
TEST(SetZipOptions, TakesTheFlagsAndTheCompressionLevelFromTheSettings) {
    struct Case {
        const char* name;
        // The settings hold flags as integers, not booleans, so values other than 0 and 1 can
        // occur and need rows of their own.
        qint16 safe, dirs, recurse, level;
        bool safeMode, folders, keepPaths, recurseOn;
        int engineLevel;
    };
    const Case cases[] = {
        {"all on, best", 1, 1, 1, 9, true, true, true, true, 9},
        {"all off, stored", 0, 0, 0, 0, false, false, false, false, 0},
        {"folders only, fastest", 0, 1, 0, 1, false, true, true, false, 1},
        {"recurse only, normal", 0, 0, 1, 2, false, false, false, true, 2},
        // Flags count as on only when they equal 1.
        {"flag value 2 is off", 2, 2, 2, 9, false, false, false, false, 9},
        {"unknown level counts as normal", 1, 0, 0, 5, true, false, false, false, 2},
        {"negative level counts as normal", 0, 0, 0, -1, false, false, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.settings.SafeZipMode = c.safe;
        state.settings.IncludeDirs = c.dirs;
        state.settings.RecurseDirs = c.recurse;
        state.settings.CompressLevel = c.level;
        ScriptedEngine engine;
        // Start from the opposite so that every property is seen to be set.
        engine.SafeMode = !c.safeMode;
        engine.IncludeFolders = !c.folders;
        engine.KeepPaths = !c.keepPaths;
        engine.Recurse = !c.recurseOn;
        // No row expects 77, so a level left untouched would fail in each of them.
        engine.CompressLevel = 77;
        SetZipOptions(state, engine);
        EXPECT_EQ(engine.SafeMode, c.safeMode);
        EXPECT_EQ(engine.IncludeFolders, c.folders);
        EXPECT_EQ(engine.KeepPaths, c.keepPaths);
        EXPECT_EQ(engine.Recurse, c.recurseOn);
        EXPECT_EQ(engine.CompressLevel, c.engineLevel);
        // Applying the options may only assign properties; it must not start any operation on the
        // engine.
        EXPECT_TRUE(engine.calls.isEmpty());
    }
}

}  // namespace
}  // namespace quarrow
