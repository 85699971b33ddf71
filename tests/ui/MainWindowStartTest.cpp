// Where the window starts: an archive named on the command line opens its directory with its
// row current and previewed; a directory named opens that one; with none, the program opens
// where the user left, and on a first start the sample file area the build made.

#include <QDir>
#include <QPlainTextEdit>
#include <QFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include "MainWindowFixture.h"
#include "core/SampleArea.h"
#include "ui/DosFont.h"
#include "ui/FileTable.h"
#include "ui/TextZoom.h"

namespace quarrow::test {
namespace {

class StartTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(other.isValid());
        for (const char* name : {"a.zip", "b.zip", "c.zip"})
            makeArchive(name, "Release " + QByteArray(name) + "\r\n");
        // The fixture's window has started; these tests start their own.
        window.reset();
    }
    // A window started as the program starts it, with these arguments.
    std::unique_ptr<TestWindow> start(const QStringList& arguments, bool whereLeft = false) {
        auto w = std::make_unique<TestWindow>(state, engine.get());
        w->messageBoxHook = [](const MessageBox&) { return MsgAnswer::Ok; };
        w->aboutModalHook = [] {};
        w->startWhereLeft = whereLeft;
        w->startUp(arguments);
        return w;
    }
    static QStringList names(TestWindow& w) {
        QStringList all;
        for (const FileRow& row : w.fileTable()->model()->rows()) all << row.name;
        return all;
    }
    QTemporaryDir other;
};

TEST_F(StartTest, AnArchiveNamedOpensItsDirectoryWithItsRowCurrent) {
    for (const QString& arg : {inDir("b.zip"), QDir(QDir::currentPath()).relativeFilePath(inDir("b.zip"))}) {
        SCOPED_TRACE(arg.toStdString());
        auto w = start({arg});
        EXPECT_EQ(w->currentDir(), dir.path() + QLatin1Char('/'));
        EXPECT_EQ(names(*w), (QStringList{"a.zip", "b.zip", "c.zip"}));
        EXPECT_EQ(w->fileTable()->currentRow(), 1);
        EXPECT_EQ(state.Dolist, QStringList{inDir("b.zip")});
        EXPECT_EQ(w->tabs()->tabText(1), QStringLiteral("b.zip"));
        EXPECT_EQ(w->descriptionText(), QStringLiteral("Release b.zip\r\n"));
    }
}

