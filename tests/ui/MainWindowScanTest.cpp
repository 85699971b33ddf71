// The directory scan into the file table, the scan pop-up, the drive list, and the
// selection that forms the batch, through the real window.

#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "ui/ScanProgressWindow.h"

namespace quarrow::test {
namespace {

// Records every showing of the scan pop-up and the range and values of its bar.
class PopupWatch : public QObject {
public:
    // The connection takes the watch as its context, so it ends with the watch. Values count only
    // while the pop-up is visible: resetting the bar before it opens or after it closes leaves no
    // trace here.
    explicit PopupWatch(ScanProgressWindow* popup) : popup_(popup) {
        popup->installEventFilter(this);
        connect(popup->bar(), &QProgressBar::valueChanged, this, [this](int v) {
            if (popup_->isVisible()) values << v;
        });
    }
    int shown = 0;
    // Stays -1 until the pop-up is first shown, so a check against a real maximum fails when no
    // showing took place.
    int maximum = -1;
    QString title;
    QVector<int> values;

protected:
    // Range and title are read at the moment of showing, so whoever opens the pop-up must have set
    // both beforehand. Returning false lets the pop-up handle the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == popup_ && event->type() == QEvent::Show) {
            ++shown;
            maximum = popup_->bar()->maximum();
            title = popup_->windowTitle();
        }
        return false;
    }

private:
    // Not owned: the pop-up belongs to the window and has to outlive the watch.
    ScanProgressWindow* popup_;
};

// Names are padded to four digits, so i = 7 gives a0007.zip and name order equals number order. A
// failed write ends this helper only, not the test that calls it.
void MakeFiles(const QString& dir, int count) {
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(
            WriteAll(QDir(dir).filePath(QStringLiteral("a%1.zip").arg(i, 4, 10, QChar('0'))), "x"));
}

TEST_F(MainWindowTest, ScanListsEveryKindOfArchiveAndNoDirectory) {
    ASSERT_TRUE(WriteAll(inDir("Beta.ZIP"), QByteArray(1234567, 'b')));
    ASSERT_TRUE(WriteAll(inDir("alpha.zip"), QByteArray(1000, 'a')));
    ASSERT_TRUE(WriteAll(inDir("empty.zip"), QByteArray()));
    ASSERT_TRUE(WriteAll(inDir(".hidden.zip"), QByteArray(10, 'h')));
    ASSERT_TRUE(WriteAll(inDir("locked.zip"), QByteArray(5, 'l')));
    ASSERT_TRUE(WriteAll(inDir("notes.txt"), "not an archive"));
    // A directory with an archive's extension: the extension alone must not earn it a row.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.zip")));
    // Taking away the owner's write permission is what makes locked.zip read-only in the attribute
    // column.
    QFile::setPermissions(inDir("locked.zip"), QFile::ReadOwner | QFile::ReadGroup);

    goTo(dir.path());

    // The order ignores case, which puts alpha.zip before Beta.ZIP, and the hidden file with its
    // leading dot comes first.
    EXPECT_EQ(tableNames(),
              (QStringList{".hidden.zip", "alpha.zip", "Beta.ZIP", "empty.zip", "locked.zip"}));
    const QVector<FileRow>& rows = fileModel()->rows();
    EXPECT_EQ(rows[0].attributeText, QStringLiteral("Hidden-Archive"));
    EXPECT_EQ(rows[1].attributeText, QStringLiteral("Archive"));
    EXPECT_EQ(rows[2].sizeText, QStringLiteral("1,234,567"));
    // An empty file has a blank size cell, while the number kept for the sums is still 0.
    EXPECT_EQ(rows[3].sizeText, QString());
    EXPECT_EQ(rows[3].size, 0);
    // Whoever may write the file sees no read-only mark; the super-user may write anything.
    EXPECT_EQ(rows[4].attributeText,
              geteuid() == 0 ? QStringLiteral("Archive") : QStringLiteral("ReadOnly-Archive"));
    EXPECT_FALSE(rows[1].dateText.isEmpty());
    // The cells the table shows are the rows' texts.
    EXPECT_EQ(fileModel()->index(2, 1).data().toString(), QStringLiteral("1,234,567"));
    EXPECT_EQ(fileModel()->index(2, 3).data().toString(), rows[2].attributeText);
    // 1,234,567 + 1,000 + 0 + 10 + 5 = 1,235,582 bytes, and divided by 1,048,576 that rounds to
    // 1.2 MiB.
    EXPECT_EQ(label("TxtTotals"), QStringLiteral(" 5 Files 1,235,582 bytes (1.2 MiB)"));
    EXPECT_EQ(statusText(), QStringLiteral("Ready..."));
    EXPECT_EQ(window->listedFileCount(), 5);
    // The current directory carries a closing slash, so a file name can be appended to it
    // directly.
    EXPECT_EQ(window->currentDir(), dir.path() + QLatin1Char('/'));
}

