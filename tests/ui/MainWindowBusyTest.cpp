// The busy state of the real window: the "File Status" frame in place of the tab pages,
// every command disabled, and "Abort" reaching a running batch through pending events.

#include <QComboBox>
#include <QFileInfo>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "batch/BusyState.h"
#include "ui/StatusFrame.h"

namespace quarrow::test {
namespace {

class BusyTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->show();
        QApplication::processEvents();
    }
    QWidget* lowerPane() const { return window->findChild<QWidget*>(QStringLiteral("Frame2")); }
    QPushButton* abortButton() const { return window->statusFrame()->abortButton(); }
    // Every control a batch must switch off.
    QVector<QObject*> commandControls() const {
        QVector<QObject*> controls;
        for (const char* name : {"MnuFile", "MnuView", "MnuZip", "MnuFav", "MnuHelp", "MnuAbout"})
            controls << window->action(QString::fromLatin1(name));
        for (QAction* button : window->toolbar()->actions()) controls << button;
        DirectoryPane* pane = window->directoryPane();
        controls << pane->favoritesBox() << pane->driveBox() << pane->directoryList()
                 << window->fileTable() << window->tabs();
        return controls;
    }
    static bool enabled(QObject* control) {
        if (auto* action = qobject_cast<QAction*>(control)) return action->isEnabled();
        return static_cast<QWidget*>(control)->isEnabled();
    }
};

TEST_F(BusyTest, EnteringAndLeavingSwapsTheFramesAndTheControls) {
    state.Dolist = {inDir("a.zip"), inDir("b.zip"), inDir("c.zip")};
    BusyState busy(state, *window);
    busy.ResetProgress();
    busy.ShowCounters(QStringLiteral("on"));
    busy.ShowStatusFrame();
    busy.DisableControls();

    EXPECT_TRUE(lowerPane()->isHidden());
    EXPECT_TRUE(window->statusFrame()->isVisible());
    EXPECT_TRUE(window->isBusy());
    for (QObject* control : commandControls())
        EXPECT_FALSE(enabled(control)) << control->objectName().toStdString();
    EXPECT_TRUE(abortButton()->isVisible());
    EXPECT_TRUE(abortButton()->isEnabled());
    EXPECT_FALSE(window->zipMenu()->isEnabled());
    EXPECT_EQ(label("TxtTotal"), QStringLiteral(" 3"));
    EXPECT_EQ(label("TxtFilesLeft"), QStringLiteral(" 3"));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lbGoodFiles"))->isVisible());
    QProgressBar* overall = window->statusFrame()->overallBar();
    EXPECT_EQ(overall->maximum(), 3);
    EXPECT_EQ(overall->value(), 0);

    busy.entryDone(1, 2);
    EXPECT_EQ(label("TxtFilesLeft"), QStringLiteral("2"));
    EXPECT_EQ(overall->value(), 1);

    state.LastIndex = 2;
    busy.HideStatusFrame();
    busy.EnableControls();
    EXPECT_FALSE(lowerPane()->isHidden());
    EXPECT_TRUE(window->statusFrame()->isHidden());
    EXPECT_FALSE(window->isBusy());
    for (QObject* control : commandControls()) {
        if (control == window->action(QStringLiteral("MnuZip"))) continue;
        EXPECT_TRUE(enabled(control)) << control->objectName().toStdString();
    }
    // Still off the menu bar; Qt reads a hidden action as disabled, so its pop-up shows
    // whether it is usable again.
    EXPECT_FALSE(window->action(QStringLiteral("MnuZip"))->isVisible());
    EXPECT_TRUE(window->zipMenu()->isEnabled());
    // The counters stay hidden until a batch asks for them again.
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lbGoodFiles"))->isHidden());
    EXPECT_TRUE(abortButton()->isHidden());
}

