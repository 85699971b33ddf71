// The main window as it stands after start-up: captions, menus, toolbar and its dispatch,
// pop-up menus, views, Exit and the window frame.

#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "ui/ContentsTable.h"
#include "ui/StatusFrame.h"

namespace quarrow::test {
namespace {

// One expected menu entry. An entry with no items is a plain command; one with items is a submenu,
// whose entries are nodes of the same kind to any depth.
struct MenuNode {
    QString name;
    QString caption;
    QVector<MenuNode> items;
};

// Every menu of the window, captions letter for letter.
const QVector<MenuNode> kMenus = {
    {"MnuFile",
     "&File",
     {{"MnuDeselect", "Deselect all", {}},
      {"MnuSelect", "Select All Files", {}},
      {"MnuSetup",
       "Setup",
       {{"MnuEditNfo", "Edit/Add Release Nfos", {}},
        {"MnuEditShitlist", "Edit/Add Shitlist", {}},
        {"MnuEditFavorits", "Edit/Add Most Used Dirs", {}},
        {"MnuMiscSet", "Other Config Settings", {}}}},
      {"MnuView",
       "View",
       {{"MnuReportView", "Report View", {}},
        {"MnuListView", "List View", {}},
        {"MnuIconView", "Icon View", {}},
        {"MnuReFresh", "Refresh File Listing", {}},
        {"MnuColDiz", "DIZ Column", {}},
        {"MnuColNfo", "NFO Column", {}},
        {"MnuColSet", "Set Column", {}},
        {"MnuColDupe", "Dupe Column", {}}}},
      {"MnuMisc",
       "Misc Commands",
       {{"MnuNewZip", "Create New Archive", {}},
        {"MnuUnzip", "Extract Archives", {}},
        {"MnuText", "Create Filelist w/Disz", {}},
        {"MnuAddFileZip", "Add Files to Archives", {}},
        {"MnuClean", "Process Archive Files", {}},
        {"MnuComment", "Change Archive Comments", {}},
        {"MnuAddDiz", "Add Current Diz to Archives", {}},
        {"MnuCheckReleases", "Check Releases", {}},
        {"MnuAddCatalogue", "Add to Catalogue", {}},
        {"MnuImportDescriptions", "Import Descriptions", {}}}},
      {"MnuPublishWeb", "Publish as Web Page", {}},
      {"MnuTest", "Test Archives", {}},
      {"MnuDeleteFiles", "Delete Files", {}},
      {"MnuCopyFiles", "Copy Files", {}},
      {"MnuMoveFile", "Move Files", {}},
      {"MnuExit", "&Exit", {}}}},
    {"MnuZip",
     "&Zip-Cmds",
     {{"MnuNfolist", "Add to Nfo List", {}},
      {"MnuAddShit", "Add to shitlist", {}},
      {"NmuRemove", "Remove File", {}},
      {"MnuAddFile", "Add File", {}},
      {"MnuUnzipLunch", "Unzip w/Lunch", {}},
      {"MnuUnZipFiles", "Unzip Files", {}}}},
    {"MnuFav",
     "&Favorites",
     {{"MnuFavClear", "Clear Favorites", {}},
      {"MnuEditFav", "Edit Favorites", {}},
      {"MnuAdd", "Add Favorites", {}}}},
    {"MnuHelp",
     "&Help",
     {{"MnuAbout", "About Quarrow", {}}, {"MNuQuarrow", "Help  on Quarrow", {}}}},
};

// Compares a menu with the expected nodes in order and calls itself for each submenu. The traces
// of the outer calls stay in force, so a failure deep down names the whole path, such as menu bar,
// MnuFile, MnuView.
void ExpectMenu(const QList<QAction*>& actions, const QVector<MenuNode>& expected,
                const QString& where) {
    SCOPED_TRACE(where.toStdString());
    // Has to stop this level on a mismatch, because the loop indexes both lists by the same
    // number.
    ASSERT_EQ(actions.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QAction* action = actions[i];
        EXPECT_FALSE(action->isSeparator());
        EXPECT_EQ(action->objectName(), expected[i].name);
        EXPECT_EQ(action->text(), expected[i].caption);
        // A command must have no menu at all; an empty submenu would count as a failure too.
        if (expected[i].items.isEmpty()) {
            EXPECT_EQ(action->menu(), nullptr) << expected[i].name.toStdString();
        } else {
            ASSERT_NE(action->menu(), nullptr) << expected[i].name.toStdString();
            ExpectMenu(action->menu()->actions(), expected[i].items, expected[i].name);
        }
    }
}

TEST_F(MainWindowTest, StartUpPreparesTheWindowAndReportsTheFreshConfiguration) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarrow Beta 1 Build 4b"));
    EXPECT_EQ(state.VersionText, QStringLiteral("Quarrow Beta 1 Build 4b"));
    EXPECT_EQ(state.HelpFile, QStringLiteral("Quarrow.hlp"));
    // isHidden asks for the widget's own state, so the check holds even while the window itself
    // has not been shown.
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("Frame2"))->isHidden());
    EXPECT_TRUE(window->statusFrame()->isHidden());
    QProgressBar* fileBar = window->statusFrame()->fileBar();
    EXPECT_EQ(fileBar->minimum(), 0);
    EXPECT_EQ(fileBar->maximum(), 100);
    EXPECT_EQ(fileBar->value(), 0);
    // The three counts are zero because the configuration is new; start-up also leaves the four
    // files checked below on disk.
    EXPECT_EQ(statusText(), QStringLiteral("Done.. There are  0 Nfo,  0 Trash,  0 Paths"));
    for (const char* file : {"quarrow.cfg", "nfo.cfg", "shitlist.cfg", "paths.cfg"})
        EXPECT_TRUE(QFile::exists(program.filePath(QString::fromLatin1(file)))) << file;
    // No directory is scanned at start.
    EXPECT_EQ(fileModel()->rowCount(), 0);
    EXPECT_EQ(state.CmdArgCount, 0);

    // The boxes are found by object name, where case counts: TxtNfo but txtRtn.
    auto* nfo = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    auto* diz = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    EXPECT_EQ(nfo->font().pointSize(), 6);
    EXPECT_EQ(diz->font().pointSize(), 9);
    for (QPlainTextEdit* box : {nfo, diz}) {
        EXPECT_TRUE(box->font().bold());
        // QFontInfo describes the font the system actually supplied, while font() repeats only
        // what was asked for. A missing family replaced by a proportional one is caught here.
        EXPECT_TRUE(QFontInfo(box->font()).fixedPitch()) << box->font().family().toStdString();
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // The description wraps at the width of its box. The NFO keeps its lines whole, as wrapping
    // would tear its drawings apart, and so needs the horizontal bar.
    EXPECT_EQ(diz->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(nfo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(nfo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MainWindowTest, MenusCarryEveryCaptionWithoutSeparatorsAndKeepZipCmdsOffTheBar) {
    const QList<QAction*> top = window->menuBar()->actions();
    // The Zip-Cmds menu is among these actions although it is not visible, so its captions are
    // compared too.
    ExpectMenu(top, kMenus, QStringLiteral("menu bar"));
    QStringList onTheBar;
    for (QAction* action : top)
        if (action->isVisible()) onTheBar << action->text();
    EXPECT_EQ(onTheBar, (QStringList{"&File", "&Favorites", "&Help"}));
    // Hidden and disabled: neither the bar nor the menu's own action opens it. Its items are
    // reached through the pop-up of the contents table.
    EXPECT_FALSE(window->action(QStringLiteral("MnuZip"))->isEnabled());
}

TEST_F(MainWindowTest, WindowCaptionsTooltipsAndColumns) {
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("File_id.diz"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("View Zip"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Nfo"));

    DirectoryPane* pane = window->directoryPane();
    EXPECT_EQ(pane->favoritesBox()->placeholderText(), QStringLiteral("Select Quick Directory."));
    // A combo box shows its placeholder only while no entry is current, so the index has to be -1
    // for the text above to be seen.
    EXPECT_EQ(pane->favoritesBox()->currentIndex(), -1);
    EXPECT_EQ(pane->driveBox()->toolTip(), QStringLiteral("Select a Drive that has Zips"));
    EXPECT_EQ(pane->directoryList()->toolTip(), QStringLiteral("Pick a dir that has Zips"));
    // The path of a drive is kept as the item's data, and the root comes first.
    EXPECT_EQ(pane->driveBox()->itemData(0).toString(), QStringLiteral("/"));

    // Reads every column the model has, so a column too many fails the comparison just as a wrong
    // caption does.
    auto header = [](QAbstractItemModel* model) {
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
            names << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return names;
    };
    EXPECT_EQ(header(fileModel()),
              (QStringList{"FileName", "Size", "Last Accessed", "File Attributes"}));
    auto* contents = window->contentsTable();
    EXPECT_EQ(header(contents->model()),
              (QStringList{"Name", "Date", "Time", "Size", "Packed", "Ratio", "Path"}));
    EXPECT_EQ(contents->selectionMode(), QAbstractItemView::ExtendedSelection);

    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LabelSelected"))->text(),
              QStringLiteral("Selected:"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LabelTotal"))->text(),
              QStringLiteral("Total:"));

    StatusFrame* frame = window->statusFrame();
    EXPECT_EQ(frame->title(), QStringLiteral("File Status"));
    // Pairs of object name and text. The prefix of the name also decides the colour expected
    // below: names with lb hold the changing numbers, the others are fixed captions.
    const std::pair<const char*, const char*> captions[] = {
        {"Label1_1", "Total Files:"}, {"Label1_2", "Files Left:"}, {"Label4", "Good Files:"},
        {"Label2", "Bad Files:"},     {"lbGoodFiles", "0"},        {"lbBadFiles", "0"}};
    for (auto [name, text] : captions) {
        SCOPED_TRACE(name);
        auto* caption = frame->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromLatin1(text));
        // Numbers are yellow and captions white: lbGoodFiles gives true, while Label1_1 gives
        // false, since the comparison minds the case.
        const bool value = QByteArray(name).startsWith("lb");
        EXPECT_EQ(caption->palette().color(QPalette::WindowText),
                  value ? QColor(Qt::yellow) : QColor(Qt::white));
    }
    // Lightness runs from 0 to 255; below 64 the ground is dark enough for the white and yellow
    // texts.
    EXPECT_LT(frame->palette().color(QPalette::Window).lightness(), 64);
    EXPECT_EQ(frame->findChild<QGroupBox*>(QStringLiteral("Frame4"))->title(),
              QStringLiteral("Overall Status"));
    EXPECT_EQ(frame->findChild<QGroupBox*>(QStringLiteral("Frame5"))->title(),
              QStringLiteral("File Status"));
    EXPECT_EQ(frame->abortButton()->text(), QStringLiteral("Abort"));
    EXPECT_TRUE(frame->abortButton()->font().bold());
}

TEST_F(MainWindowTest, MessageBoxesShowTheirIconButtonsDefaultAndTheProgramTitle) {
    // Without the hook, messageBox opens a real QMessageBox, which is what this test has to look
    // at.
    window->messageBoxHook = nullptr;
    struct Case {
        const char* what;
        MessageBox box;
        // What the window must show as its title: the box's own one, or the program's name where
        // the box gives none.
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // The button that Enter would press. It comes from the answer the box names as its
        // default, so No in the confirmations keeps a hasty Enter harmless.
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton press;  // NoButton: Escape
        MsgAnswer answer;
    };
    const Case cases[] = {
        {"untitled notice",
         {"Favorites written.", "", MsgButtons::Ok, MsgIcon::None, MsgAnswer::Ok},
         "Quarrow",
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         QMessageBox::Ok,
         QMessageBox::Ok,
         MsgAnswer::Ok},
        {"confirmation answered Yes",
         {"Directory Not Found Do You Want to Create it?", "Create Directory", MsgButtons::YesNo,
          MsgIcon::Critical, MsgAnswer::No},
         "Create Directory",
         QMessageBox::Critical,
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No,
         QMessageBox::Yes,
         MsgAnswer::Yes},
        {"confirmation escaped",
         {"Do you wish to remove the ShortCut?", "Remove Shortcut?", MsgButtons::YesNo,
          MsgIcon::Critical, MsgAnswer::No},
         "Remove Shortcut?",
         QMessageBox::Critical,
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No,
         QMessageBox::NoButton,
         MsgAnswer::No},
        {"three-way question",
         {"Replace it?", "", MsgButtons::YesNoCancel, MsgIcon::Question, MsgAnswer::Yes},
         "Quarrow",
         QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes,
         QMessageBox::Cancel,
         MsgAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        // messageBox does not return until the box is closed, so the inspection is queued
        // beforehand and runs in the box's own event loop. The references stay good because the
        // call below is still waiting at that time.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            // Set only after the cast has succeeded, so it also tells that the modal widget was a
            // QMessageBox.
            seen = true;
            EXPECT_EQ(shown->text(), c.box.text);
            EXPECT_EQ(shown->windowTitle(), c.title);
            EXPECT_EQ(shown->icon(), c.icon);
            EXPECT_EQ(shown->standardButtons(), c.buttons);
            EXPECT_EQ(shown->defaultButton(), shown->button(c.defaultButton));
            // Escape presses no button by itself: QMessageBox takes the one with the rejecting
            // role, which is No in a Yes/No box.
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->button(c.press)->click();
        });
        EXPECT_EQ(window->messageBox(c.box), c.answer);
        // The checks on the box sit in the timer's lambda; without this line a run in which they
        // were never reached could pass.
        EXPECT_TRUE(seen);
    }
}

TEST_F(MainWindowTest, TextBoxesGiveBackTheirLinesWithCrLf) {
    // The text box keeps lines as blocks, without their line ends. Reading back has to put a CR LF
    // after each line, and the empty third block is what preserves the last one.
    window->setDescriptionText(QStringLiteral("line one\r\nline two\r\n"));
    auto* diz = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    EXPECT_EQ(diz->document()->blockCount(), 3);  // two lines and the empty one after
    EXPECT_EQ(window->descriptionText(), QStringLiteral("line one\r\nline two\r\n"));
    // A tab title takes a single ampersand as the mark of a shortcut key, so one in a file name
    // has to be doubled to be shown.
    window->setViewZipCaption(QStringLiteral("Tom & Jerry.zip"));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Tom && Jerry.zip"));
}

TEST_F(MainWindowTest, ToolbarHasItsEightButtonsWithTheirKeys) {
    const QStringList captions = {"TEST",    "PROCESS",  "UNZIP",     "COMMENTS",
                                  "ADD DIZ", "ADD FILE", "MAKE LIST", "EXIT"};
    const QStringList keys = {"test", "clean", "unzip", "comments", "diz", "add", "list", "exit"};
    const QList<QAction*> buttons = window->toolbar()->actions();
    // Stops the test on a wrong count, as the loop reads eight entries.
    ASSERT_EQ(buttons.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buttons[i]->text(), captions[i]);
        // The action's data is the key that toolbarButtonClicked understands; the caption plays no
        // part in the dispatch.
        EXPECT_EQ(buttons[i]->data().toString(), keys[i]);
        EXPECT_FALSE(buttons[i]->isSeparator());
    }
}

TEST_F(MainWindowTest, ToolbarDispatchesByKeyAndIgnoresUnknownKeys) {
    const QString emptyBatch = QStringLiteral("You Need to Select Some Files Befor Picking This!");
    struct Case {
        const char* key;
        QStringList boxes;
        QStringList openTitles;
    };
    // The first seven cases stand in the order of the toolbar, on which the second loop relies.
    // Adding files asks for the files even with an empty batch, while the other six commands only
    // complain. Keys are compared with their case, so TEST does nothing. The exit key has its own
    // test, because it ends the program.
    const Case cases[] = {
        {"test", {emptyBatch}, {}},
        {"clean", {emptyBatch}, {}},
        {"unzip", {emptyBatch}, {}},
        {"comments", {emptyBatch}, {}},
        {"diz", {emptyBatch}, {}},
        {"add", {}, {"Add files"}},
        {"list", {emptyBatch}, {}},
        {"TEST", {}, {}},
        {"", {}, {}},
        {"quit", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both records gather over the passes, so they are emptied before each command.
        boxes.clear();
        window->openTitles.clear();
        QSignalSpy ended(window.get(), &MainWindow::programEnded);
        window->toolbarButtonClicked(QString::fromLatin1(c.key));
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(window->openTitles, c.openTitles);
        EXPECT_EQ(ended.count(), 0);
        // A command refused for want of files must not leave the window marked as busy.
        EXPECT_FALSE(window->isBusy());
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(boxes.first().title, QStringLiteral("Hello?!?! U Forgot Something!"));
        }
    }
    // The buttons themselves reach the same commands.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(cases[i].key);
        boxes.clear();
        window->openTitles.clear();
        window->action(QStringLiteral("Toolbar1_%1").arg(i + 1))->trigger();
        EXPECT_EQ(boxTexts(), cases[i].boxes);
        EXPECT_EQ(window->openTitles, cases[i].openTitles);
    }
}

TEST_F(MainWindowTest, ExitSavesBeforeAboutAndThenEnds) {
    const QString paths = program.filePath(QStringLiteral("paths.cfg"));
    state.Favorites << QStringLiteral("/srv/zips/");
    QByteArray atAbout;
    // Takes the place of the fixture's hook, so it has to count the showing itself. Reading the
    // file at this moment proves the order: the favorites are already saved when the About box
    // appears.
    window->aboutModalHook = [&] {
        ++aboutShown;
        atAbout = ReadAll(paths);
    };
    window->show();
    QSignalSpy ended(window.get(), &MainWindow::programEnded);
    window->toolbarButtonClicked(QStringLiteral("exit"));
    EXPECT_EQ(aboutShown, 1);
    // The favorite added in memory stands in the file as one line closed by CR LF.
    EXPECT_EQ(atAbout, QByteArray("/srv/zips/\r\n"));
    EXPECT_EQ(ended.count(), 1);
    // Ending the program also takes the window off the screen.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ExitMenuItemDoesTheSame) {
    QSignalSpy ended(window.get(), &MainWindow::programEnded);
    // The menu item must reach the same path as the toolbar's exit key: About once, then one
    // programEnded.
    window->action(QStringLiteral("MnuExit"))->trigger();
    EXPECT_EQ(aboutShown, 1);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(MainWindowTest, ClosingThroughTheFrameEndsWithoutSavingOrAbout) {
    const QString paths = program.filePath(QStringLiteral("paths.cfg"));
    const QByteArray before = ReadAll(paths);
    // A change that exists in memory only; had closing saved it, the file would differ from the
    // bytes read before.
    state.Favorites << QStringLiteral("/srv/zips/");
    window->show();
    QSignalSpy ended(window.get(), &MainWindow::programEnded);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(aboutShown, 0);
    EXPECT_EQ(ReadAll(paths), before);
}

TEST_F(MainWindowTest, RightButtonPopsUpTheMenuOfEachPaneAndOtherButtonsDoNot) {
    window->show();
    makeArchive(QStringLiteral("a.zip"));
    goTo(dir.path());
    // The contents table lies on the second tab, which has to be in front for its viewport to take
    // the mouse.
    window->tabs()->setCurrentIndex(1);
    window->addContentsRow({"readme.txt", "08-15-97", "02:18", " 5", " 5", " 0%", ""});
    QApplication::processEvents();

    QWidget* fileViewport = window->fileTable()->reportView()->viewport();
    QWidget* contentsViewport = window->contentsTable()->viewport();
    QWidget* dirViewport = window->directoryPane()->directoryList()->viewport();
    const struct {
        const char* where;
        QWidget* widget;
        QMenu* menu;
    } cases[] = {{"file table", fileViewport, window->fileMenu()},
                 {"contents table", contentsViewport, window->zipMenu()},
                 {"directory list", dirViewport, window->favoritesMenu()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A point in viewport coordinates, so it falls below the column headers, near the top left
        // of the rows.
        const QPoint at(10, 5);
        // The menu belongs to the press, so only the press is watched. The release follows
        // separately, or the button would still count as held in the next step.
        QMenu* shown = PopupDuring([&] { QTest::mousePress(c.widget, Qt::RightButton, {}, at); });
        EXPECT_EQ(shown, c.menu);
        QTest::mouseRelease(c.widget, Qt::RightButton, {}, at);
        EXPECT_EQ(PopupDuring([&] { QTest::mouseClick(c.widget, Qt::MiddleButton, {}, at); }),
                  nullptr);
    }
    // The contents pop-up offers its items although the menu is off the bar.
    for (QAction* item : window->zipMenu()->actions()) EXPECT_TRUE(item->isEnabled());
    // A left press on the file table is a click on a row, not a menu.
    EXPECT_EQ(PopupDuring([&] {
                  QTest::mouseClick(fileViewport, Qt::LeftButton, {}, {10, 5});
              }),
              nullptr);
}

TEST_F(MainWindowTest, ViewsShareOneSelectionAndTheBatch) {
    for (const char* name : {"a.zip", "b.zip", "c.zip"}) makeArchive(QString::fromLatin1(name));
    goTo(dir.path());
    window->show();
    FileTable* table = window->fileTable();
    // Selecting through the model involves no click, so neither preview nor pop-up takes part. The
    // Rows flag widens the single cell to the whole row.
    table->selectionModel()->select(fileModel()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Brings the batch in line with the selection that was just made in code.
    window->rebuildSelection();
    const QStringList batch = state.Dolist;
    ASSERT_EQ(batch, QStringList{inDir("b.zip")});

    window->action(QStringLiteral("MnuIconView"))->trigger();
    EXPECT_EQ(table->currentView(), table->iconView());
    EXPECT_EQ(table->iconView()->viewMode(), QListView::IconMode);
    EXPECT_EQ(table->iconView()->iconSize(), QSize(32, 32));
    // The icon view draws what the model supplies for this role; a null icon would leave only the
    // names.
    EXPECT_FALSE(fileModel()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    window->action(QStringLiteral("MnuListView"))->trigger();
    EXPECT_EQ(table->currentView(), table->listView());
    EXPECT_EQ(table->listView()->viewMode(), QListView::ListMode);
    window->action(QStringLiteral("MnuReportView"))->trigger();
    EXPECT_EQ(table->currentView(), table->reportView());
    // The fourth column, the attributes, must still be there after the tour through the other
    // views.
    EXPECT_FALSE(table->reportView()->isColumnHidden(3));

    // One flag per row: only row 1, b.zip, is selected, as it was before the views changed.
    EXPECT_EQ(table->selectedFlags(), (QVector<bool>{false, true, false}));
    EXPECT_EQ(state.Dolist, batch);
    // A selection made in the list view is the same selection in the report view.
    window->setListView();
    QListView* list = table->listView();
    QApplication::processEvents();
    // With Ctrl held, the click adds row 2 to row 1 instead of replacing it, so the flags below
    // become false, true, true.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(fileModel()->index(2, 0)).center());
    window->setReportView();
    EXPECT_EQ(table->selectedFlags(), (QVector<bool>{false, true, true}));
}

TEST_F(MainWindowTest, AnArgumentIsPreviewedAtStartUp) {
    makeArchive(QStringLiteral("with space.zip"), "Quarrow demo\r\nsecond line\r\n");
    // A second window on the same state and engine, because the fixture's own has already started
    // up without arguments. What start-up records in the state can therefore be read in the usual
    // place.
    TestWindow second(state, engine.get());
    // The hook belongs to a window, so the new one needs its own copy; otherwise a message would
    // open a real box and wait for an answer.
    second.messageBoxHook = window->messageBoxHook;
    second.startUp({inDir("with space.zip")});
    EXPECT_EQ(state.CmdArgCount, 1);
    EXPECT_EQ(state.ZipName, inDir("with space.zip"));
    EXPECT_EQ(second.tabs()->tabText(1), QStringLiteral("with space.zip"));
    EXPECT_EQ(second.descriptionText(), QStringLiteral("Quarrow demo\r\nsecond line\r\n"));
    QStringList names;
    for (const ContentsRow& row : second.contentsRows()) names << row.name;
    // The archive made by the fixture holds a readme.txt next to the description given above.
    EXPECT_EQ(names, (QStringList{"file_id.diz", "readme.txt"}));
    // The table shows the archive's directory, its row the current one.
    EXPECT_EQ(second.currentDir(), dir.path() + QLatin1Char('/'));
    // The argument brings in its whole directory; here the archive is the only one there, hence a
    // single row, numbered 0.
    EXPECT_EQ(second.fileTable()->model()->rowCount(), 1);
    EXPECT_EQ(second.fileTable()->currentRow(), 0);
}

TEST_F(MainWindowTest, AtMostTenArgumentsAreKept) {
    QStringList arguments;
    // Twelve names, missing1.zip to missing12.zip, two more than are kept; none of the files
    // exists.
    for (int i = 1; i <= 12; ++i) arguments << dir.filePath(QStringLiteral("missing%1.zip").arg(i));
    TestWindow second(state, engine.get());
    second.messageBoxHook = window->messageBoxHook;
    second.startUp(arguments);
    EXPECT_EQ(state.CmdArgCount, 10);
    // CmdArgs counts from one and the argument list from zero, so both sides mean missing10.zip,
    // the last one kept.
    EXPECT_EQ(state.CmdArgs[10], arguments[9]);
    // A missing archive previews as nothing; start-up goes on.
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Quarrow Beta 1 Build 4b"));
    // The preview of an archive that is not there must leave the contents table without rows.
    EXPECT_TRUE(second.contentsRows().isEmpty());
}

}  // namespace
}  // namespace quarrow::test