TEST_F(MainWindowTest, AnEmptyDirectoryShowsZeroFilesAndNoPopup) {
    // The watch has to exist before the scan starts, otherwise a showing would go unrecorded.
    PopupWatch watch(window->scanProgress());
    goTo(dir.path());
    EXPECT_EQ(fileModel()->rowCount(), 0);
    EXPECT_EQ(label("TxtTotals"), QStringLiteral(" 0 Files 0 bytes"));
    EXPECT_EQ(watch.shown, 0);
    EXPECT_EQ(statusText(), QStringLiteral("Ready..."));
}

TEST_F(MainWindowTest, MoreThanAHundredNamesShowThePopupWithAMovingBar) {
    window->show();
    // Both sides of the limit: 100 names are scanned silently, 101 bring up the pop-up.
    for (const int count : {100, 101}) {
        SCOPED_TRACE(count);
        QTemporaryDir many;
        MakeFiles(many.path(), count);
        // A new watch for each count, so the second pass does not inherit recordings of the first.
        PopupWatch watch(window->scanProgress());
        goTo(many.path());
        EXPECT_EQ(fileModel()->rowCount(), count);
        EXPECT_FALSE(window->scanProgress()->isVisible());
        if (count == 100) {
            EXPECT_EQ(watch.shown, 0);
        } else {
            EXPECT_EQ(watch.shown, 1);
            EXPECT_EQ(watch.maximum, 101);
            EXPECT_EQ(watch.title, QStringLiteral("Getting Requested Resources (Wait)"));
            EXPECT_GT(watch.values.size(), 50);
            // With a maximum of 101, the last value seen while the pop-up is up is 100; the bar is
            // not seen at its end.
            EXPECT_EQ(watch.values.last(), 100);
        }
    }
}

TEST_F(MainWindowTest, AFileGoneSinceTheListingIsSkipped) {
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        ASSERT_TRUE(WriteAll(inDir(QString::fromLatin1(name)), "12345"));
    goTo(dir.path());
    // Both changes happen behind the window's back, after goTo has taken its list of names.
    ASSERT_TRUE(QFile::remove(inDir("b.zip")));
    ASSERT_TRUE(WriteAll(inDir("d.zip"), "new"));
    // A rescan without a new listing: the gone file has no row, the new one none yet.
    window->scanDirectory();
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "c.zip"}));
    EXPECT_EQ(label("TxtTotals"), QStringLiteral(" 2 Files 10 bytes"));
    // Refresh takes the names anew, so d.zip gets its row here and not in the rescan above.
    window->action(QStringLiteral("MnuReFresh"))->trigger();
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "c.zip", "d.zip"}));
}

TEST_F(MainWindowTest, ADriveThatCannotBeReadChangesNothing) {
    ASSERT_TRUE(WriteAll(inDir("a.zip"), "1"));
    goTo(dir.path());
    DirectoryPane* pane = window->directoryPane();
    const QString driveShown = pane->driveBox()->currentText();
    // The refusal is told by the return value alone: path, drive box and table stay as they were,
    // and no message box appears.
    EXPECT_FALSE(pane->chooseDrive(dir.filePath(QStringLiteral("no-such-volume"))));
    EXPECT_EQ(pane->path(), dir.path());
    EXPECT_EQ(pane->driveBox()->currentText(), driveShown);
    EXPECT_EQ(tableNames(), QStringList{"a.zip"});
    EXPECT_TRUE(boxes.isEmpty());
    // A readable drive moves the list to the directory last shown there.
    EXPECT_TRUE(pane->chooseDrive(DriveOf(dir.path())));
    EXPECT_EQ(pane->path(), dir.path());
}