TEST_F(BusyTest, DuringABatchOnlyAbortTakesAClick) {
    ASSERT_TRUE(WriteAll(inDir("a.zip"), "1"));
    ASSERT_TRUE(WriteAll(inDir("b.zip"), "2"));
    goTo(dir.path());
    state.Dolist = {inDir("a.zip")};
    BusyState busy(state, *window);
    busy.ResetProgress();
    busy.ShowStatusFrame();
    busy.DisableControls();
    state.AbortFlag = 0;

    // Clicks queued on the toolbar, the file table and the window frame come to nothing.
    auto* exitButton = qobject_cast<QToolButton*>(
        window->toolbar()->widgetForAction(window->action("Toolbar1_8")));
    ASSERT_NE(exitButton, nullptr);
    PostClick(exitButton);
    QTableView* table = window->fileTable()->reportView();
    PostClick(table->viewport());
    QSignalSpy ended(window.get(), &MainWindow::programEnded);
    // The window frame asks first; No keeps the batch and the window.
    answers.push_back(MsgAnswer::No);
    EXPECT_FALSE(window->close());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QStringLiteral("A batch is still running. Abort it and quit?"));
    EXPECT_EQ(boxes.last().defaultButton, MsgAnswer::No);
    EXPECT_EQ(PopupDuring([&] { PostClick(table->viewport(), Qt::RightButton); }), nullptr);
    window->processEvents();
    EXPECT_EQ(aboutShown, 0);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(window->fileTable()->selectedFlags().indexOf(true) < 0);

    // "Abort" does, when pending events run.
    PostClick(abortButton());
    EXPECT_EQ(state.AbortFlag, 0);
    window->processEvents();
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_FALSE(abortButton()->isEnabled());

    busy.HideStatusFrame();
    busy.EnableControls();
    // The next batch starts with "Abort" usable again.
    busy.ShowStatusFrame();
    EXPECT_TRUE(abortButton()->isEnabled());
}

TEST_F(BusyTest, AbortInTheMiddleOfATestRunFinishesTheEntryAndStops) {
    state.BatchJobs = 1;  // the sequential run, which reads the flag between entries
    QStringList archives;
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("t%1.zip").arg(i);
        makeArchive(name);
        archives << inDir(name);
    }
    goTo(dir.path());
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist, archives);

    // The click comes while the second archive is being tested.
    bool abortEnabledAtClick = false;
    window->onStatus = [&](const QString& text) {
        if (text == QStringLiteral("Testing:") + archives[1]) PostClick(abortButton());
    };
    QVector<bool> frameShown;
    QObject::connect(abortButton(), &QPushButton::clicked, [&] {
        abortEnabledAtClick = true;
        frameShown << window->statusFrame()->isVisible();
    });
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();

    EXPECT_TRUE(abortEnabledAtClick);
    EXPECT_EQ(frameShown, QVector<bool>{true});
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_EQ(label("lbGoodFiles"), QStringLiteral("2"));
    EXPECT_EQ(label("lbBadFiles"), QStringLiteral("0"));
    EXPECT_EQ(label("TxtFilesLeft"), QStringLiteral("3"));
    EXPECT_EQ(window->statusFrame()->overallBar()->value(), 2);
    EXPECT_EQ(window->statusFrame()->overallBar()->maximum(), 5);
    EXPECT_EQ(window->statusOfFilesShown, 1);
    // Idle again, the tab pages in view, the batch what is still highlighted.
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(lowerPane()->isHidden());
    EXPECT_EQ(state.Dolist, archives);
    EXPECT_FALSE(abortButton()->isEnabled());
}

