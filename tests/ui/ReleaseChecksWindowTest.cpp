// "Check Releases" in the real window: the menu item and its key, the findings on their own
// page of the status-of-files window, and a double-click that highlights the archive.

#include <QAction>
#include <memory>
#include <QTimer>
#include <QListWidget>
#include <QDialog>
#include <QApplication>
#include <functional>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextDocument>
#include <QTabWidget>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "batch/ReleaseFactsReader.h"
#include "support/FormatFixtures.h"
#include "ui/DescriptionRuler.h"
#include "ui/FileTableModel.h"
#include "ui/ReleaseTextBox.h"
#include <QProgressBar>
#include <QPushButton>

#include "ui/StatusFrame.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow::test {
namespace {

// Drives the release check, the catalogue and the clean-up of duplicates through the real main
// window, and checks what they leave in the shared state: finding rows, messages, marks by archive
// path, and the catalogue database. Tests build archives in the directory, have the window list
// them, highlight some, trigger a menu action and wait for the batch before reading results. The
// highlighted rows must have become state.Dolist before a command starts, as that list is the
// batch. Hooks on the status text click Abort at a chosen archive, and the catalogue is read back
// over a separate read-only connection.
class ReleaseChecksWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // volumes 1 and 3 of three; "bare.zip" has no description
        makeArchive("grp-set01.zip", "Set by GRP\r\n[01/03]\r\n");
        makeArchive("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n");
        ASSERT_TRUE(MakeZip(inDir("bare.zip"), {{QStringLiteral("readme.txt"), "x"}}));
        goTo(dir.path());
    }
    // Highlights the one row of that name, as a click would, and makes it the batch.
    void selectOnly(const QString& name) {
        const QVector<FileRow>& rows = fileModel()->rows();
        int at = 0;
        while (at < rows.size() && rows[at].name != name) ++at;
        // A name that is not listed leaves the index at rows.size() and fails here. The ASSERT
        // returns from this helper alone, so a caller that must stop too wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_LT(at, rows.size());
        window->fileTable()->selectionModel()->setCurrentIndex(
            fileModel()->index(at, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Changing the selection model by hand is followed by an explicit rebuild, so that Dolist
        // matches the highlighted row before a command reads it.
        window->rebuildSelection();
        ASSERT_EQ(state.Dolist, QStringList{inDir(name)});
    }
    // The catalogue's records in the order they were added: name, size, SHA-256, description
    // and (when asked) the date added.
    static QStringList catalogueRows(const QString& db, bool withDate = false) {
        QStringList rows;
        {
            // The inner block ends the life of the connection object and its queries before
            // removeDatabase() runs. Qt warns that a connection is still in use if one of them is
            // left.
            QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "test-catalogue");
            sql.setDatabaseName(db);
            // Read-only, so that looking cannot create the database: a missing file makes open()
            // fail instead of leaving an empty catalogue behind.
            sql.setConnectOptions("QSQLITE_OPEN_READONLY");
            EXPECT_TRUE(sql.open());
            QSqlQuery check(sql);
            // SQLite answers a sound database with a single row "ok"; other text in the first row
            // describes damage. This runs at each reading, so a half-written catalogue shows up
            // even where the rows look right.
            EXPECT_TRUE(check.exec("PRAGMA integrity_check") && check.next() && check.value(0).toString() == "ok");
            QSqlQuery query(sql);
            // If the query fails, for instance because there is no such table yet, the list stays
            // empty, which callers read as nothing recorded. The order by id shows the order of
            // adding.
            if (query.exec("SELECT name, size, sha256, description, added FROM releases ORDER BY id")) {
                while (query.next()) {
                    QString row = QStringList{query.value(0).toString(), query.value(1).toString(),
                                              query.value(2).toString(), query.value(3).toString()}
                                      .join(" | ");
                    if (withDate) row += " | " + query.value(4).toString();
                    rows << row;
                }
            }
            sql.close();
        }
        QSqlDatabase::removeDatabase("test-catalogue");
        return rows;
    }
    // The record an archive as it is now gets.
    QString recordOf(const QString& name, const QString& description) const {
        // Size and hash are taken from the file on disk, so the archive must be in the directory
        // and unchanged when this is called. The fields are joined as catalogueRows() joins them
        // without the date, and an empty description leaves a trailing separator.
        const QString path = inDir(name);
        return QStringList{name, QString::number(QFileInfo(path).size()), Sha256OfFile(path), description}.join(" | ");
    }
    QStringList selectedNames() const {
        QStringList names;
        // The flags run parallel to the model's rows, so the names come out in table order and not
        // in the order of highlighting.
        const QVector<bool> flags = window->fileTable()->selectedFlags();
        for (int i = 0; i < flags.size(); ++i)
            if (flags[i]) names << fileModel()->rows()[i].name;
        return names;
    }
};