TEST_F(MainWindowTest, TheDirectoryListMovesIntoASubdirectory) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(WriteAll(inDir("sub/inner.zip"), "1"));
    goTo(dir.path());
    QTreeWidget* list = window->directoryPane()->directoryList();
    // The list is a tree, so the subdirectory may sit below other items; the search has to go
    // through every level.
    const QList<QTreeWidgetItem*> found =
        list->findItems(QStringLiteral("sub"), Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // Which gesture activates an item depends on the platform's style, so the signal is emitted
    // directly instead of clicking.
    emit list->itemActivated(found.first(), 0);
    EXPECT_EQ(window->currentDir(), inDir("sub/"));
    EXPECT_EQ(tableNames(), QStringList{"inner.zip"});
}

class SelectionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Row i holds r(i+1).zip, so row 4 is r5.zip with 5,000 bytes. Rows 2 and 5 are empty
        // files, and all six add up to 7,140 bytes.
        const int sizes[] = {100, 2000, 0, 40, 5000, 0};
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(
                WriteAll(inDir(QStringLiteral("r%1.zip").arg(i + 1)), QByteArray(sizes[i], 'z')));
        goTo(dir.path());
        // visualRect gives usable places for the clicks only once the window is shown and laid
        // out.
        window->show();
        QApplication::processEvents();
    }
    // A real mouse click on the row's first cell. It goes to the viewport, because that is where
    // an item view takes its mouse events and what visualRect's coordinates refer to.
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTableView* view = window->fileTable()->reportView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(fileModel()->index(row, 0)).center());
    }
};

TEST_F(SelectionTest, ClickedRowsFormTheBatchInTableOrder) {
    click(4);
    click(1, Qt::ControlModifier);
    // Row 4 was clicked first, yet r2.zip leads: the batch follows the table, not the order of
    // clicks.
    EXPECT_EQ(state.Dolist, (QStringList{inDir("r2.zip"), inDir("r5.zip")}));
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 2 Files 7,000 bytes (6.8 KiB)"));
    // LastIndex counts from one and follows the lowest selected row in the table: row 4 gives 5,
    // although row 1 was clicked last.
    EXPECT_EQ(state.LastIndex, 5);
    // The row clicked last is the one previewed and named on the tab.
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("r2.zip"));
    EXPECT_EQ(state.ZipName, inDir("r2.zip"));
}

TEST_F(SelectionTest, AClickThatLeavesNothingSelectedKeepsTheViewZipCaption) {
    click(2);
    ASSERT_EQ(window->tabs()->tabText(1), QStringLiteral("r3.zip"));
    // Ctrl+click on the one selected row deselects it: the click still previews.
    click(2, Qt::ControlModifier);
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 0 Files 0 bytes"));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("r3.zip"));
}

TEST_F(SelectionTest, ZeroByteRowsShowZeroBytes) {
    click(2);
    click(5, Qt::ControlModifier);
    // Two files are counted although the sum is 0; the bracket with the larger unit is left out
    // for such a sum.
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 2 Files 0 bytes"));
    EXPECT_EQ(state.LastIndex, 6);
}

TEST_F(SelectionTest, SelectAllTwiceAndDeselectAll) {
    // Cleared first, so that the 6 expected below can only come from the selecting.
    state.LastIndex = 0;
    // The second round shows that the batch is replaced and not appended to, which would give 12
    // entries.
    for (int round = 0; round < 2; ++round) {
        window->action(QStringLiteral("MnuSelect"))->trigger();
        EXPECT_EQ(state.Dolist.size(), 6);
        EXPECT_EQ(state.Dolist.first(), inDir("r1.zip"));
        EXPECT_EQ(state.Dolist.last(), inDir("r6.zip"));
    }
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 6 Files 7,140 bytes (7.0 KiB)"));
    EXPECT_EQ(state.LastIndex, 6);

    const QString caption = window->tabs()->tabText(1);
    window->action(QStringLiteral("MnuDeselect"))->trigger();
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 0 Files 0 bytes"));
    // Nothing selected keeps the last index and the tab caption.
    EXPECT_EQ(state.LastIndex, 6);
    EXPECT_EQ(window->tabs()->tabText(1), caption);
    // The returned list is the batch itself, so it must be empty as well.
    EXPECT_TRUE(window->rebuildSelection().isEmpty());
}