TEST_F(BusyTest, ProcessRunsBehindTheLiveWindowAndAbortStopsInsideALargeArchive) {
    state.BatchJobs = 1;
    // The archive in work is stopped at its next block after the click, not let run on to
    // finish by itself: it is then far from its end whatever the machine.
    window->session()->abortGraceMs = 0;
    const QString big = inDir("big.zip");
    ASSERT_TRUE(MakeZipWithLargeEntry(big, QStringLiteral("zeros.bin"), QByteArray(1, '\0'),
                                      qint64(384) << 20, {{QStringLiteral("ADVERT.EXE"), "ad"}}));
    makeArchive(QStringLiteral("next.zip"));
    const QString next = inDir("next.zip");
    state.settings.CommentFile = home.filePath(QStringLiteral("comment.txt"));
    ASSERT_TRUE(WriteAll(state.settings.CommentFile, "new comment\r\n"));
    state.Shitlist = {QStringLiteral("ADVERT.EXE")};
    const QByteArray bigBefore = ReadAll(big), nextBefore = ReadAll(next);
    goTo(dir.path());
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist, (QStringList{big, next}));

    // "Abort" once the per-file bar shows the large entry under way.
    int barAtClick = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int bar = window->statusFrame()->fileBar()->value();
        if (barAtClick < 0 && window->isBusy() && bar > 0 && bar < 100) {
            barAtClick = bar;
            abortButton()->click();
        }
    });
    watch.start();
    window->toolbarButtonClicked(QStringLiteral("clean"));
    // The command is back while the batch runs on its worker, the window's loop live.
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(window->statusFrame()->isVisible());
    // Other commands reached meanwhile are ignored: no second batch, no delete question.
    const qsizetype boxesBefore = boxes.size();
    window->toolbarButtonClicked(QStringLiteral("test"));
    window->action(QStringLiteral("MnuDeleteFiles"))->trigger();
    EXPECT_EQ(boxes.size(), boxesBefore);
    waitForBatch();
    EXPECT_TRUE(QFile::exists(big) && QFile::exists(next));
    watch.stop();

    ASSERT_GT(barAtClick, 0) << "the large archive was never seen in work";
    EXPECT_LT(window->statusFrame()->fileBar()->value(), 100);
    // As it was, and the next one not started.
    EXPECT_EQ(ReadAll(big), bigBefore);
    EXPECT_EQ(ReadAll(next), nextBefore);
    EXPECT_EQ(label("lbGoodFiles"), QStringLiteral("0"));
    EXPECT_EQ(label("lbBadFiles"), QStringLiteral("0"));
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(statusText(), QStringLiteral("Aborted: processed 0 of 2 archives: 0 good, 0 bad"));
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(lowerPane()->isHidden());
}

TEST_F(BusyTest, ReplaceQuestionsOfSeveralWorkersAreAskedByTheLiveWindowOneAtATime) {
    state.BatchJobs = 4;
    const QString out = home.filePath(QStringLiteral("out"));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(MakeZip(inDir(QStringLiteral("a%1.zip").arg(i)),
                            {{QStringLiteral("keep%1.txt").arg(i), "new keep"},
                             {QStringLiteral("swap%1.txt").arg(i), "new swap"},
                             {QStringLiteral("fresh%1.txt").arg(i), "new fresh"}}));
        ASSERT_TRUE(WriteAll(out + QStringLiteral("/keep%1.txt").arg(i), "old"));
        ASSERT_TRUE(WriteAll(out + QStringLiteral("/swap%1.txt").arg(i), "old"));
    }
    goTo(dir.path());
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), 6);
    ExtractChoice choice;
    choice.files = ExtractChoice::Files::All;
    choice.overwrite = ExtractChoice::Overwrite::Ask;
    choice.target = out;
    window->extractAnswer = choice;
    int questions = 0, offThread = 0, nested = 0, open = 0;
    window->messageBoxHook = [&](const MessageBox& box) {
        boxes << box;
        if (box.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        ++questions;
        if (QThread::currentThread() != qApp->thread()) ++offThread;
        if (open++ > 0) ++nested;
        // A moment with the question open, as a user takes: the other workers wait meanwhile.
        QTest::qWait(2);
        --open;
        return box.text.contains(QStringLiteral("/keep")) ? MsgAnswer::No : MsgAnswer::Yes;
    };
    window->toolbarButtonClicked(QStringLiteral("unzip"));
    EXPECT_TRUE(window->isBusy());
    waitForBatch();

    EXPECT_EQ(questions, 12);  // one for each file that was there
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(nested, 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadAll(out + QStringLiteral("/keep%1.txt").arg(i)), "old");
        EXPECT_EQ(ReadAll(out + QStringLiteral("/swap%1.txt").arg(i)), "new swap");
        EXPECT_EQ(ReadAll(out + QStringLiteral("/fresh%1.txt").arg(i)), "new fresh");
    }
    // The fresh and the replaced files written; each kept by the answer No skipped, with its line.
    EXPECT_EQ(statusText(), QStringLiteral("Extracted 6 archives: 12 files written, 6 skipped "
                                           "(6 messages in Status of Files)"));
    EXPECT_FALSE(window->isBusy());
}

