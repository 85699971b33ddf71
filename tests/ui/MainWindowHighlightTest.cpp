// The window works on what the user sees: the highlighted rows are the batch however they
// were highlighted, the keys do what a desktop program's keys do, the tables sort by value,
// and every batch ends with a line saying how it went.

#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "batch/DoFileOp.h"
#include "core/DirectoryScan.h"
#include "ui/ContentsTable.h"
#include "ui/StatusFrame.h"

namespace quarrow::test {
namespace {

// Puts five small archives into a directory, shows the window on it and works the file table with
// clicks, keys and a drag, then compares state.Dolist, the batch that commands act on, with the
// highlighted rows. Commands are started from keys, menu actions and toolbar buttons, and
// waitForBatch lets a batch end before the status line, the message boxes and the disk are
// checked. Answers to message boxes are queued in answers before the command that asks. The last
// two tests need no fixture: one sorts a ContentsModel by itself, the other starts a window of its
// own.
class HighlightTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The names fix the row numbers that the tests use: sorted by name, a.zip is row 0 and
        // e.zip is row 4.
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"}) makeArchive(name);
        goTo(dir.path());
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTableView* table() const { return window->fileTable()->reportView(); }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers,
                          table()->visualRect(fileModel()->index(row, 0)).center());
    }
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key(k), modifiers);
    }
    // The files of the trash of the test's home.
    QStringList trashed() const {
        return QDir(home.filePath(QStringLiteral("Trash/files"))).entryList(QDir::Files);
    }
    QStringList archivesOnDisk() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }
};

TEST_F(HighlightTest, DeleteDeletesExactlyTheHighlightedFilesAfterTheKeysMovedTheHighlight) {
    click(0);
    // Each Down moves the highlight one row on, 0 to 1 to 2, so the batch is c.zip alone and the
    // clicked a.zip has left it.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(state.Dolist, QStringList{inDir("c.zip")});

    // Queued before the key, because the question comes up while the command runs and takes its
    // answer from here.
    answers.push_back(MsgAnswer::Yes);
    QTest::keyRelease(table(), Qt::Key_Delete);
    waitForBatch();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure u want to delete ?\n\nc.zip"));
    EXPECT_EQ(boxes[0].buttons, MsgButtons::TrashDeleteNo);
    EXPECT_EQ(boxes[0].defaultButton, MsgAnswer::Yes);
    // Moved to the trash, the others untouched and still shown.
    EXPECT_EQ(archivesOnDisk(), (QStringList{"a.zip", "b.zip", "d.zip", "e.zip"}));
    EXPECT_EQ(trashed(), QStringList{"c.zip"});
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "b.zip", "d.zip", "e.zip"}));
    EXPECT_EQ(statusText(), QStringLiteral("Moved 1 file to the trash"));

    // Several rows, deleted for good on purpose.
    click(0);
    // The table now holds a, b, d and e. Shift takes rows 0 to 3, Ctrl then takes row 1 out again,
    // which leaves a.zip, d.zip and e.zip.
    click(3, Qt::ShiftModifier);
    click(1, Qt::ControlModifier);
    answers.push_back(MsgAnswer::Discard);
    window->action(QStringLiteral("MnuDeleteFiles"))->trigger();
    waitForBatch();
    EXPECT_EQ(boxes.last().text, QStringLiteral("Are you sure u want to delete ?\n\n3 files:\n"
                                                "a.zip\nd.zip\ne.zip"));
    EXPECT_EQ(archivesOnDisk(), QStringList{"b.zip"});
    EXPECT_EQ(trashed(), QStringList{"c.zip"});
    EXPECT_EQ(tableNames(), QStringList{"b.zip"});
    EXPECT_EQ(statusText(), QStringLiteral("Deleted 3 files"));
}