TEST_F(ReleaseChecksWindowTest, TheMenuItemsAndTheKey) {
    QAction* check = window->action(QStringLiteral("MnuCheckReleases"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), "Check Releases");
    EXPECT_EQ(check->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    QAction* misc = window->action(QStringLiteral("MnuMisc"));
    ASSERT_TRUE(misc && misc->menu());
    EXPECT_TRUE(misc->menu()->actions().contains(check));
    ASSERT_TRUE(window->action(QStringLiteral("MnuAddCatalogue")));
    EXPECT_TRUE(misc->menu()->actions().contains(window->action(QStringLiteral("MnuAddCatalogue"))));
}

TEST_F(ReleaseChecksWindowTest, FindingsGoToTheirPageAndADoubleClickSelectsTheArchive) {
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), 3);
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    EXPECT_EQ(window->statusOfFilesShown, 1);
    EXPECT_FALSE(window->isBusy());

    QStringList rows;
    for (const CheckRow& row : state.statusOfFiles.checks) rows << row.subject + " | " + row.finding;
    EXPECT_TRUE(rows.contains("bare.zip | no description (file_id.diz, FILE_ID.ANS, DESC.SDI, DESCRIPT.ION)"))
        << rows.join("\n").toStdString();
    EXPECT_TRUE(rows.contains("set grp-set | missing volumes: 2")) << rows.join("\n").toStdString();
    // Reads as volume 3 of 3, with volume number 2 missing: the figure before "missing" is the
    // number of the absent volume, not how many are absent.
    EXPECT_EQ(state.releaseMarks.value(inDir("grp-set03.zip")).set, "3/3, 2 missing");

    // The qualified name calls MainWindow's own version without virtual dispatch, so the real
    // status window exists for the findChild() calls that follow.
    window->MainWindow::showStatusOfFiles();
    auto* status = window->findChild<StatusOfFilesWindow*>();
    ASSERT_TRUE(status);
    auto* tabs = status->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* tree = status->findChild<QTreeWidget*>(QStringLiteral("LstChecks"));
    ASSERT_TRUE(tabs && tree);
    EXPECT_EQ(tabs->currentWidget(), tree);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(tree)), "Release Checks");
    QTreeWidgetItem* set = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "set grp-set") set = tree->topLevelItem(i);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->text(1), "missing volumes: 2");

    // the set's first volume is highlighted alone
    emit tree->itemDoubleClicked(set, 0);
    // The row stands for a set and not for one file, yet the double-click has to end on one
    // archive. Both the highlight and Dolist must have moved from three archives to this one.
    EXPECT_EQ(selectedNames(), QStringList{"grp-set01.zip"});
    EXPECT_EQ(state.Dolist, QStringList{inDir("grp-set01.zip")});
}

TEST_F(ReleaseChecksWindowTest, TheOptionalColumnsShowTheLastCheckAndAreRemembered) {
    FileTableModel* model = fileModel();
    EXPECT_EQ(model->columnCount(), int(FileTableModel::ColumnCount));
    QAction* setColumn = window->action(QStringLiteral("MnuColSet"));
    QAction* dizColumn = window->action(QStringLiteral("MnuColDiz"));
    ASSERT_TRUE(setColumn && dizColumn);
    EXPECT_TRUE(setColumn->isCheckable());
    EXPECT_FALSE(setColumn->isChecked());
    dizColumn->trigger();
    setColumn->trigger();
    ASSERT_EQ(model->columnCount(), int(FileTableModel::ColumnCount) + 2);
    // Optional columns follow the fixed ones, so with two switched on they sit at ColumnCount and
    // ColumnCount + 1.
    const int diz = FileTableModel::ColumnCount, set = FileTableModel::ColumnCount + 1;
    EXPECT_EQ(model->headerData(diz, Qt::Horizontal, Qt::DisplayRole).toString(), "DIZ");
    EXPECT_EQ(model->headerData(set, Qt::Horizontal, Qt::DisplayRole).toString(), "Set");

    // Finds the row by name at each call, so the checks do not depend on the sort order. "(no
    // row)" keeps an archive that is not listed apart from a cell that is empty, which the first
    // check expects.
    const auto cell = [&](const QString& name, int column) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rows()[row].name == name) return model->index(row, column).data().toString();
        return QStringLiteral("(no row)");
    };
    EXPECT_EQ(cell("grp-set03.zip", set), "");  // not checked yet
    window->selectAllFiles();
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    EXPECT_EQ(cell("grp-set03.zip", set), "3/3, 2 missing");
    EXPECT_EQ(cell("grp-set01.zip", set), "1/3, 2 missing");
    EXPECT_EQ(cell("bare.zip", diz), "missing");
    EXPECT_EQ(cell("grp-set01.zip", diz), "OK");

    // a new window of the same settings shows the same columns
    TestWindow again(state, engine.get());
    again.startUp({});
    // The second window shares the state object and its configuration directory, but no menu item
    // was triggered in it: its columns come from what the first window stored.
    EXPECT_EQ(again.fileTable()->model()->releaseColumns(), (QStringList{"DIZ", "Set"}));
    EXPECT_TRUE(again.action(QStringLiteral("MnuColSet"))->isChecked());
    EXPECT_FALSE(again.action(QStringLiteral("MnuColNfo"))->isChecked());
    // A second trigger switches a checkable item off again, and the model returns to its fixed
    // columns.
    setColumn->trigger();
    dizColumn->trigger();
    EXPECT_EQ(model->columnCount(), int(FileTableModel::ColumnCount));
}