TEST_F(BusyTest, TheExtractSummaryTellsKeptFilesFromEntriesThatFailed) {
    // Five releases with the same description and NFO, both already in the target; the
    // stored payloads of two are damaged. "No to All" keeps ten files; two entries fail.
    const QString out = home.filePath(QStringLiteral("out"));
    ASSERT_TRUE(WriteAll(out + QStringLiteral("/FILE_ID.DIZ"), "old"));
    ASSERT_TRUE(WriteAll(out + QStringLiteral("/RELEASE.NFO"), "old"));
    for (int i = 1; i <= 5; ++i) {
        const QString archive = inDir(QStringLiteral("rel%1.zip").arg(i));
        const QByteArray payload = "payload " + QByteArray::number(i) + QByteArray(3000, '-');
        ASSERT_TRUE(MakeZip(archive, {{QStringLiteral("PAY%1.BIN").arg(i), payload, true},
                                      {QStringLiteral("FILE_ID.DIZ"), "diz"},
                                      {QStringLiteral("RELEASE.NFO"), "nfo"}}));
        if (i == 2 || i == 4) {
            QByteArray bytes = ReadAll(archive);
            const qsizetype at = bytes.indexOf(payload);
            ASSERT_GE(at, 0);
            bytes[at + 100] = 'X';
            ASSERT_TRUE(WriteAll(archive, bytes));
        }
    }
    goTo(dir.path());
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), 5);
    // A test first lists the two damaged archives, each with its entry's line and its result.
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    EXPECT_EQ(statusText(),
              QStringLiteral("Tested 5 archives: 3 good, 2 bad (4 messages in Status of Files)"));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 2);
    const qsizetype linesBefore = state.statusOfFiles.messages.size();
    ExtractChoice choice;
    choice.files = ExtractChoice::Files::All;
    choice.overwrite = ExtractChoice::Overwrite::Ask;
    choice.target = out;
    window->extractAnswer = choice;
    answers.push_back(MsgAnswer::NoToAll);
    window->toolbarButtonClicked(QStringLiteral("unzip"));
    waitForBatch();

    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(ReadAll(out + QStringLiteral("/FILE_ID.DIZ")), "old");
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/PAY3.BIN")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/PAY2.BIN")));
    // In Status of Files: ten kept files, two failed entries and two damaged archives, each
    // with its line, and the two archives' rows, written again in place of the test's.
    EXPECT_EQ(state.statusOfFiles.messages.size() - linesBefore, 14);
    EXPECT_EQ(state.statusOfFiles.badZips.size(), 2);
    EXPECT_EQ(statusText(), QStringLiteral("Extracted 5 archives: 3 files written, 10 skipped, "
                                           "2 failed (16 messages in Status of Files)"));
}

TEST_F(BusyTest, AnEmptyBatchIsRefusedAndTheWindowStaysIdle) {
    window->action(QStringLiteral("MnuTest"))->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You Need to Select Some Files Befor Picking This!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Hello?!?! U Forgot Something!"));
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(lowerPane()->isHidden());
    EXPECT_TRUE(window->statusFrame()->isHidden());
}

}  // namespace
}  // namespace quarrow::test