TEST_F(HighlightTest, ManyFilesAreNamedByTheFirstFewAndTheCount) {
    QStringList paths;
    // The paths need not exist, as only their names go into the text. Eight files give five names
    // and "... and 3 more".
    for (int i = 0; i < 8; ++i) paths << QStringLiteral("/x/f%1.zip").arg(i);
    EXPECT_EQ(DeleteQuestion(paths), QStringLiteral("Are you sure u want to delete ?\n\n8 files:\n"
                                                    "f0.zip\nf1.zip\nf2.zip\nf3.zip\nf4.zip\n"
                                                    "... and 3 more"));
    // Six names are shown whole: "and 1 more" would save no line.
    EXPECT_FALSE(DeleteQuestion(paths.mid(0, 6)).contains(QStringLiteral("more")));
}

TEST_F(HighlightTest, TheHighlightStaysTheBatchAfterABatchEnds) {
    QTemporaryDir target;
    ExtractChoice choice;
    choice.files = ExtractChoice::Files::All;
    choice.overwrite = ExtractChoice::Overwrite::Always;
    choice.target = target.path();
    window->extractAnswer = choice;
    click(0);
    click(3, Qt::ShiftModifier);
    const QString selected = label("TxtSelected");
    // The second run keeps what the first wrote, and says so.
    const std::pair<ExtractChoice::Overwrite, const char*> rounds[] = {
        {ExtractChoice::Overwrite::Always, "Extracted 4 archives: 8 files written, 0 skipped"},
        {ExtractChoice::Overwrite::Never, "Extracted 4 archives: 0 files written, 8 skipped (8 messages in Status of Files)"},
    };
    for (const auto& [overwrite, summary] : rounds) {
        // Only the overwrite rule changes between rounds, and their order matters: Always writes 2
        // files from each of the 4 archives, 8 in all, which Never then finds in place and skips,
        // with one message for each.
        window->extractAnswer->overwrite = overwrite;
        window->toolbarButtonClicked(QStringLiteral("unzip"));
        waitForBatch();
        EXPECT_EQ(state.Dolist.size(), 4);
        EXPECT_EQ(label("TxtSelected"), selected);
        EXPECT_EQ(window->fileTable()->selectedFlags().count(true), 4);
        EXPECT_EQ(statusText(), QString::fromLatin1(summary));
    }
    // This box would have come up had the first batch cleared the highlight, for the second would
    // then have found nothing to work on.
    EXPECT_FALSE(boxTexts().contains(QStringLiteral("You Need to Select Some Files Befor Picking This!")));
    EXPECT_EQ(window->extractDialogs, 2);
}