TEST_F(ReleaseChecksWindowTest, TheDescriptionBoxHasARulerAndWrapAndTrim) {
    auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    ASSERT_TRUE(box);
    auto* ruler = box->viewport()->findChild<DescriptionRuler*>();
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->columns(), 45);
    const QFontMetrics metrics(box->font());
    // The line stands after 45 character cells, measured from the document's margin. With a margin
    // of 4 and an M 8 pixels wide, that is 4 + 45 * 8 = 364.
    EXPECT_EQ(ruler->lineX(), int(box->document()->documentMargin() + 45 * metrics.horizontalAdvance('M')));
    window->resize(900, 700);
    window->show();
    // Showing and resizing take effect through events. Without this turn of the loop the viewport
    // could still have its old size when the ruler is compared with it.
    QApplication::processEvents();
    EXPECT_EQ(ruler->geometry(), box->viewport()->rect());

    // The text up to "year," is exactly 45 characters, so it just fits and the wrap comes right
    // after it. The two blanks before the line end and the empty line are there for Wrap and Trim
    // to deal with.
    const QString wide = "Super Game by Foo, the best game of the year, now with sound  \r\n\r\nby GRP\r\n";
    window->setDescriptionText(wide);
    const auto runItem = [&](const char* name) {
        // Each command gets a freshly built menu, whose item states fit the text of that moment.
        // The unique_ptr deletes the menu after the item has run.
        std::unique_ptr<QMenu> menu(window->descriptionBox()->createContextMenu(box));
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
    };
    runItem("MnuDizWrap");
    EXPECT_EQ(window->descriptionText(),
              "Super Game by Foo, the best game of the year,\r\nnow with sound\r\n\r\nby GRP\r\n");
    // Wrap already dropped the trailing blanks but left the empty line standing; Trim takes that
    // line out.
    runItem("MnuDizTrim");
    EXPECT_EQ(window->descriptionText(), "Super Game by Foo, the best game of the year,\r\nnow with sound\r\nby GRP\r\n");
    // each command is one step of Undo
    box->undo();
    box->undo();
    EXPECT_EQ(window->descriptionText(), wide);

    // the limit is a setting
    QSettings ini(QDir(state.ConfigDir).filePath("quarrow.ini"), QSettings::IniFormat);
    ini.setValue("checks/dizColumns", 40);
    // Writes the value to the file at once, instead of when QSettings next does so by itself,
    // before another window starts up with this configuration.
    ini.sync();
    TestWindow again(state, engine.get());
    again.startUp({});
    auto* otherBox = again.findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    EXPECT_EQ(otherBox->viewport()->findChild<DescriptionRuler*>()->columns(), 40);
}

TEST_F(ReleaseChecksWindowTest, TheRulerTakesTheLimitOfTheDescriptionShown) {
    state.settings.WorkPath = home.filePath("work");
    ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
    window->show();
    QSettings ini(QDir(state.ConfigDir).filePath("quarrow.ini"), QSettings::IniFormat);
    auto* ruler = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"))->viewport()->findChild<DescriptionRuler*>();
    ASSERT_TRUE(ruler);
    struct Row {
        const char* name;
        const char* archive;
        QByteArray diz;
        int ansColumns;  // 0: the default
        int expected;
    } rows[] = {
        {"ANSI art takes the FILE_ID.ANS limit", "art.zip", "\x1b[1;33mSuper Game\x1b[0m\r\n[01/03]\r\n", 0, 44},
        {"a plain description the file_id.diz limit", "plain.zip", "Super Game\r\n[01/03]\r\n", 0, 45},
        {"the FILE_ID.ANS limit is the setting's", "art2.zip", "\x1b[32mby GRP\x1b[0m\r\n", 60, 60},
        {"back to plain after the art", "plain2.zip", "by GRP\r\n", 60, 45},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row with 0 must remove the key, not store the 0, as the default applies when there is
        // no value.
        if (row.ansColumns) ini.setValue("checks/ansColumns", row.ansColumns);
        else ini.remove("checks/ansColumns");
        ini.sync();
        ASSERT_TRUE(MakeZip(inDir(row.archive), {{"file_id.diz", row.diz}}));
        // The ZIP was written behind the window's back, so the listing is renewed before its row
        // is looked up.
        window->directoryChanged();
        QApplication::processEvents();
        const QVector<FileRow> files = fileModel()->rows();
        int at = 0;
        while (at < files.size() && files[at].name != row.archive) ++at;
        ASSERT_LT(at, files.size());
        QTableView* view = window->fileTable()->reportView();
        // Sends the click to the viewport, which is the widget that receives mouse input in an
        // item view. The point is the middle of the row's first cell, so the window has to be
        // shown and laid out by now.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fileModel()->index(at, 0)).center());
        QApplication::processEvents();
        // Confirms that the click really opened this archive; otherwise the ruler could show the
        // right number left over from the row before.
        ASSERT_EQ(state.ZipName, inDir(row.archive));
        EXPECT_EQ(ruler->columns(), row.expected);
    }
    // A text put in without a source is plain.
    ini.setValue("checks/dizColumns", 40);
    ini.sync();
    // The art limit is still 60 from the last row while the plain limit is now 40, so a result of
    // 40 shows which one applied, and that the change was picked up in a running window.
    window->setDescriptionText("typed\r\n");
    EXPECT_EQ(ruler->columns(), 40);
}

TEST_F(ReleaseChecksWindowTest, AbortStopsAfterTheArchiveInProgressAndSaysSo) {
    state.BatchJobs = 1;  // the sequential run, which reads the flag between entries
    QStringList archives;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("t%1.zip").arg(i);
        makeArchive(name);  // no NFO: a finding for every archive checked
        archives << inDir(name);
    }
    // Takes away the archives of SetUp, so that the batch is exactly t1.zip to t4.zip and the
    // position of the abort is known.
    for (const char* other : {"bare.zip", "grp-set01.zip", "grp-set03.zip"}) QFile::remove(inDir(other));
    window->rescanDirectory();
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist, archives);
    window->show();
    QApplication::processEvents();
    // The click is made when the status names the second archive. That one is still finished, so
    // t1 and t2 have findings while t3 and t4 have none.
    window->onStatus = [&](const QString& text) {
        if (text == QStringLiteral("Checking:") + archives[1]) PostClick(window->statusFrame()->abortButton());
    };
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    window->onStatus = nullptr;

    QStringList subjects;
    for (const CheckRow& row : state.statusOfFiles.checks) subjects << row.subject;
    EXPECT_TRUE(subjects.contains("t1.zip")) << subjects.join(",").toStdString();
    EXPECT_TRUE(subjects.contains("t2.zip"));
    EXPECT_FALSE(subjects.contains("t3.zip"));
    EXPECT_FALSE(subjects.contains("t4.zip"));
    EXPECT_TRUE(state.statusOfFiles.messages.contains(
        "Check Releases was stopped: not every archive was checked."));
    EXPECT_FALSE(window->isBusy());
    // Idle again, the batch what is still highlighted.
    EXPECT_EQ(state.Dolist, archives);
}

