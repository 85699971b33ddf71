/*
 * Drives the status-of-files window as a user would and checks what it shows, saves and discards.
 * Each test first puts rows and lines into `state.statusOfFiles`, by a real DoTest run, by
 * AddBadZipRow or directly, and then builds a window over that state. Controls are found by object
 * name and clicked, and the results are read back from the table, the message list, the note, the
 * page index or the saved log. Where the state changes under an open window, refresh() is called
 * before the window is checked again. Answers for the save dialog have to be queued in the fake UI
 * before Save Log is clicked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "batch/DoTest.h"
#include "batch/Session.h"
#include "batch/StatusLog.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow {
namespace {

using test::FakeUi;

// Searches all descendants, so a control is found on whichever page it sits. A missing one is
// reported by name and still returned as null, because the ASSERT_ macros need a function that
// returns void; a caller that can go on without the control tests for null, as Messages does.
template <typename T>
T* Child(QWidget& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Reads the lines from the list widget, not from the state, so it proves what is displayed.
// Without the list the result is empty, and Child has already recorded the failure.
QStringList Messages(QWidget& window) {
    QStringList lines;
    auto* list = Child<QListWidget>(window, "List1");
    for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// GoogleTest builds a new fixture for each test, so no rows, lines or queued answers carry over.
// Windows are locals of the test bodies and are destroyed before `state` and `ui`, which they are
// given.
class StatusOfFilesWindowTest : public ::testing::Test {
protected:
    // The corpus archive is copied so that the tests work on a file of their own. The second file
    // is no archive at all: its exact length of 1,000,000 bytes is what counts, as it shows the
    // digit grouping. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        broken = temp.filePath("broken.zip");
        ASSERT_TRUE(QFile::copy(test::Corpus("libzip-regress/broken.zip"), broken));
        million = temp.filePath("million.zip");
        ASSERT_TRUE(test::WriteAll(million, QByteArray(1'000'000, 'x')));
    }

    QTemporaryDir temp;
    AppState state;
    FakeUi ui;
    QString broken, million;
};

TEST_F(StatusOfFilesWindowTest, ShowsTheRowsCaptionAndLinesOfATestRun) {
    // A real test run over a broken archive fills the model the window shows.
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    ui.state = &state;
    ui.selectionBatch = QStringList{broken};
    state.Dolist = QStringList{broken};
    DoTest(session);
    // Added after the run, so it becomes the second row; the row from DoTest stays first.
    AddBadZipRow(state.statusOfFiles, "Had an Error!", million, "list of bad Zip Files");

    StatusOfFilesWindow window(state);
    EXPECT_EQ(window.windowTitle(), "list of bad Zip Files");
    auto* tabs = Child<QTabWidget>(window, "SSTab1");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Bad Archives");
    EXPECT_EQ(tabs->tabText(1), "Misc. Report");

    auto* table = Child<QTreeWidget>(window, "LstBadZips");
    const QTreeWidgetItem* header = table->headerItem();
    // The last heading says attributes, but in these rows that column carries the text given to
    // AddBadZipRow, here "Had an Error!".
    EXPECT_EQ((QStringList{header->text(0), header->text(1), header->text(2), header->text(3)}),
              (QStringList{"FileName", "Size", "Last Accessed", "File Attributes"}));
    ASSERT_EQ(table->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = table->topLevelItem(0);
    EXPECT_EQ(first->text(0), "broken.zip");
    EXPECT_EQ(first->text(3), "Had an Error!");
    EXPECT_FALSE(first->icon(0).isNull());
    const QTreeWidgetItem* second = table->topLevelItem(1);
    EXPECT_EQ(second->text(0), "million.zip");
    EXPECT_EQ(second->text(1), "1,000,000");
    EXPECT_FALSE(second->text(2).isEmpty());

    const QStringList lines = Messages(window);
    ASSERT_FALSE(lines.isEmpty());
    // A message line begins with the full path and two spaces, while the table row shows the bare
    // file name.
    EXPECT_TRUE(lines.first().startsWith(broken + "  ")) << lines.first().toStdString();

    QStringList buttons;
    for (const char* name : {"CmdSaveLog", "CmdTestZip", "CmdOK"})
        buttons << Child<QPushButton>(window, name)->text();
    EXPECT_EQ(buttons, (QStringList{"Save Log", "Test w/PkZip", "OK"}));
    EXPECT_TRUE(Child<QPushButton>(window, "CmdOK")->font().bold());
}

TEST_F(StatusOfFilesWindowTest, SaveLogWritesTheRowsAndLinesInCrLfLines) {
    AddBadZipRow(state.statusOfFiles, "Had an Error!", million, "list of bad Zip Files");
    state.statusOfFiles.messages << "first line"
                                 << "second line";
    // With the fake UI passed in, the save dialog is answered from `ui.saveFiles` and its title is
    // recorded.
    StatusOfFilesWindow window(state, nullptr, &ui);
    const QString log = temp.filePath("bad.log");
    ui.saveFiles.push_back(log);
    Child<QPushButton>(window, "CmdSaveLog")->click();

    const QByteArray bytes = test::ReadAll(log);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Every CR LF pair holds one line feed, so equal counts mean that no line feed stands without
    // its carriage return.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));  // no bare line feed
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains("million.zip\t1,000,000\t"));
    // The leading line break in the pattern shows that the messages start on a line of their own,
    // and the rest that they stay in order with nothing between them.
    EXPECT_TRUE(text.contains("\r\nfirst line\r\nsecond line\r\n"));
    EXPECT_EQ(ui.saveDialogTitles, QStringList{"Save Log"});

    ui.saveFiles.push_back(QString());  // cancelled: nothing written
    // The log of the first save has to go before the second click, or its presence would look like
    // a write after the cancel.
    QFile::remove(log);
    Child<QPushButton>(window, "CmdSaveLog")->click();
    EXPECT_FALSE(QFile::exists(log));
}

// The folder `missing-dir` is never created, so the file cannot be opened for writing. Only the
// start of the note is compared, which leaves room for a reason after it.
TEST_F(StatusOfFilesWindowTest, SaveLogSaysSoWhenTheFileCannotBeWritten) {
    state.statusOfFiles.messages << "line";
    StatusOfFilesWindow window(state, nullptr, &ui);
    ui.saveFiles.push_back(temp.filePath("missing-dir/bad.log"));
    Child<QPushButton>(window, "CmdSaveLog")->click();
    EXPECT_TRUE(Child<QLabel>(window, "lbNote")->text().startsWith("The log was not saved"));
}

// Both ways of closing must end the same: one `closed` signal and an emptied model. The state is
// shared by the two passes, so the second also shows that it can be filled again after being
// discarded.
TEST_F(StatusOfFilesWindowTest, OkAndTheFrameCloseAndDiscardWhatItHeld) {
    for (bool byFrame : {false, true}) {
        SCOPED_TRACE(byFrame ? "window frame" : "OK");
        AddBadZipRow(state.statusOfFiles, "Had an Error!", million, "list of bad Zip Files");
        state.statusOfFiles.messages << "a line";
        StatusOfFilesWindow window(state);
        QSignalSpy closed(&window, &StatusOfFilesWindow::closed);
        window.show();
        // Leaves the first page on purpose; otherwise the final check for index 0 would pass even
        // if closing reset nothing.
        Child<QTabWidget>(window, "SSTab1")->setCurrentIndex(1);
        if (byFrame)
            window.close();
        else
            Child<QPushButton>(window, "CmdOK")->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
        EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
        EXPECT_EQ(state.statusOfFiles.caption, "Status of Files");
        EXPECT_EQ(Child<QTreeWidget>(window, "LstBadZips")->topLevelItemCount(), 0);
        EXPECT_TRUE(Messages(window).isEmpty());
        // Shown again for the next run, it opens on its bad archives.
        EXPECT_EQ(Child<QTabWidget>(window, "SSTab1")->currentIndex(), 0);
    }
}

TEST_F(StatusOfFilesWindowTest, RefreshKeepsEarlierLinesAndShowsOnlyTheNewRows) {
    AddBadZipRow(state.statusOfFiles, "Had an Error!", million, "list of bad Zip Files");
    state.statusOfFiles.messages << "run one";
    StatusOfFilesWindow window(state);
    state.statusOfFiles.badZips.clear();  // the next run empties the table only
    AddBadZipRow(state.statusOfFiles, "Had an Error!", broken, "list of bad Zip Files");
    state.statusOfFiles.messages << "run two";
    // One row afterwards, not two, means the table was rebuilt and not appended to; exactly two
    // lines mean "run one" was neither lost nor doubled.
    window.refresh();
    auto* table = Child<QTreeWidget>(window, "LstBadZips");
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(table->topLevelItem(0)->text(0), "broken.zip");
    EXPECT_EQ(Messages(window), (QStringList{"run one", "run two"}));
}

TEST_F(StatusOfFilesWindowTest, TestWithInfoZipSaysPlainlyWhenItIsMissing) {
    AddBadZipRow(state.statusOfFiles, "Had an Error!", broken, "list of bad Zip Files");
    StatusOfFilesWindow window(state);
    // A path inside the fresh temporary folder names no program, so the result does not depend on
    // whether unzip is installed on the machine.
    window.setUnzipProgram(temp.filePath("no-such-unzip"));
    Child<QPushButton>(window, "CmdTestZip")->click();
    EXPECT_TRUE(Messages(window).contains(kInfoZipMissing));
    EXPECT_EQ(Child<QLabel>(window, "lbNote")->text(), kInfoZipMissing);
    // The window opened on page 0, so index 1 shows that the command itself turned to the page
    // with the messages.
    EXPECT_EQ(Child<QTabWidget>(window, "SSTab1")->currentIndex(), 1);
}

TEST_F(StatusOfFilesWindowTest, TestWithInfoZipShowsItsOutputForTheBadArchives) {
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip not installed";
    AddBadZipRow(state.statusOfFiles, "Had an Error!", broken, "list of bad Zip Files");
    StatusOfFilesWindow window(state);
    // The list is read straight after the click with no wait, so the program's output has to be in
    // it by the time click() returns.
    Child<QPushButton>(window, "CmdTestZip")->click();
    const QString report = Messages(window).join('\n');
    EXPECT_TRUE(report.contains("storedcrcerror")) << report.toStdString();
    EXPECT_TRUE(report.contains("bad CRC")) << report.toStdString();
    EXPECT_TRUE(Child<QPushButton>(window, "CmdOK")->isEnabled());
}

TEST_F(StatusOfFilesWindowTest, TestWithInfoZipShowsACp437CommentAndTheLogKeepsItsBytes) {
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip not installed";
    // Box lines and shades: "\xC4\xB3" alone would read as a UTF-8 letter, the rest is not UTF-8.
    const QByteArray art("\xC9\xCD\xCD\xBB \xDB\xB2\xB1\xB0 \xC4\xB3 Release");
    const QString art1 = temp.filePath("art.zip");
    ASSERT_TRUE(test::MakeZip(art1, {{"a.txt", "hello"}}));
    {
        // libzip takes no comment that is not UTF-8; the program's engine writes the bytes.
        auto engine = createZipEngine();
        // The path tells the engine which archive to change, so it is set before the comment is
        // written; a result of 0 means success.
        engine->ArchivePath = art1;
        ASSERT_EQ(engine->setCommentText(art), 0);
    }
    // Confirms that the raw bytes reached the archive, so that a later mismatch can only come from
    // showing or saving them.
    ASSERT_EQ(test::ZipComment(art1), art);
    AddBadZipRow(state.statusOfFiles, "Had an Error!", art1, "list of bad Zip Files");
    StatusOfFilesWindow window(state, nullptr, &ui);
    Child<QPushButton>(window, "CmdTestZip")->click();

    const QStringList shown = Messages(window);
    // Read as code page 437, C9 CD CD BB gives ╔══╗, DB B2 B1 B0 gives █▓▒░ and C4 B3 gives ─│.
    // Decoding that last pair as UTF-8 would merge it into one letter.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("╔══╗ █▓▒░ ─│ Release"))) << shown.join('\n').toStdString();
    EXPECT_FALSE(shown.join('\n').contains(QChar(0xFFFD)));
    EXPECT_TRUE(shown.join('\n').contains("No errors detected in compressed data of " + art1));

    const QString log = temp.filePath("bad.log");
    ui.saveFiles.push_back(log);
    Child<QPushButton>(window, "CmdSaveLog")->click();
    const QByteArray bytes = test::ReadAll(log);
    // The log must hold the original code page bytes, not the UTF-8 form of the box characters on
    // screen, while the program's other lines are matched as UTF-8. EF BF BD is the replacement
    // character in UTF-8, the mark of a failed decoding.
    EXPECT_TRUE(bytes.contains("\r\n" + art + "\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(("No errors detected in compressed data of " + art1).toUtf8()));
    EXPECT_FALSE(bytes.contains("\xEF\xBF\xBD"));
}

TEST_F(StatusOfFilesWindowTest, TheBadArchivesSortByTheClickedHeaderByValueAcrossRefreshes) {
    // Names, sizes and dates each in another order, so that every column gives its own.
    struct File {
        const char* name;
        int bytes;
        int daysOld;
    };
    const File files[] = {{"b.zip", 1'000'000, 1}, {"A.zip", 900, 3}, {"c.zip", 5'000, 2}};
    // The file gets its size and age before AddBadZipRow is called, so the row describes the
    // finished file. QFile has to be open for setFileTime to work. An ASSERT that fails in here
    // leaves only the lambda, not the test.
    const auto add = [&](const File& f) {
        const QString path = temp.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(test::WriteAll(path, QByteArray(f.bytes, 'x')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-f.daysOld),
                                     QFileDevice::FileModificationTime));
        file.close();
        AddBadZipRow(state.statusOfFiles, "Had an Error!", path, "list of bad Zip Files");
    };
    for (const File& f : files) add(f);
    StatusOfFilesWindow window(state);
    window.show();
    auto* table = Child<QTreeWidget>(window, "LstBadZips");
    const auto names = [table] {
        QStringList list;
        for (int i = 0; i < table->topLevelItemCount(); ++i) list << table->topLevelItem(i)->text(0);
        return list.join(' ');
    };
    // Sends a real mouse click to the middle of the heading, away from the section edges, where a
    // press would start a column resize. The position is relative to the viewport, which receives
    // the header's mouse events.
    const auto clickHeader = [table](int column) {
        QHeaderView* header = table->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    EXPECT_EQ(names(), "b.zip A.zip c.zip") << "batch order until a header is clicked";

    struct Click {
        int column;
        const char* order;
    };
    // The clicks build on each other. Sorted as text, the sizes would run "1,000,000", "5,000",
    // "900", which is b, c, A and not the expected A, c, b. The date click starts from the
    // reversed size order, so it has to move rows to pass.
    const Click clicks[] = {
        {1, "A.zip c.zip b.zip"},  // 900 < 5,000 < 1,000,000, whatever their texts say
        {1, "b.zip c.zip A.zip"},  // the second click turns the order
        {2, "A.zip c.zip b.zip"},  // oldest first
        {0, "A.zip b.zip c.zip"},  // without regard to case
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.column);
        clickHeader(c.column);
        EXPECT_EQ(names(), c.order);
    }

    // The next run's rows come in that order too.
    state.statusOfFiles.badZips.clear();
    // The name order of the last click is still in force. Ignoring case it gives a0, D, e; a plain
    // character comparison would put D first, and the batch order would be e, D, a0.
    add({"e.zip", 30, 0});
    add({"D.zip", 10, 0});
    add({"a0.zip", 20, 0});
    window.refresh();
    EXPECT_EQ(names(), "a0.zip D.zip e.zip");
    EXPECT_EQ(table->header()->sortIndicatorSection(), 0);

    // An order kept in a header's saved state (the remembered layout of a later start) sorts
    // the rows of a new window the same way.
    clickHeader(1);
    // The first click on a new column sorts upwards and the second turns it round, giving 30, 20,
    // 10 bytes: e, a0, D.
    clickHeader(1);  // sizes, largest first
    const QByteArray saved = table->header()->saveState();
    StatusOfFilesWindow later(state);
    auto* laterTable = Child<QTreeWidget>(later, "LstBadZips");
    // The new window already filled its table when it was built, so the order restored here has to
    // be applied to existing rows and survive the refresh.
    laterTable->header()->restoreState(saved);
    later.refresh();
    QStringList laterNames;
    for (int i = 0; i < laterTable->topLevelItemCount(); ++i)
        laterNames << laterTable->topLevelItem(i)->text(0);
    EXPECT_EQ(laterNames.join(' '), "e.zip a0.zip D.zip");
    EXPECT_EQ(laterTable->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(laterTable->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

}  // namespace
}  // namespace quarrow