TEST_F(HighlightTest, AfterATestCaptionContentsAndTextsShowTheCurrentRowsArchive) {
    // Archives told apart by their entries and descriptions.
    for (const char* name : {"a", "d", "e"})
        ASSERT_TRUE(MakeZip(inDir(QLatin1String(name) + QStringLiteral(".zip")),
                            {{QStringLiteral("file_id.diz"), QByteArray("Release ") + name + "\r\n"},
                             {QLatin1String(name) + QStringLiteral("-only.txt"), "x"}}));
    window->action(QStringLiteral("MnuReFresh"))->trigger();
    const auto contentsNames = [&] {
        QStringList names;
        for (const ContentsRow& row : window->contentsRows()) names << row.name;
        return names;
    };
    struct Case {
        const char* what;
        std::function<void()> highlight;
        const char* shown;  // the archive every part of the view names afterwards
        int batch;
    };
    // In the first case Shift+click spans rows 4 to 0 and makes a.zip current with 5 in the batch;
    // in the second Up moves from row 4 to row 3, d.zip alone.
    const Case cases[] = {
        // e.zip is tested last; the current row, a.zip, was previewed by its click.
        {"current row first, previewed", [&] { click(4); click(0, Qt::ShiftModifier); }, "a", 5},
        // The key moved the current row and the test started before its preview was due.
        {"preview still due", [&] { click(4); key(Qt::Key_Up); }, "d", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.highlight();
        ASSERT_EQ(state.Dolist.size(), c.batch);
        window->toolbarButtonClicked(QStringLiteral("test"));
        waitForBatch();
        const QString name = QLatin1String(c.shown) + QStringLiteral(".zip");
        EXPECT_EQ(window->tabs()->tabText(1), name);
        EXPECT_EQ(contentsNames(), (QStringList{"file_id.diz", QLatin1String(c.shown) + QStringLiteral("-only.txt")}));
        EXPECT_EQ(window->descriptionText(), QStringLiteral("Release ") + QLatin1String(c.shown) + "\r\n");
        // The contents commands work on the archive the table shows.
        EXPECT_EQ(state.ZipName, inDir(name));
        // %1 stands twice and arg() fills both with the batch size; %2 is the plural ending, as in
        // "5 archives" and "1 archive".
        EXPECT_EQ(statusText(), QStringLiteral("Tested %1 archive%2: %1 good, 0 bad")
                                    .arg(c.batch)
                                    .arg(c.batch == 1 ? "" : "s"));
    }
}

TEST_F(HighlightTest, KeysAndDragMoveTheBatchAndTheCurrentRowIsPreviewedOnceItRests) {
    click(0);
    EXPECT_EQ(state.ZipName, inDir("a.zip"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // The batch and the label follow at once; the preview, its caption with it, once the keys
    // rest: the caption never names another archive than the pages show.
    EXPECT_EQ(state.Dolist, QStringList{inDir("c.zip")});
    EXPECT_EQ(label("TxtSelected"), TotalsText({fileModel()->rows()[2]}));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("a.zip"));
    EXPECT_EQ(state.ZipName, inDir("a.zip"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.ZipName == inDir("c.zip"); }, 30000));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("c.zip"));
    EXPECT_EQ(window->descriptionText(), QStringLiteral("A release\r\n"));

    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(state.Dolist, (QStringList{inDir("c.zip"), inDir("d.zip")}));

    // A drag over three rows.
    QWidget* viewport = table()->viewport();
    const QPoint from = table()->visualRect(fileModel()->index(1, 0)).center();
    const QPoint to = table()->visualRect(fileModel()->index(3, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The event is built by hand: NoButton says that the move itself changed no button, LeftButton
    // that the left one is held down, which makes the view take it as a drag. One jump from row 1
    // to row 3 is enough for the range to include row 2.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_EQ(state.Dolist, (QStringList{inDir("b.zip"), inDir("c.zip"), inDir("d.zip")}));

    // Ctrl+A: every row.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state.Dolist.size(), 5);
}

TEST_F(HighlightTest, EnterPreviewsAndF5ReadsTheDirectoryAgain) {
    table()->setFocus();
    // The row is made current without a click, so it is Enter that brings the preview. ZipName is
    // checked with no wait, before a delayed preview would be due.
    window->fileTable()->selectionModel()->setCurrentIndex(
        fileModel()->index(4, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    key(Qt::Key_Return);
    EXPECT_EQ(state.ZipName, inDir("e.zip"));

    makeArchive(QStringLiteral("f.zip"));
    // The new file is on disk but not yet in the table; F5 goes to the window, not to the table,
    // and brings the count from 5 to 6.
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(tableNames().size(), 6);
    // The highlight survives the refresh.
    EXPECT_EQ(state.Dolist, QStringList{inDir("e.zip")});
    EXPECT_EQ(window->fileTable()->currentRow(), 4) << state.ZipName.toStdString();

    // Choosing the directory already shown reads it again too.
    makeArchive(QStringLiteral("g.zip"));
    QTreeWidget* dirs = window->directoryPane()->directoryList();
    QTreeWidgetItem* shown = dirs->currentItem();
    ASSERT_NE(shown, nullptr);
    // The item is already the current one, so nothing changes in the list itself; activation alone
    // has to bring in g.zip, the seventh file.
    emit dirs->itemActivated(shown, 0);
    EXPECT_EQ(tableNames().size(), 7);
}

TEST_F(HighlightTest, MenuItemsCarryStandardKeysAndTheToolbarTipsShowThem) {
    EXPECT_EQ(window->action(QStringLiteral("MnuSelect"))->shortcut(),
              QKeySequence(QKeySequence::SelectAll));
    EXPECT_EQ(window->action(QStringLiteral("MnuReFresh"))->shortcut(), QKeySequence(Qt::Key_F5));
    // The platform's own key where it has one.
    EXPECT_EQ(window->action(QStringLiteral("MnuExit"))->shortcut(),
              QKeySequence::keyBindings(QKeySequence::Quit).value(0, QKeySequence("Ctrl+Q")));
    const QString testKeys = window->action(QStringLiteral("MnuTest"))->shortcut().toString(
        QKeySequence::NativeText);
    ASSERT_FALSE(testKeys.isEmpty());
    for (QAction* button : window->toolbar()->actions()) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
        EXPECT_NE(button->toolTip(), button->text()) << button->text().toStdString();
    }
    EXPECT_TRUE(window->action(QStringLiteral("Toolbar1_1"))->toolTip().contains(testKeys));

    // Ctrl+T from the table tests the highlighted archives.
    click(1);
    key(Qt::Key_T, Qt::ControlModifier);
    waitForBatch();
    EXPECT_EQ(statusText(), QStringLiteral("Tested 1 archive: 1 good, 0 bad"));
}

TEST_F(HighlightTest, EscapeAndClosingTheWindowAbortTheRunningBatch) {
    key(Qt::Key_A, Qt::ControlModifier);
    // Escape while the second archive is tested.
    bool pressed = false;
    window->onStatus = [&](const QString&) {
        // The flag is set before the key is sent, so a status raised while the key is handled
        // cannot send a second one, and isBusy ignores a status that comes outside a batch.
        if (window->isBusy() && !pressed) {
            pressed = true;
            QTest::keyClick(window.get(), Qt::Key_Escape);
        }
    };
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_TRUE(pressed);
    // Workers may have started every archive before the key came: then the batch ran through.
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Aborted: tested ")) ||
                statusText() == QStringLiteral("Tested 5 archives: 5 good, 0 bad"))
        << statusText().toStdString();

    // The window frame during a batch: Yes aborts, and the window closes when it ends.
    QSignalSpy ended(window.get(), &MainWindow::programEnded);
    answers.push_back(MsgAnswer::Yes);
    bool closed = false;
    window->onStatus = [&](const QString&) {
        if (window->isBusy() && !closed) {
            closed = true;
            window->close();
        }
    };
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    // The hook refers to closed, a local of this test, while the window belongs to the fixture and
    // lives longer, so it is taken off before the test returns.
    window->onStatus = nullptr;
    EXPECT_EQ(boxTexts().last(), QStringLiteral("A batch is still running. Abort it and quit?"));
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 30000));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HighlightTest, TheTablesSortByValueAndKeepTheirOrderAcrossRefreshes) {
    // Sizes chosen so that text order and number order differ.
    const std::pair<const char*, int> sizes[] = {
        {"a.zip", 9}, {"b.zip", 100000}, {"c.zip", 20}, {"d.zip", 0}, {"e.zip", 3000}};
    // As text the order would be 0, 100000, 20, 3000, 9; as numbers it is 0, 9, 20, 3000, 100000,
    // which is d, a, c, e, b. The files are no real archives, only names and sizes matter.
    for (const auto& [name, size] : sizes)
        ASSERT_TRUE(WriteAll(inDir(QString::fromLatin1(name)), QByteArray(size, 'z')));
    window->action(QStringLiteral("MnuReFresh"))->trigger();
    QHeaderView* header = table()->horizontalHeader();
    const int sizeColumn = FileTableModel::SizeColumn;
    // The point lies 10 pixels inside the Size section, clear of its edge, where a press would
    // resize the column. The first click sorts upward, a second on the same header turns the order
    // round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeColumn) + 10, header->height() / 2));
    EXPECT_EQ(tableNames(), (QStringList{"d.zip", "a.zip", "c.zip", "e.zip", "b.zip"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeColumn) + 10, header->height() / 2));
    EXPECT_EQ(tableNames(), (QStringList{"b.zip", "e.zip", "c.zip", "a.zip", "d.zip"}));

    // The highlight moves with its rows, the batch is in the order shown.
    click(0);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(state.Dolist, (QStringList{inDir("b.zip"), inDir("e.zip")}));
    // c.zip grows to the largest file and moves to row 0, which pushes b.zip and e.zip from rows 0
    // and 1 to 1 and 2. The batch must follow the files, not the row numbers.
    ASSERT_TRUE(WriteAll(inDir("c.zip"), QByteArray(500000, 'z')));
    window->action(QStringLiteral("MnuReFresh"))->trigger();
    EXPECT_EQ(tableNames(), (QStringList{"c.zip", "b.zip", "e.zip", "a.zip", "d.zip"}));
    EXPECT_EQ(state.Dolist, (QStringList{inDir("b.zip"), inDir("e.zip")}));

    // Names without regard to letter case.
    fileModel()->sort(FileTableModel::NameColumn, Qt::AscendingOrder);
    // By character code the capital B would come before the small a and put B2.zip first.
    ASSERT_TRUE(WriteAll(inDir("B2.zip"), "x"));
    window->action(QStringLiteral("MnuReFresh"))->trigger();
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "b.zip", "B2.zip", "c.zip", "d.zip", "e.zip"}));
}

