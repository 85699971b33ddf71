// The menu bar, the toolbar and the pop-up menus, built from one table of names and
// captions; every item is connected by its name.

#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <vector>

#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"

namespace quarrow {

namespace {

// Builds the menu bar, the toolbar and the shortcuts from static tables, and runs the commands
// behind them. Each action is registered in actions_ under its name; a click passes the name or
// toolbar key to runCommand or toolbarButtonClicked, which look up the handler in a map. Both drop
// the click while a batch or an engine command runs, and put it off until the end of a click
// preview. buildMenus has to run before buildToolbar, whose tips show the shortcuts of the menu
// items.
struct MenuSpec {
    const char* name;
    const char* caption;
    // Empty for a command; a filled list makes the entry a submenu, to any depth.
    std::vector<MenuSpec> items;
};

// Built once, on the first call. The names are keys for actions_, menuCommands_ and kShortcuts, so
// odd spellings such as NmuRemove and MNuQuarrow have to match in all of them.
const std::vector<MenuSpec>& menuBarSpec() {
    static const std::vector<MenuSpec> spec = {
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
    return spec;
}

struct ToolbarSpec {
    const char* caption;
    // Looked up in toolbarCommands_ and also stored as the action's data.
    const char* key;
    const char* menuItem;  // the menu item of the same operation, which holds the shortcut
    const char* tip;
};

// The order here is the order on screen and gives the numbers in the object names: TEST becomes
// Toolbar1_1 and EXIT Toolbar1_8.
constexpr ToolbarSpec kToolbar[] = {
    {"TEST", "test", "MnuTest", "Test the highlighted archives"},
    {"PROCESS", "clean", "MnuClean",
     "Test the highlighted archives, remove the shitlist entries, set your comment and add "
     "your NFO"},
    {"UNZIP", "unzip", "MnuUnzip", "Extract the highlighted archives"},
    {"COMMENTS", "comments", "MnuComment", "Change the comments of the highlighted archives"},
    {"ADD DIZ", "diz", "MnuAddDiz",
     "Add the description shown on the File_id.diz page to the highlighted archives"},
    {"ADD FILE", "add", "MnuAddFileZip", "Add files to the highlighted archives"},
    {"MAKE LIST", "list", "MnuText",
     "Write a text listing of the highlighted archives with their descriptions"},
    {"EXIT", "exit", "MnuExit", "Save the settings and quit"},
};

// Standard keys where the desktop has one; the rest follow what the captions say.
struct ShortcutSpec {
    const char* item;
    // UnknownKey stands for no standard key; it has no bindings, so the text in keys is used.
    QKeySequence::StandardKey standard;
    const char* keys;  // when no standard key fits
};

// A standard key wins where the platform binds it, and the text is only the fallback. With nullptr
// as text, such as for MnuSelect, the item has no shortcut on a platform without that binding.
const ShortcutSpec kShortcuts[] = {
    {"MnuSelect", QKeySequence::SelectAll, nullptr},
    {"MnuDeselect", QKeySequence::Deselect, "Ctrl+Shift+A"},
    {"MnuReFresh", QKeySequence::Refresh, "F5"},
    {"MnuExit", QKeySequence::Quit, "Ctrl+Q"},
    {"MNuQuarrow", QKeySequence::HelpContents, "F1"},
    {"MnuNewZip", QKeySequence::New, nullptr},
    {"MnuMiscSet", QKeySequence::Preferences, nullptr},
    {"MnuTest", QKeySequence::UnknownKey, "Ctrl+T"},
    {"MnuClean", QKeySequence::UnknownKey, "Ctrl+P"},
    {"MnuUnzip", QKeySequence::UnknownKey, "Ctrl+E"},
    {"MnuComment", QKeySequence::UnknownKey, "Ctrl+M"},
    {"MnuAddDiz", QKeySequence::UnknownKey, "Ctrl+D"},
    {"MnuAddFileZip", QKeySequence::UnknownKey, "Ctrl+Shift+F"},
    {"MnuText", QKeySequence::UnknownKey, "Ctrl+L"},
    {"MnuCopyFiles", QKeySequence::UnknownKey, "Ctrl+Shift+C"},
    {"MnuMoveFile", QKeySequence::UnknownKey, "Ctrl+Shift+M"},
    {"MnuReportView", QKeySequence::UnknownKey, "Ctrl+1"},
    {"MnuListView", QKeySequence::UnknownKey, "Ctrl+2"},
    {"MnuIconView", QKeySequence::UnknownKey, "Ctrl+3"},
    {"MnuAdd", QKeySequence::UnknownKey, "Ctrl+B"},
};

}  // namespace

// Walks the menu table, creating and registering the actions, then keeps pointers to the menus
// used elsewhere, and sets the shortcuts last, as they are looked up by name in actions_.
void MainWindow::buildMenus() {
    // A std::function, because the lambda calls itself for submenus and needs a name and type for
    // that.
    std::function<void(QMenu*, const MenuSpec&)> addItems = [&](QMenu* menu, const MenuSpec& spec) {
        for (const MenuSpec& item : spec.items) {
            const QString name = QString::fromLatin1(item.name);
            if (item.items.empty()) {
                QAction* action = menu->addAction(QString::fromLatin1(item.caption));
                action->setObjectName(name);
                actions_.insert(name, action);
                // The name is captured by value: the loop's string is gone by the time the item is
                // clicked.
                connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
            } else {
                QMenu* sub = menu->addMenu(QString::fromLatin1(item.caption));
                sub->setObjectName(name);
                sub->menuAction()->setObjectName(name);
                // A submenu is registered through its menuAction, the entry that stands for it in
                // the parent menu. It is not connected to runCommand, as opening it is no command.
                actions_.insert(name, sub->menuAction());
                addItems(sub, item);
            }
        }
    };
    for (const MenuSpec& top : menuBarSpec()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(top.caption));
        const QString name = QString::fromLatin1(top.name);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        actions_.insert(name, menu->menuAction());
        addItems(menu, top);
    }
    fileMenu_ = menuBar()->findChild<QMenu*>(QStringLiteral("MnuFile"));
    // findChild searches all levels, which is needed here: MnuView is a submenu of MnuFile. The
    // menu and its menuAction share a name, and the type QMenu picks the menu.
    viewMenu_ = menuBar()->findChild<QMenu*>(QStringLiteral("MnuView"));
    zipMenu_ = menuBar()->findChild<QMenu*>(QStringLiteral("MnuZip"));
    favMenu_ = menuBar()->findChild<QMenu*>(QStringLiteral("MnuFav"));
    helpMenu_ = menuBar()->findChild<QMenu*>(QStringLiteral("MnuHelp"));

