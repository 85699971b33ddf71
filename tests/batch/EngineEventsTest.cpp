/*
 * Tests what a batch does with the events an archive engine raises while it works: a skipped file
 * becomes a status message, progress moves the bar, and an existing target raises a question. The
 * first tests call the handlers directly with a fake window or a scripted engine. The
 * SessionEventsTest cases then run the real engine on archives, so that events arrive through the
 * session, and read the effects back from the shared state and the fake window.
 */
#include <gtest/gtest.h>

#include "BatchOpsFixture.h"
#include "batch/Session.h"

namespace quarrow {
namespace {

using namespace test;

TEST(OnSkippingFile, NamesTheArchiveTheFileAndTheReason) {
    struct Case {
        qint16 reason;
        const char* text;
    };
    // Reasons 0 to 6 each have a text. 7 and -1 lie just outside that range on either side and
    // must still give one message, with nothing after the comma and space.
    const Case cases[] = {
        {0, "file not found."},
        {1, "unknown compression."},
        {2, "CRC does not check out."},
        {3, "file is already up to date."},
        {4, "unable to open file."},
        {5, "invalid or no password to decrypt file."},
        {6, "file's compressed data is corrupted."},
        {7, ""},  // an unknown reason leaves the message ending after the comma
        {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        AppState state;
        state.ZipName = QStringLiteral("/up/GAME.ZIP");
        OnSkippingFile(state, QStringLiteral("README.TXT"), c.reason);
        EXPECT_EQ(state.statusOfFiles.messages,
                  QStringList{QStringLiteral("/up/GAME.ZIP  Can't process 'README.TXT', ") +
                              QString::fromUtf8(c.text)});
    }
}

// The round with false shows that the message is otherwise added, so the empty list in the other
// round is due to InPreview alone.
TEST(OnSkippingFile, DroppedDuringThePreviewOnly) {
    for (bool inPreview : {false, true}) {
        SCOPED_TRACE(inPreview);
        AppState state;
        state.InPreview = inPreview;
        OnSkippingFile(state, QStringLiteral("a.nfo"), 0);
        EXPECT_EQ(state.statusOfFiles.messages.size(), inPreview ? 0 : 1);
    }
}

TEST(OnStatus, MovesTheFileBarAndLetsTheWindowTakeInput) {
    FakeUi ui;
    StatusInfo info;
    info.PercentDone = 42;
    info.TotalPercentDone = 7;  // not the bar's value
    OnStatus(ui, info);
    EXPECT_EQ(ui.fileProgress, 42);
    EXPECT_EQ(ui.processEventsCalls, 1);
}

// toAll carries an answer from one question to the next. Only the two to-all answers fill it;
// after Yes, No or Cancel it stays empty.
TEST(OnReplace, YesReplacesNoKeepsCancelStopsTheOperationAndToAllAnswersTheRest) {
    struct Case {
        MsgAnswer answer;
        ReplaceReply reply;
        bool cancelled;
        std::optional<ReplaceReply> kept;  // what answers the later questions unasked
    };
    const Case cases[] = {
        {MsgAnswer::Yes, ReplaceReply::Replace, false, std::nullopt},
        {MsgAnswer::No, ReplaceReply::Skip, false, std::nullopt},
        {MsgAnswer::Cancel, ReplaceReply::Skip, true, std::nullopt},
        {MsgAnswer::YesToAll, ReplaceReply::Replace, false, ReplaceReply::Replace},
        {MsgAnswer::NoToAll, ReplaceReply::Skip, false, ReplaceReply::Skip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        FakeUi ui;
        ScriptedEngine engine;
        ui.answers = {c.answer};
        std::optional<ReplaceReply> toAll;
        EXPECT_EQ(OnReplace(ui, engine, QStringLiteral("/out/readme.txt"), &toAll), c.reply);
        // Cancel and No both reply Skip, so CancelOperation on the engine is what tells stopping
        // from passing over one file.
        EXPECT_EQ(engine.CancelOperation, c.cancelled);
        EXPECT_EQ(toAll, c.kept);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].text, QStringLiteral("The file '/out/readme.txt' already exists. Do "
                                                   "you want to replace this file?"));
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNoToAllCancel);
        EXPECT_TRUE(ui.boxes[0].title.isEmpty());  // the program's title
        // Only one answer was queued, and the box count staying at 1 shows that the second reply
        // came from toAll.
        if (c.kept) {
            // The next file is not asked about.
            EXPECT_EQ(OnReplace(ui, engine, QStringLiteral("/out/other.txt"), &toAll), *c.kept);
            EXPECT_EQ(ui.boxes.size(), 1);
        }
    }
}

class SessionEventsTest : public BatchOpsFixture {};

TEST_F(SessionEventsTest, RealEngineEventsReachTheHandlers) {
    const QString bad =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("B.ZIP"));
    // The message takes its archive name from state.ZipName while the engine opens ArchivePath, so
    // both are set to the same file.
    state.ZipName = bad;
    engine->ArchivePath = bad;
    EXPECT_EQ(engine->TestArchive(0), ZipResult::TestFailed);
    const QStringList& lines = state.statusOfFiles.messages;
    EXPECT_TRUE(lines.contains(bad + QStringLiteral("  Can't process 'deflatecrcerror', CRC does "
                                                    "not check out.")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(bad + QStringLiteral("  Can't process 'cryptok', invalid or no "
                                                    "password to decrypt file.")));
    EXPECT_EQ(ui.fileProgress, 100);
    EXPECT_GT(ui.processEventsCalls, 0);

    // The same test while previewing reports nothing.
    state.statusOfFiles.messages.clear();
    state.InPreview = 1;
    engine->TestArchive(0);
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
}

// A folder entry keeps its place in the table: docs/ gets the directory marker as its name and
// docs, without the slash, as its path. For install.txt the last slash divides docs/setup from the
// name.
TEST_F(SessionEventsTest, ListingEventsFillTheContentsTable) {
    const QString a =
        makeArchive(QStringLiteral("L.ZIP"), {{QStringLiteral("readme.txt"), QByteArray(1234, 'r')},
                                              {QStringLiteral("docs/"), {}},
                                              {QStringLiteral("docs/setup/install.txt"), "x"}});
    engine->ArchivePath = a;
    // This pattern also has to let docs/ through, which has no dot; three rows are expected below.
    engine->FileSpec = QStringLiteral("*.*");
    EXPECT_EQ(engine->ListContents(), 0);
    ASSERT_EQ(ui.contents.size(), 3);
    EXPECT_EQ(ui.contents[0].name, QStringLiteral("readme.txt"));
    EXPECT_EQ(ui.contents[0].size, QStringLiteral(" 1234"));
    EXPECT_EQ(ui.contents[1].name, QStringLiteral("<dir>"));
    EXPECT_EQ(ui.contents[1].path, QStringLiteral("docs"));
    EXPECT_EQ(ui.contents[2].name, QStringLiteral("install.txt"));
    EXPECT_EQ(ui.contents[2].path, QStringLiteral("docs/setup"));
}

}  // namespace
}  // namespace quarrow