TEST(ContentsSort, SizesRatiosAndDatesByValueAndNewRowsInPlace) {
    ContentsModel model;
    // Values come as text, sizes and ratios padded or signed, so a sort has to read the number or
    // the date out of them.
    auto row = [](const char* name, const char* date, const char* size, const char* ratio) {
        ContentsRow r;
        r.name = QString::fromLatin1(name);
        r.date = QString::fromLatin1(date);
        r.time = QStringLiteral("12:00");
        r.size = QString::fromLatin1(size);
        r.ratio = QString::fromLatin1(ratio);
        return r;
    };
    // Text order is wrong for these dates, sizes and ratios. As text the dates would run B, c, a,
    // since 01 comes before 06 and 12; by value 80 is 1980, 99 is 1999 and 05 is 2005, which gives
    // c, B, a. Sizes 95, 900 and 10000 give c, B, a as well, and the ratios -3, 5 and 40 give a,
    // B, c.
    model.append(row("B.txt", "01-02-99", " 900", " 5%"));
    model.append(row("a.txt", "12-31-05", " 10000", "-3%"));
    model.append(row("c.txt", "06-15-80", " 95", " 40%"));
    auto names = [&] {
        QStringList list;
        for (const ContentsRow& r : model.rows()) list << r.name;
        return list;
    };
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        {0, Qt::AscendingOrder, {"a.txt", "B.txt", "c.txt"}},
        {1, Qt::AscendingOrder, {"c.txt", "B.txt", "a.txt"}},
        {3, Qt::AscendingOrder, {"c.txt", "B.txt", "a.txt"}},
        {3, Qt::DescendingOrder, {"a.txt", "B.txt", "c.txt"}},
        {5, Qt::AscendingOrder, {"a.txt", "B.txt", "c.txt"}},
    };
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(names(), c.expected) << c.column;
    }
    // A new listing under the same order takes its places when it ends.
    model.sort(3, Qt::AscendingOrder);
    // clear() empties the rows but not the order set just before. The rows arrive as 5000, 7, 80,
    // and listed() marks the end of the listing, after which they stand as 7, 80, 5000.
    model.clear();
    model.append(row("big", "01-01-01", " 5000", " 1%"));
    model.append(row("small", "01-01-01", " 7", " 1%"));
    model.append(row("mid", "01-01-01", " 80", " 1%"));
    model.listed();
    EXPECT_EQ(names(), (QStringList{"small", "mid", "big"}));
}

TEST(StartUp, TheTableShowsTheStartDirectoryAtOnce) {
    QTemporaryDir program, home, start;
    ASSERT_TRUE(WriteAll(start.filePath(QStringLiteral("x.zip")), "1"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    AppState state;
    // Program, configuration and home folders are temporary ones, so what is read from them at
    // start does not come from the user running the test.
    state.ProgramDir = state.ConfigDir = program.path();
    state.HomeDir = home.path();
    MainWindow window(state, nullptr);
    window.startUp({});
    // With no arguments startUp lists the current directory, which belongs to the whole process.
    // It is put back before the checks that can end the test, so later tests do not run inside a
    // folder that has been deleted.
    QDir::setCurrent(before);
    ASSERT_EQ(window.fileTable()->model()->rowCount(), 1);
    EXPECT_EQ(window.fileTable()->model()->rows()[0].name, QStringLiteral("x.zip"));
}

}  // namespace
}  // namespace quarrow::test