    for (const ShortcutSpec& spec : kShortcuts) {
        QAction* item = actions_.value(QString::fromLatin1(spec.item));
        if (!item) continue;
        QList<QKeySequence> keys = QKeySequence::keyBindings(spec.standard);
        // For example, MnuTest has UnknownKey, so keys is empty and becomes Ctrl+T. MnuReFresh
        // gets F5 only if the platform binds nothing to Refresh.
        if (keys.isEmpty() && spec.keys) keys << QKeySequence(QString::fromLatin1(spec.keys));
        item->setShortcuts(keys);
        // The menus live in the menu bar; their keys work wherever the window has the focus.
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
    }
    // The file table takes Delete itself (on release); the menu only shows the key.
    QAction* deleteItem = actions_.value(QStringLiteral("MnuDeleteFiles"));
    deleteItem->setShortcut(QKeySequence(QKeySequence::Delete));
    deleteItem->setShortcutContext(Qt::WidgetShortcut);

    // Escape stops a running batch, as "Abort" does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // Calls abortBatch directly; runCommand would drop it, since it returns while busy_ is set.
    connect(escape, &QShortcut::activated, this, [this] { abortBatch(); });
}

// Creates one text button for each row of kToolbar. The buttons get no shortcut of their own: the
// same key on two actions would be ambiguous, and Qt would then trigger neither.
void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Keeps the main window's own context menu, which can hide toolbars, from opening over the
    // buttons.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    QFont bold = toolbar_->font();
    bold.setBold(true);
    int position = 1;
    for (const ToolbarSpec& button : kToolbar) {
        QAction* action = toolbar_->addAction(QString::fromLatin1(button.caption));
        const QString key = QString::fromLatin1(button.key);
        const QString name = QStringLiteral("Toolbar1_%1").arg(position++);
        action->setObjectName(name);
        action->setData(key);
        action->setFont(bold);
        // The shortcut belongs to the menu item; the tip shows it.
        const QAction* item = actions_.value(QString::fromLatin1(button.menuItem));
        const QString keys =
            item ? item->shortcut().toString(QKeySequence::NativeText) : QString();
        // For TEST the tip ends in the native text of Ctrl+T in brackets; without a shortcut the
        // brackets are left out too.
        action->setToolTip(QString::fromLatin1(button.tip) +
                           (keys.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(keys)));
        actions_.insert(name, action);
        connect(action, &QAction::triggered, this, [this, key] { toolbarButtonClicked(key); });
    }
}

// Runs the handler of a toolbar key, or puts it off during a click preview.
void MainWindow::toolbarButtonClicked(const QString& key) {
    // Keys reach the commands also while a batch lets events run: only "Abort" acts then.
    if (busy_ || inEngineCommand_) return;
    if (inClickPreview_) {
        // There is one slot, shared with runCommand: a later click during the same preview
        // replaces the earlier one. The stored call enters this method again, so the busy tests
        // are repeated when it runs.
        afterPreview_ = [this, key] { toolbarButtonClicked(key); };
        return;
    }
    const auto command = toolbarCommands_.constFind(key);
    // Both a key without an entry and an entry holding an empty function are ignored; calling an
    // empty std::function would throw.
    if (command != toolbarCommands_.constEnd() && *command) (*command)();
}

// The menu's counterpart of toolbarButtonClicked, keyed by the action's object name. Shortcuts
// come this way too, as they trigger the same actions.
void MainWindow::runCommand(const QString& actionName) {
    if (busy_ || inEngineCommand_) return;
    // A preview lets events run and uses the window's engine: the command waits for its end.
    if (inClickPreview_) {
        afterPreview_ = [this, actionName] { runCommand(actionName); };
        return;
    }
    const auto command = menuCommands_.constFind(actionName);
    if (command != menuCommands_.constEnd() && *command) (*command)();
}

// Unlike a command, a pop-up asked for at a bad moment is dropped, not put off. exec returns only
// when the menu has closed and lets events run until then.
void MainWindow::popUp(QMenu* menu, const QPoint& globalPos) {
    if (busy_ || inEngineCommand_ || inClickPreview_ || !menu) return;
    menu->exec(globalPos);
}

}  // namespace quarrow