TEST_F(SelectionTest, ADirectoryChangeEmptiesTheBatch) {
    click(0);
    ASSERT_EQ(state.Dolist, QStringList{inDir("r1.zip")});
    QTemporaryDir other;
    goTo(other.path());
    // Nothing of the directory left behind stays in the batch or on the label.
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 0 Files 0 bytes"));
}

TEST_F(SelectionTest, DeleteKeyStartsTheDeleteCommandOnTheBatch) {
    click(0);
    click(1, Qt::ControlModifier);
    QTableView* view = window->fileTable()->reportView();
    // Other keys must not start the command; a question box here would mean that the key was taken
    // for Delete.
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_TRUE(boxes.isEmpty());

    // The answer has to wait in the queue before the key is sent, as the question is asked while
    // the key is being handled.
    answers.push_back(MsgAnswer::No);
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(boxTexts(), QStringList{"Are you sure u want to delete ?\n\n2 files:\nr1.zip\nr2.zip"});
    EXPECT_TRUE(QFile::exists(inDir("r1.zip")));

    // A plain click starts a new selection, so the second try does not depend on what the refused
    // one left selected.
    click(0);
    click(1, Qt::ControlModifier);
    answers.push_back(MsgAnswer::Yes);
    QTest::keyClick(view, Qt::Key_Delete);
    // The command returns while the batch runs on the workers.
    waitForBatch();
    EXPECT_FALSE(QFile::exists(inDir("r1.zip")));
    EXPECT_FALSE(QFile::exists(inDir("r2.zip")));
    EXPECT_EQ(tableNames(), (QStringList{"r3.zip", "r4.zip", "r5.zip", "r6.zip"}));
    EXPECT_FALSE(window->isBusy());
}

TEST_F(MainWindowTest, AHundredThousandRowsSelectAndScroll) {
    QVector<FileRow> rows;
    rows.reserve(100000);
    // The rows go straight into the model and have no files on disk. Six digits keep the names in
    // order: the last is f099999.zip. 100,000 rows of 1,024 bytes make 102,400,000 bytes, or 97.7
    // MiB.
    for (int i = 0; i < 100000; ++i)
        rows << FileRow{QStringLiteral("f%1.zip").arg(i, 6, 10, QChar('0')), "1,024", "", "Archive",
                        1024};
    fileModel()->setRows(std::move(rows));
    window->show();
    window->selectAllFiles();
    EXPECT_EQ(state.Dolist.size(), 100000);
    EXPECT_EQ(state.Dolist.last(), window->currentDir() + QStringLiteral("f099999.zip"));
    EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 100000 Files 102,400,000 bytes (97.7 MiB)"));

    QTableView* report = window->fileTable()->reportView();
    // scrollToFileRow counts from one, the model from zero: 99990 here is row 99989 below.
    window->scrollToFileRow(99990);
    QApplication::processEvents();
    const QRect shown = report->visualRect(fileModel()->index(99989, 0));
    EXPECT_TRUE(report->viewport()->rect().contains(shown.center()));
    EXPECT_GT(report->verticalScrollBar()->value(), 99000);
    // The selection must survive each change of view in full. The report view comes last, so the
    // window ends as it began.
    for (auto view :
         {&MainWindow::setListView, &MainWindow::setIconView, &MainWindow::setReportView}) {
        (window.get()->*view)();
        QApplication::processEvents();
        EXPECT_EQ(window->fileTable()->selectedFlags().count(true), 100000);
    }
}

}  // namespace
}  // namespace quarrow::test
