// The status-of-files window opens where the user sees it: in front of the main window,
// wholly on the screen, on the page that holds what the batch wrote.

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include "MainWindowFixture.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow::test {
namespace {

class StatusPlacementTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->realStatusOfFiles = true;
        window->resize(700, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    StatusOfFilesWindow* statusWindow() const {
        return window->findChild<StatusOfFilesWindow*>(QStringLiteral("FrmBad"));
    }
    QString currentPage() const {
        auto* tabs = statusWindow()->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        return tabs->tabText(tabs->currentIndex());
    }
    int badRows() const {
        return statusWindow()->findChild<QTreeWidget*>(QStringLiteral("LstBadZips"))->topLevelItemCount();
    }
    // Every archive of the shown directory highlighted, then the toolbar command.
    void runOnAll(const char* key) {
        window->selectAllFiles();
        window->toolbarButtonClicked(QString::fromLatin1(key));
        waitForBatch();
    }
};

TEST_F(StatusPlacementTest, ItOpensOnThePageThatHoldsWhatTheBatchWrote) {
    makeArchive(QStringLiteral("good.zip"));
    goTo(dir.path());
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    ExtractChoice keep;
    keep.files = ExtractChoice::Files::All;
    keep.overwrite = ExtractChoice::Overwrite::Never;
    keep.target = target.path();

    struct Step {
        const char* what;
        std::function<void()> run;
        const char* page;
        int badRows;
    };
    const Step steps[] = {
        // A test with nothing bad opens the window all the same, on its (empty) first page.
        {"a test of a good archive", [&] { runOnAll("test"); }, "Bad Archives", 0},
        {"an extraction that kept existing files writes messages only",
         [&] {
             window->extractAnswer = keep;
             runOnAll("unzip");  // writes the files
             runOnAll("unzip");  // keeps them, with a line each
         },
         "Misc. Report", 0},
        {"then a test with a bad archive, the window still open",
         [&] {
             ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/broken.zip"), inDir("broken.zip")));
             window->directoryChanged();
             runOnAll("test");
         },
         "Bad Archives", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        ASSERT_NE(statusWindow(), nullptr);
        EXPECT_TRUE(statusWindow()->isVisible());
        EXPECT_EQ(currentPage(), QString::fromLatin1(step.page));
        EXPECT_EQ(badRows(), step.badRows);
    }
    EXPECT_FALSE(state.statusOfFiles.messages.isEmpty());
}

TEST_F(StatusPlacementTest, ItOpensInFrontOfTheMainWindowAndWhollyOnTheScreen) {
    makeArchive(QStringLiteral("good.zip"));
    goTo(dir.path());
    const QRect available = window->screen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint mainAt;     // where the main window is
        QPoint statusAt;   // where the open status window was left (none: not open yet)
        QSize statusSize;  // its size then
    };
    const Case cases[] = {
        {"a first opening over a main window in the screen's far corner",
         available.bottomRight() - QPoint(200, 150), {}, {}},
        {"left off the screen's right and bottom edges",
         available.topLeft(), available.bottomRight() + QPoint(50, 50), {640, 360}},
        {"left above and left of the screen",
         available.topLeft() + QPoint(40, 40), available.topLeft() - QPoint(300, 200), {640, 360}},
        {"larger than the screen", available.topLeft(), available.topLeft(),
         available.size() + QSize(400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->move(c.mainAt);
        if (!c.statusSize.isEmpty()) {
            ASSERT_NE(statusWindow(), nullptr);
            statusWindow()->resize(c.statusSize);
            statusWindow()->move(c.statusAt);
        }
        // The main window has the focus when the batch ends.
        window->activateWindow();
        runOnAll("test");
        StatusOfFilesWindow* status = statusWindow();
        ASSERT_NE(status, nullptr);
        ASSERT_NE(status->windowHandle(), nullptr);
        // The focus moves to it (a transient window counts as active with its parent).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == status->windowHandle(); }, 30000));
        EXPECT_EQ(QApplication::activeWindow(), status);
        EXPECT_EQ(status->windowHandle()->transientParent(), window->windowHandle());
        EXPECT_TRUE(available.contains(status->frameGeometry()))
            << available.width() << "x" << available.height() << " main at "
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << "; " 
            << status->frameGeometry().x() << "," << status->frameGeometry().y() << " "
            << status->frameGeometry().width() << "x" << status->frameGeometry().height();
    }
}

TEST_F(StatusPlacementTest, ItStaysInFrontAfterSaveLog) {
    ASSERT_TRUE(WriteAll(inDir("bad.zip"), "not an archive at all"));
    goTo(dir.path());
    runOnAll("test");
    StatusOfFilesWindow* status = statusWindow();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == status->windowHandle(); }, 30000));
    const QString log = home.filePath(QStringLiteral("status.txt"));
    for (const QString& answer : {log, QString()}) {
        SCOPED_TRACE(answer.isEmpty() ? "cancelled" : "saved");
        // The save dialog is the main window's: closing it activates the main window.
        window->onSaveDialog = [this] {
            window->activateWindow();
            window->windowHandle()->requestActivate();
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                            5000);
        };
        window->saveAnswer = answer;
        status->findChild<QPushButton*>(QStringLiteral("CmdSaveLog"))->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == status->windowHandle(); }, 30000));
        EXPECT_EQ(QApplication::activeWindow(), status);
        EXPECT_TRUE(status->isVisible());
    }
    EXPECT_TRUE(QFile::exists(log));
}

TEST_F(StatusPlacementTest, TheSummaryCountsTheLinesThisBatchWrote) {
    // One damaged archive writes one line for each entry it could not give and one for its
    // result: five lines to read, and its row is the "1 bad" already said. A second run
    // counts its own five, while the window keeps the first run's above them.
    ASSERT_TRUE(QFile::copy(Corpus(QStringLiteral("libzip-regress/broken.zip")), inDir("broken.zip")));
    makeArchive(QStringLiteral("good1.zip"));
    makeArchive(QStringLiteral("good2.zip"));
    goTo(dir.path());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        runOnAll("test");
        EXPECT_EQ(statusText(),
                  QStringLiteral("Tested 3 archives: 2 good, 1 bad (5 messages in Status of Files)"));
        auto* lines = statusWindow()->findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->count(), 5 * run);
        for (int i = 5 * (run - 1); i < lines->count(); ++i)
            EXPECT_TRUE(lines->item(i)->text().startsWith(inDir("broken.zip") + "  "))
                << lines->item(i)->text().toStdString();
        EXPECT_EQ(badRows(), 1);
    }
}

}  // namespace
}  // namespace quarrow::test