// Checks one highlighted archive of three. The other two are read for comparison in the same run,
// and the second case aborts during that phase, when the checked archive is already done.
TEST_F(ReleaseChecksWindowTest, TheOtherArchivesOfTheDirectoryAreReadByTheWorkersWithProgressAndAbort) {
    window->show();
    QApplication::processEvents();
    struct Row {
        const char* name;
        const char* abortAt;  // the status text whose arrival clicks Abort; empty: none
        bool setJudged;       // every other archive was read: the set is judged
    } rows[] = {
        {"the other volume and the bare archive are read and compared", "", true},
        {"Abort while the others are read stops the check", "Comparing with:", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state.BatchJobs = 1;  // one after another: the checked archive first, then the others
        QStringList statuses;
        // "Comparing with:" can arrive for more than one archive; the flag limits the test to one
        // click on Abort.
        bool clicked = false;
        window->onStatus = [&](const QString& text) {
            statuses << text;
            if (!clicked && *row.abortAt && text.startsWith(QLatin1String(row.abortAt))) {
                clicked = true;
                PostClick(window->statusFrame()->abortButton());
            }
        };
        // Lists the directory afresh for each case, before the single archive is highlighted.
        window->rescanDirectory();
        ASSERT_NO_FATAL_FAILURE(selectOnly("grp-set01.zip"));
        window->action(QStringLiteral("MnuCheckReleases"))->trigger();
        waitForBatch();
        window->onStatus = nullptr;

        EXPECT_TRUE(statuses.contains("Checking:" + inDir("grp-set01.zip")));
        QStringList rowsShown;
        for (const CheckRow& r : state.statusOfFiles.checks) rowsShown << r.subject + " | " + r.finding;
        // The checked archive's own findings are there either way.
        EXPECT_TRUE(rowsShown.contains("grp-set01.zip | no NFO")) << rowsShown.join("\n").toStdString();
        // Judging the set needs the other volumes to have been read. After an abort that may not
        // be so, and the case then asks for nothing about the set.
        if (row.setJudged) EXPECT_TRUE(rowsShown.contains("set grp-set | missing volumes: 2"));
        const bool stopped = state.statusOfFiles.messages.contains("Check Releases was stopped: not every archive was checked.");
        // Holds in both directions: the message must be there after an abort and must be absent
        // after a full run.
        EXPECT_EQ(stopped, *row.abortAt != 0);
        if (!*row.abortAt) {
            EXPECT_TRUE(statuses.contains("Comparing with:" + inDir("grp-set03.zip")));
            EXPECT_TRUE(statuses.contains("Comparing with:" + inDir("bare.zip")));
            // Only the highlighted archive was checked; the others were compared with.
            EXPECT_FALSE(rowsShown.join("\n").contains("bare.zip | no description"));
            EXPECT_EQ(statusText(), "Checked 1 archive: 2 findings.");  // no NFO, a volume missing
            // The progress ran over the archives compared with too.
            EXPECT_EQ(label("TxtTotal"), " 3");
            EXPECT_EQ(label("TxtFilesLeft"), "0");
            EXPECT_EQ(window->statusFrame()->overallBar()->maximum(), 3);
            EXPECT_EQ(window->statusFrame()->overallBar()->value(), 3);
        }
        EXPECT_FALSE(window->isBusy());
        // Clears rows and messages, so that the next case cannot pass on what this one left.
        state.statusOfFiles = StatusOfFiles();
    }
}

TEST_F(ReleaseChecksWindowTest, AVolumeOfAnotherFormatIsComparedWithTheOtherVolumesListed) {
    for (int n : {1, 2}) {
        const QString src = home.filePath(QStringLiteral("src%1").arg(n));
        ASSERT_TRUE(WriteTree(src, {{"FILE_ID.DIZ", QStringLiteral("Big Game by GRP\r\n[0%1/03]\r\n").arg(n).toLatin1()},
                                    {"GAME.DAT", QByteArray(1000 * n, 'g')}}));
        ASSERT_TRUE(Make7z(inDir(QStringLiteral("big-game0%1.7z").arg(n)), src));
    }
    window->rescanDirectory();
    ASSERT_NO_FATAL_FAILURE(selectOnly("big-game01.7z"));
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    QStringList rowsShown;
    for (const CheckRow& r : state.statusOfFiles.checks) rowsShown << r.subject + " | " + r.finding;
    // Volume 2 was read beside it: only 3 is missing.
    EXPECT_TRUE(rowsShown.contains("set big-game | missing volumes: 3")) << rowsShown.join("\n").toStdString();
    // Volume 2 was not highlighted, yet it has a mark of its own from being compared with.
    EXPECT_EQ(state.releaseMarks.value(inDir("big-game02.7z")).set, "2/3, 3 missing");
}

TEST_F(ReleaseChecksWindowTest, AddToCatalogueRunsBehindTheLiveWindowAndWritesTheSameForOneAndEightWorkers) {
    // The largest archive is started first by several workers; the copy of a volume holds
    // the same content, so whichever comes first in the table is recorded and the other
    // found; a 7z's description is read as a ZIP's is.
    ASSERT_TRUE(MakeZip(inDir("big.zip"), {{"file_id.diz", "Big Game\r\n"}, {"GAME.DAT", NoiseBytes(400000)}}));
    ASSERT_TRUE(QFile::copy(inDir("grp-set01.zip"), inDir("copy.zip")));
    const QString src = home.filePath("src7z");
    ASSERT_TRUE(WriteTree(src, {{"FILE_ID.DIZ", "Tool by GRP\r\n"}, {"TOOL.EXE", "MZ"}}));
    ASSERT_TRUE(Make7z(inDir("tool.7z"), src));
    ASSERT_TRUE(MakeZip(inDir("gone.zip"), {{"file_id.diz", "Gone\r\n"}}));
    window->rescanDirectory();
    window->show();
    QApplication::processEvents();
    const QString db = state.ConfigDir + "/catalogue.sqlite";
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    QStringList firstRows, firstLines;
    for (const int jobs : {1, 8}) {
        SCOPED_TRACE(jobs);
        // Both runs start without a catalogue, otherwise the second would find the archives of the
        // first already recorded.
        QFile::remove(db);
        state.statusOfFiles = StatusOfFiles();
        state.BatchJobs = jobs;
        window->selectAllFiles();
        // Three archives from SetUp plus big, copy, tool and gone. The batch is fixed while
        // gone.zip is still there, so its later absence has to be met by the worker and not by the
        // listing.
        ASSERT_EQ(state.Dolist.size(), 7);
        // Vanished after it was listed.
        ASSERT_TRUE(QFile::rename(inDir("gone.zip"), home.filePath("gone.zip")));
        window->action(QStringLiteral("MnuAddCatalogue"))->trigger();
        // The command is back before anything was recorded: the work is on the workers and
        // the window's own loop writes the records.
        EXPECT_TRUE(window->batchInProgress());
        EXPECT_TRUE(window->isBusy());
        EXPECT_TRUE(window->statusFrame()->isVisible());
        // The reader expects to open the database, so the file must already exist at this point;
        // it just has no releases in it.
        EXPECT_TRUE(catalogueRows(db).isEmpty());
        waitForBatch();
        // Of the 7 in the batch, gone.zip cannot be read and grp-set01.zip has the content of
        // copy.zip, which leaves 5.
        EXPECT_EQ(statusText(), "5 archives added to the catalogue " + db + ".");
        // Brings the file back, so that the next run starts from the same seven archives.
        ASSERT_TRUE(QFile::rename(home.filePath("gone.zip"), inDir("gone.zip")));
        window->rescanDirectory();
        EXPECT_FALSE(window->isBusy());
        // The counter is not reset between the runs: the first raises it to 1 and the second to 2.
        EXPECT_EQ(window->statusOfFilesShown, jobs == 1 ? 1 : 2);

        const QStringList rows = catalogueRows(db);
        // Rows come back in the order of adding, and that must be table order, even when eight
        // workers finish in another order.
        EXPECT_EQ(rows, (QStringList{recordOf("bare.zip", ""), recordOf("big.zip", "Big Game\r\n"),
                                     recordOf("copy.zip", "Set by GRP\r\n[01/03]\r\n"),
                                     recordOf("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n"),
                                     recordOf("tool.7z", "Tool by GRP\r\n")}))
            << rows.join("\n").toStdString();
        const QStringList lines = state.statusOfFiles.messages;
        // One line for each of the 7 archives, including the missing and the duplicate one, again
        // in table order.
        EXPECT_EQ(lines, (QStringList{inDir("bare.zip") + "  added to the catalogue",
                                      inDir("big.zip") + "  added to the catalogue",
                                      inDir("copy.zip") + "  added to the catalogue",
                                      inDir("gone.zip") + "  no such archive",
                                      inDir("grp-set01.zip") + "  already released as copy.zip on " + today,
                                      inDir("grp-set03.zip") + "  added to the catalogue",
                                      inDir("tool.7z") + "  added to the catalogue"}))
            << lines.join("\n").toStdString();
        if (jobs == 1) {
            firstRows = rows;
            firstLines = lines;
        } else {
            // Compares the run with eight workers directly with the sequential one, for records as
            // well as messages.
            EXPECT_EQ(rows, firstRows);
            EXPECT_EQ(lines, firstLines);
        }
    }
}

TEST_F(ReleaseChecksWindowTest, AbortWhileAddingToTheCatalogueLeavesWholeRecordsOfWhatWasAdded) {
    state.BatchJobs = 1;  // the sequential run, which reads the flag between entries
    for (const char* other : {"bare.zip", "grp-set01.zip", "grp-set03.zip"}) QFile::remove(inDir(other));
    QStringList archives, records;
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("t%1.zip").arg(i);
        const QString diz = QStringLiteral("Tool %1\r\n").arg(i);
        // Size and noise differ from archive to archive, so none of the five is taken for a
        // release already recorded.
        ASSERT_TRUE(MakeZip(inDir(name), {{"file_id.diz", diz.toLatin1()}, {"DATA.BIN", NoiseBytes(1000 * i, i)}}));
        archives << inDir(name);
        records << recordOf(name, diz);
    }
    window->rescanDirectory();
    window->show();
    QApplication::processEvents();
    const QString db = state.ConfigDir + "/catalogue.sqlite";
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    window->onStatus = [&](const QString& text) {
        if (text == "Adding to the catalogue:" + archives[1]) PostClick(window->statusFrame()->abortButton());
    };
    window->selectAllFiles();
    window->action(QStringLiteral("MnuAddCatalogue"))->trigger();
    waitForBatch();
    window->onStatus = nullptr;
    // The archive in work when the click came is recorded whole; none after it is started.
    EXPECT_EQ(catalogueRows(db), records.mid(0, 2));
    EXPECT_EQ(state.statusOfFiles.messages,
              (QStringList{archives[0] + "  added to the catalogue", archives[1] + "  added to the catalogue",
                           "Add to Catalogue was stopped: not every archive was added."}));
    EXPECT_EQ(statusText(), "Aborted: 2 archives added to the catalogue " + db + ".");
    EXPECT_FALSE(window->isBusy());

    // The same selection again adds the rest, once each.
    state.statusOfFiles = StatusOfFiles();
    window->selectAllFiles();
    window->action(QStringLiteral("MnuAddCatalogue"))->trigger();
    waitForBatch();
    // The second run appends t3, t4 and t5 after t1 and t2, so the catalogue ends up as if there
    // had been no abort.
    EXPECT_EQ(catalogueRows(db), records);
    EXPECT_EQ(state.statusOfFiles.messages.mid(0, 3),
              (QStringList{archives[0] + "  already released as t1.zip on " + today,
                           archives[1] + "  already released as t2.zip on " + today,
                           archives[2] + "  added to the catalogue"}));
    // The total speaks of this run alone: 5 highlighted less 2 already released makes 3.
    EXPECT_EQ(statusText(), "3 archives added to the catalogue " + db + ".");
}