// The program's own start shows the window's frame first and fills the table after its first
// paint; what it ends with is what a start that fills at once gives.
TEST_F(StartTest, AStartThatFillsAfterTheFirstPaintEndsAsOneThatFillsAtOnce) {
    struct Case {
        const char* what;
        QStringList arguments;
        bool shown;
    };
    const Case cases[] = {
        {"a directory named, shown", {dir.path()}, true},
        {"an archive named, shown", {inDir("b.zip")}, true},
        {"an archive named, never shown", {inDir("c.zip")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto now = start(c.arguments);
        ASSERT_TRUE(now->startedUp());
        const QStringList rows = names(*now);
        const int current = now->fileTable()->currentRow();
        const QString tab = now->tabs()->tabText(1), diz = now->descriptionText();
        const QStringList batch = state.Dolist;
        now.reset();

        auto w = std::make_unique<TestWindow>(state, engine.get());
        w->messageBoxHook = [](const MessageBox&) { return MsgAnswer::Ok; };
        w->aboutModalHook = [] {};
        w->startUp(c.arguments, MainWindow::Fill::AfterFirstPaint);
        // Nothing of the directory yet: the frame comes first.
        EXPECT_FALSE(w->startedUp());
        EXPECT_TRUE(names(*w).isEmpty());
        if (c.shown) w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->startedUp(), 30000);
        EXPECT_EQ(w->currentDir(), dir.path() + QLatin1Char('/'));
        EXPECT_EQ(names(*w), rows);
        EXPECT_EQ(w->fileTable()->currentRow(), current);
        EXPECT_EQ(w->tabs()->tabText(1), tab);
        EXPECT_EQ(w->descriptionText(), diz);
        EXPECT_EQ(state.Dolist, batch);
    }
}

TEST_F(StartTest, ADirectoryNamedOpensThatDirectory) {
    auto w = start({dir.path()}, true);
    EXPECT_EQ(w->currentDir(), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(names(*w), (QStringList{"a.zip", "b.zip", "c.zip"}));
    EXPECT_TRUE(state.ZipName.isEmpty());
}

TEST_F(StartTest, AFirstStartOpensTheSampleAreaAndALaterOneWhereTheUserLeft) {
    state.ProgramDir = QStringLiteral(QUARROW_BIN_DIR);
    if (SampleAreaSource(state.ProgramDir).isEmpty())
        GTEST_SKIP() << "the build made no sample file area (python3 is missing)";
    const QString sample =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/quarrow/sample");
    ASSERT_TRUE(sample.startsWith(home.path())) << sample.toStdString();
    {
        auto w = start({}, true);
        EXPECT_EQ(w->currentDir(), sample + QLatin1Char('/'));
        EXPECT_EQ(names(*w), (QStringList{"ANSIDIZ.ZIP", "BENCHTLS.ZIP", "DAMAGED.ZIP",
                                          "DOORKIT1.ZIP", "DOORKIT3.ZIP", "UTF8NFO.ZIP"}));
        // The damaged one is a real damaged archive.
        w->selectAllFiles();
        for (int row = 0; row < names(*w).size(); ++row)
            if (names(*w)[row] != QLatin1String("DAMAGED.ZIP"))
                w->fileTable()->selectionModel()->select(
                    w->fileTable()->model()->index(row, 0),
                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        w->toolbarButtonClicked(QStringLiteral("test"));
        WaitForBatch(*w);
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("StatusMessage"))->text().left(33),
                  QStringLiteral("Tested 1 archive: 0 good, 1 bad ("));
        // The user moves elsewhere and quits.
        w->directoryPane()->setPath(other.path());
        w->close();
    }
    {
        auto w = start({}, true);
        EXPECT_EQ(w->currentDir(), other.path() + QLatin1Char('/'));
        w->directoryPane()->setPath(dir.path());
        w->close();
    }
    // A directory that is gone: the process's current directory, and no sample again.
    QDir(sample).removeRecursively();
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    {
        auto w = start({}, true);
        EXPECT_EQ(w->currentDir(), QDir::currentPath() + QLatin1Char('/'));
        EXPECT_FALSE(QFileInfo::exists(sample));
    }
}

TEST_F(StartTest, ATestWindowOpensTheCurrentDirectory) {
    state.ProgramDir = QStringLiteral(QUARROW_BIN_DIR);
    auto w = start({});
    EXPECT_EQ(w->currentDir(), QDir::currentPath() + QLatin1Char('/'));
}

// The boxes' DOS faces are worked out after the first paint in the program's own start: by
// the time the start is over they are the ones a start that fills at once gives them, and
// what Reset Zoom goes back to.
TEST_F(StartTest, TheTextBoxesHaveTheirDosFacesOnceEitherStartIsOver) {
    for (const MainWindow::Fill fill : {MainWindow::Fill::Now, MainWindow::Fill::AfterFirstPaint}) {
        SCOPED_TRACE(fill == MainWindow::Fill::Now ? "filled at once" : "filled after the first paint");
        auto w = std::make_unique<TestWindow>(state, engine.get());
        w->messageBoxHook = [](const MessageBox&) { return MsgAnswer::Ok; };
        w->aboutModalHook = [] {};
        w->startUp({inDir("a.zip")}, fill);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->startedUp(), 30000);
        const auto* diz = w->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
        const auto* nfo = w->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
        ASSERT_TRUE(diz && nfo);
        EXPECT_EQ(diz->font(), DosFont(9));
        EXPECT_EQ(nfo->font(), DosFont(6));
        EXPECT_EQ(w->descriptionZoom()->baseFont(), DosFont(9));
        EXPECT_EQ(w->nfoZoom()->baseFont(), DosFont(6));
        EXPECT_EQ(w->descriptionText(), QStringLiteral("Release a.zip\r\n"));
        // A step of zoom and back lands on the same face.
        ASSERT_TRUE(w->descriptionZoom()->zoomIn());
        EXPECT_NE(diz->font(), DosFont(9));
        w->descriptionZoom()->reset();
        EXPECT_EQ(diz->font(), DosFont(9));
    }
}

}  // namespace
}  // namespace quarrow::test