TEST_F(ReleaseChecksWindowTest, ADamagedCatalogueIsNamedAndNothingStarts) {
    const QString db = state.ConfigDir + "/catalogue.sqlite";
    // The explicit length of 16 keeps the zero byte that ends SQLite's file header string. The
    // start therefore looks like a database, and the damage lies in the filler after it.
    ASSERT_TRUE(WriteAll(db, QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a')));
    window->selectAllFiles();
    window->action(QStringLiteral("MnuAddCatalogue"))->trigger();
    // Checked without waiting: the refusal has to be complete when trigger() returns, with no
    // batch left running behind the message box.
    EXPECT_FALSE(window->batchInProgress());
    EXPECT_FALSE(window->isBusy());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "The catalogue " + db + " cannot be used: the file is damaged or is not a database.");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
}

// Compares two front ends on the same files. The window's finding rows are rewritten in the
// console's line format, and the console's output must then match them line by line, order
// included.
TEST_F(ReleaseChecksWindowTest, DuplicatesAcrossFormatsAreFoundByTheWindowAndTheConsoleAlike) {
    // A ZIP release packed again as a 7z under another name (the same description), and a
    // RAR with a copy of itself beside it; the ZIP and the RAR are checked.
    const QByteArray diz = "Cool Tool 2.0\r\nby GRP\r\n";
    ASSERT_TRUE(MakeZip(inDir("tool.zip"), {{"file_id.diz", diz}, {"TOOL.EXE", "MZ tool"}}));
    const QString src = home.filePath("repack");
    ASSERT_TRUE(WriteTree(src, {{"file_id.diz", diz}, {"TOOL.EXE", "MZ tool"}}));
    ASSERT_TRUE(Make7z(inDir("tool-repack.7z"), src));
    ASSERT_TRUE(QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), inDir("old.rar")));
    ASSERT_TRUE(QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), inDir("old-copy.rar")));
    window->rescanDirectory();
    ASSERT_NO_FATAL_FAILURE(selectOnly("tool.zip"));
    const QVector<FileRow>& files = fileModel()->rows();
    // Adds old.rar with Select alone; a clearing flag here would drop tool.zip, which was
    // highlighted just before.
    for (int at = 0; at < files.size(); ++at)
        if (files[at].name == "old.rar")
            window->fileTable()->selectionModel()->select(fileModel()->index(at, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->rebuildSelection();
    const QStringList checked{inDir("old.rar"), inDir("tool.zip")};
    // Compared as sets, because the order of Dolist is not what matters here; the console is later
    // given that same order.
    ASSERT_EQ(QSet<QString>(state.Dolist.cbegin(), state.Dolist.cend()), QSet<QString>(checked.cbegin(), checked.cend()));

    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    // The window's rows as the console writes them: the archive's path or the set's name, two
    // blanks, the finding.
    QStringList shown;
    for (const CheckRow& row : state.statusOfFiles.checks)
        shown << (row.subject.startsWith("set ") ? row.subject.mid(4) : row.archive) + "  " + row.finding;
    // The 7z holds the same files: the same content, whatever the format.
    EXPECT_TRUE(shown.contains(inDir("tool.zip") + "  same content as tool-repack.7z")) << shown.join("\n").toStdString();
    // The two archives share their description as well, but the finding about content is the
    // stronger one and stands alone.
    EXPECT_FALSE(shown.contains(inDir("tool.zip") + "  same description as tool-repack.7z")) << shown.join("\n").toStdString();
    EXPECT_TRUE(shown.contains(inDir("old.rar") + "  same content as old-copy.rar")) << shown.join("\n").toStdString();

    // The console with the window's settings, on the same archives in the same order.
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the console at the test's own home directory, so that settings found through HOME are
    // not those of the person running the tests.
    env.insert("HOME", home.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli"),
              QStringList{"--config-dir", state.ConfigDir, "check"} + state.Dolist);
    ASSERT_TRUE(cli.waitForFinished(120000));
    // The run worked and has findings to report, which the console signals with exit code 1.
    EXPECT_EQ(cli.exitCode(), 1) << cli.readAllStandardError().toStdString();
    QString out = QString::fromUtf8(cli.readAllStandardOutput());
    // Splitting text that ends in a line break gives an extra empty string at the end, which would
    // have no partner in the window's list.
    if (out.endsWith('\n')) out.chop(1);
    EXPECT_EQ(out.split('\n'), shown);
}

TEST_F(ReleaseChecksWindowTest, NothingSelectedIsRefusedAsForEveryBatch) {
    window->deselectAll();
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    // The refusal is one message box, and no check rows appear. There is no batch to wait for.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(state.statusOfFiles.checks.isEmpty());
    EXPECT_FALSE(window->isBusy());
}

// A batch that changes archives is followed by a check of them without a further command. Each
// case gives bare.zip what it lacked and looks at the one mark that has to turn.
TEST_F(ReleaseChecksWindowTest, AddDizAndProcessRecheckTheChangedArchivesAtOnce) {
    ASSERT_TRUE(WriteAll(home.filePath("grp.nfo"), "our nfo\r\n"));
    struct Row {
        const char* why;
        const char* key;  // the toolbar's
        std::function<void()> prepare;
        // Picks the mark this case is about, so the same loop can compare the description in one
        // case and the NFO in the other.
        std::function<QString(const ReleaseMarks&)> mark;
        QString before, after;
    } rows[] = {
        {"ADD DIZ gives the description", "diz",
         [this] { window->setDescriptionText(QStringLiteral("Bare tool by GRP\r\n")); },
         [](const ReleaseMarks& m) { return m.diz; }, "missing", "OK"},
        {"PROCESS adds the NFO", "clean",
         [this] {
             state.settings.NfoFile = home.filePath("grp.nfo");
             state.settings.CommentFile.clear();
         },
         [](const ReleaseMarks& m) { return m.nfo; }, "no", "yes"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Builds the archive anew with neither description nor NFO, since the case before has
        // changed it.
        ASSERT_TRUE(MakeZip(inDir("bare.zip"), {{QStringLiteral("readme.txt"), "x"}}));
        window->action(QStringLiteral("MnuReFresh"))->trigger();
        selectOnly("bare.zip");
        window->action(QStringLiteral("MnuCheckReleases"))->trigger();
        waitForBatch();
        const QString bare = QFileInfo(inDir("bare.zip")).absoluteFilePath();
        ASSERT_TRUE(state.releaseMarks.contains(bare));
        EXPECT_EQ(r.mark(state.releaseMarks.value(bare)), r.before);
        const auto rowsOfBare = [&] {
            QStringList found;
            for (const CheckRow& row : state.statusOfFiles.checks)
                if (row.archive == bare) found << row.finding;
            return found;
        };
        // Kept for the comparison at the end: after the change the archive must have other
        // findings.
        const QStringList findingsBefore = rowsOfBare();

        // The batch over bare.zip and grp-set03.zip, whose marks the check gave as well (every
        // archive of the directory is compared with).
        r.prepare();
        selectOnly("bare.zip");
        window->fileTable()->selectionModel()->select(
            fileModel()->index(int(tableNames().indexOf("grp-set03.zip")), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window->rebuildSelection();
        ASSERT_EQ(state.Dolist.size(), 2);
        // batchFinished comes twice, first for the batch and then for the recheck. The connection
        // is made before the click so that the first signal cannot be missed, and the status text
        // is taken at that moment.
        int ends = 0;
        QString statusAtFirstEnd;
        const QMetaObject::Connection counting = QObject::connect(window.get(), &MainWindow::batchFinished, [&] {
            if (++ends == 1) statusAtFirstEnd = statusText();
        });
        window->toolbarButtonClicked(QString::fromLatin1(r.key));
        QElapsedTimer clock;
        // Waits for the second end, but for no more than 60 seconds, so a recheck that does not
        // come fails the test instead of hanging it.
        clock.start();
        while (ends < 2 && clock.elapsed() < 60000) QTest::qWait(20);
        // The connected lambda writes to locals by reference, so it is cut off before the ASSERT
        // below can leave the function.
        QObject::disconnect(counting);
        ASSERT_EQ(ends, 2) << "no recheck followed the batch";
        waitForBatch();

        const ReleaseMarks mark = state.releaseMarks.value(bare);
        EXPECT_EQ(r.mark(mark), r.after);
        // Adding to the archive changes its size, so a mark left over from the first check would
        // not match here.
        EXPECT_EQ(mark.size, QFileInfo(bare).size());  // the archive as it is now
        const QString set03 = QFileInfo(inDir("grp-set03.zip")).absoluteFilePath();
        EXPECT_EQ(state.releaseMarks.value(set03).size, QFileInfo(set03).size());
        // The batch keeps the last word; the release-check page has the archive's new rows.
        EXPECT_EQ(statusText(), statusAtFirstEnd);
        EXPECT_FALSE(statusText().startsWith("Checked")) << statusText().toStdString();
        EXPECT_NE(rowsOfBare(), findingsBefore);
        EXPECT_FALSE(window->isBusy());
    }
}

// Three archives with the same files form a duplicate group. The command is taken from the context
// menu of the finding's row, the picker is answered by a timer, and the confirmation by a prepared
// answer.
TEST_F(ReleaseChecksWindowTest, KeepOneTrashTheOthersOfADuplicateGroup) {
    const QVector<FixtureEntry> files{{QStringLiteral("file_id.diz"), "Tool 1.0 by GRP\r\n"},
                                      {QStringLiteral("TOOL.EXE"), "the tool itself"}};
    struct Row {
        const char* why;
        const char* pick;  // the row the user picks; null: the one chosen to begin with
        const char* kept;
    } rows[] = {
        {"the newest is kept when the user takes the choice offered", nullptr, "tool-again.zip"},
        {"the one the user picks is kept", "tool.zip", "tool.zip"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Empties the trash of the previous case, since the files found there are compared with
        // this case's list.
        QDir(home.filePath("Trash")).removeRecursively();
        const QDateTime base = QDateTime::currentDateTime().addDays(-3);
        const char* names[] = {"tool.zip", "tool-again.zip", "tool-copy.zip"};
        for (int n = 0; n < 3; ++n) {
            // The ZIP comments end in a, b and c, so the archives differ as files while their
            // contents are the same. The group therefore rests on what is packed and not on equal
            // bytes of the archives.
            ASSERT_TRUE(MakeZip(inDir(names[n]), files, QByteArray("board comment ") + char('a' + n)));
            QFile f(inDir(names[n]));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // tool-again.zip is the newest
            ASSERT_TRUE(f.setFileTime(base.addSecs(n == 1 ? 7200 : n * 60), QFileDevice::FileModificationTime));
        }
        window->action(QStringLiteral("MnuReFresh"))->trigger();
        selectOnly("tool.zip");
        window->action(QStringLiteral("MnuCheckReleases"))->trigger();
        waitForBatch();
        window->MainWindow::showStatusOfFiles();
        auto* status = window->findChild<StatusOfFilesWindow*>();
        ASSERT_TRUE(status);
        auto* tree = status->findChild<QTreeWidget*>(QStringLiteral("LstChecks"));
        ASSERT_TRUE(tree && tree->topLevelItemCount() > 0);
        QTreeWidgetItem* toolRow = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == "tool.zip") toolRow = tree->topLevelItem(i);
        ASSERT_TRUE(toolRow);
        // A row of another archive, with no duplicate, has no such command.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0).startsWith("set ")) {
                std::unique_ptr<QMenu> none(status->createChecksMenu(tree->topLevelItem(i)));
                EXPECT_FALSE(none);
            }
        // The returned menu belongs to the caller. A row that has no such command gives a null
        // pointer, as the loop above expects.
        std::unique_ptr<QMenu> menu(status->createChecksMenu(toolRow));
        ASSERT_TRUE(menu);
        QAction* keepOne = menu->findChild<QAction*>(QStringLiteral("MnuKeepOne"));
        ASSERT_TRUE(keepOne);
        EXPECT_EQ(keepOne->text(), "Keep One, Trash the Others");

        // The picker: the newest offered first, then the user's pick.
        QString offered;
        // Queued before the command is triggered: the picker runs its own event loop inside
        // trigger(), and the timer fires there. Set up afterwards, nothing would ever press the
        // button.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->objectName(), "FrmKeepOne");
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("LstKeepOne"));
            ASSERT_TRUE(list);
            EXPECT_EQ(list->topLevelItemCount(), 3);
            // Read before a pick is made, so it is the choice the dialog itself offers.
            offered = list->currentItem()->text(0);
            EXPECT_TRUE(list->currentItem()->text(2).endsWith("(newest)"));
            if (r.pick)
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    if (list->topLevelItem(i)->text(0) == QString::fromLatin1(r.pick))
                        list->setCurrentItem(list->topLevelItem(i));
            dialog->findChild<QPushButton*>(QStringLiteral("CmdKeepOne"))->click();
        });
        boxes.clear();
        // Like the timer, the answer has to be in place before trigger(), which asks the question
        // before it returns.
        answers.push_back(MsgAnswer::Yes);  // to the trash
        keepOne->trigger();
        waitForBatch();
        EXPECT_EQ(offered, "tool-again.zip");

        // The question names the kept archive and every file that goes.
        ASSERT_EQ(boxes.size(), 1);
        const QString question = boxes[0].text;
        // Three in the group less the one kept makes 2.
        EXPECT_TRUE(question.startsWith(QStringLiteral("Keep %1 and delete the other 2?").arg(r.kept)))
            << question.toStdString();
        QStringList gone;
        for (const char* name : names)
            if (QString::fromLatin1(name) != r.kept) gone << name;
        // The line break in front requires each name to begin a line of its own, so a name inside
        // a longer one does not count.
        for (const QString& name : gone) EXPECT_TRUE(question.contains("\n" + name)) << name.toStdString();
        // Only the others went, to the trash.
        EXPECT_TRUE(QFileInfo::exists(inDir(r.kept)));
        // Trashed files lie in the "files" directory of the trash, the layout of the
        // freedesktop.org standard. The listing is sorted by name, and so the expected list is
        // sorted before the comparison.
        QStringList trashed = QDir(home.filePath("Trash/files")).entryList(QDir::Files, QDir::Name);
        gone.sort();
        EXPECT_EQ(trashed, gone);
        for (const QString& name : gone) EXPECT_FALSE(QFileInfo::exists(inDir(name)));
        EXPECT_FALSE(tableNames().contains(gone.first()));
        EXPECT_TRUE(tableNames().contains(QString::fromLatin1(r.kept)));
        // An archive outside the group is untouched.
        EXPECT_TRUE(QFileInfo::exists(inDir("bare.zip")));
        status->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    }
}

}  // namespace
}  // namespace quarrow::test
