/*
 * Lets the user pick one directory in a modal dialog and hands it back as an optional path. The
 * tree holds the directory shown; the path field, the drive list and the favourites box are ways
 * to move it, and its dirChanged signal brings the path field and drive list into line. Only the
 * confirm button stores the tree's directory in result_, so every other way out leaves it empty.
 * The favourites menu works on the shared state_, and the box is refilled from there after each of
 * its actions.
 */
#include "ui/DirectoryPicker.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

#include "core/Favorites.h"
#include "ui/DialogParent.h"
#include "ui/DirectoryNavigation.h"
#include "ui/DirectoryTree.h"
#include "ui/DriveList.h"
#include "ui/SetupDialog.h"

namespace quarrow {

DirectoryPicker::DirectoryPicker(AppState& state, StatusUi& ui, const QString& title,
                                 const QString& confirmCaption, const QString& startDir,
                                 QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
    setObjectName(QStringLiteral("FrmDir"));
    // The work-path search sets no title of its own.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Select Directory") : title);

    auto* menuBar = new QMenuBar(this);
    favMenu_ = menuBar->addMenu(QStringLiteral("Favorites"));
    favMenu_->setObjectName(QStringLiteral("MnuFav"));
    QAction* clear = favMenu_->addAction(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("MnuFavClear"));
    QAction* edit = favMenu_->addAction(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("MnuEditFav"));
    QAction* add = favMenu_->addAction(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("MnuAddFav"));
    connect(clear, &QAction::triggered, this, [this] {
        ClearFavorites(state_, ui_);
        fillFavorites();
    });
    connect(edit, &QAction::triggered, this, [this] { editFavorites(); });
    connect(add, &QAction::triggered, this, [this] {
        AddFavorite(state_, ui_, currentDir());
        // Must come before the refill: an entry dropped from this box earlier would otherwise stay
        // hidden although it was just added again. The test guards last(), which needs a list that
        // is not empty.
        if (!state_.Favorites.isEmpty()) KeepAddedFavorite(favorites_, state_.Favorites.last());
        fillFavorites();
    });

    drives_ = new DriveList(this);
    drives_->setObjectName(QStringLiteral("Drive1"));
    favorites_ = NewFavoritesBox(this);
    dirs_ = new DirectoryTree(this);
    dirs_->setObjectName(QStringLiteral("FileDir1"));
    dirs_->setMinimumSize(320, 300);
    // The right button pops the menu up over the directory the list shows, as in the main
    // window: the press does not reach the list, so the row under it does not become current
    // and "Add" or the confirm button still take the directory shown.
    dirs_->setContextMenuPolicy(Qt::PreventContextMenu);
    dirs_->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    dirs_->viewport()->installEventFilter(this);
    // Uses path_, which is created further down, so the tree must not be moved before that; the
    // first move is at the end of the constructor.
    connect(dirs_, &DirectoryTree::dirChanged, this, [this](const QString& dir) {
        drives_->showDriveOf(dir);
        path_->setText(dir);
    });

    // A path typed or pasted, with the directories there offered as it is typed.
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("TxtPath"));
    path_->setPlaceholderText(QStringLiteral("Type or paste a directory"));
    path_->setClearButtonEnabled(true);
    auto* dirModel = new QFileSystemModel(this);
    // The completer has a model of its own because it also offers hidden directories, which the
    // tree leaves out.
    dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    dirModel->setRootPath(QString());
    auto* completer = new QCompleter(dirModel, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    path_->setCompleter(completer);
    connect(path_, &QLineEdit::returnPressed, this, [this] { goToTypedPath(); });
    newFolder_ = new QPushButton(QStringLiteral("New Folder"), this);
    newFolder_->setObjectName(QStringLiteral("CmdNewFolder"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from the confirm button.
    newFolder_->setAutoDefault(false);
    connect(newFolder_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("New Folder"),
                                                   QStringLiteral("Name of the new folder in ") +
                                                       currentDir() + QLatin1Char(':'),
                                                   QLineEdit::Normal, QString(), &ok);
        // ok is false when the prompt was cancelled; an empty name that was accepted is turned
        // down by makeFolder with a status.
        if (ok) makeFolder(name);
    });

    confirm_ =
        new QPushButton(confirmCaption.isEmpty() ? QStringLiteral("OK") : confirmCaption, this);
    confirm_->setObjectName(QStringLiteral("Command1"));
    confirm_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("CANCLE"), this);
    cancel_->setObjectName(QStringLiteral("Command2"));
    cancel_->setAutoDefault(false);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Stored before accept() ends exec(), since choose reads it right after.
        result_ = currentDir();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    ConnectNavigation(this, drives_, favorites_, dirs_, true, ui_);

    auto* grid = new QGridLayout(this);
    // A QDialog has no menu bar area of its own, so the layout reserves the space above the grid.
    grid->setMenuBar(menuBar);
    grid->addWidget(drives_, 0, 0);
    grid->addWidget(favorites_, 0, 1);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(newFolder_);
    // pathRow was made without a parent; the grid takes ownership of it here.
    grid->addLayout(pathRow, 1, 0, 1, 2);
    grid->addWidget(dirs_, 2, 0, 1, 2);
    grid->addWidget(confirm_, 3, 0, 1, 2);
    grid->addWidget(cancel_, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    fillFavorites();
    const QFileInfo start(startDir);
    // Comes after the wiring, so this first move already fills the path field and the drive list.
    // A missing startDir gives way to HomeDir, and if the tree refuses that too, currentDir() is
    // still empty and the next line falls back to "/".
    setCurrentDir(!startDir.isEmpty() && start.isDir() ? startDir : state_.HomeDir);
    if (currentDir().isEmpty()) setCurrentDir(QStringLiteral("/"));
}

std::optional<QString> DirectoryPicker::choose(AppState& state, StatusUi& ui, const QString& title,
                                               const QString& confirmCaption,
                                               const QString& startDir, QWidget* parent) {
    DirectoryPicker picker(state, ui, title, confirmCaption, startDir, DialogParent(parent));
    picker.exec();
    // This is the picker's own result(), the optional path, which hides the integer result() of
    // QDialog. The return value of exec() is not needed, because an empty optional already means
    // nothing was confirmed.
    return picker.result();
}

QString DirectoryPicker::currentDir() const {
    return dirs_->currentDir();
}

// The tree emits dirChanged only when its directory changes, so the drive list and path field are
// also set here. That matters when the move is refused or leads to the same place: with "/usr"
// shown and "/usr/../usr" typed, the field goes back to "/usr".
void DirectoryPicker::setCurrentDir(const QString& dir) {
    if (dirs_->setCurrentDir(dir)) drives_->showDriveOf(currentDir());
    path_->setText(currentDir());
}

bool DirectoryPicker::goToTypedPath() {
    QString typed = path_->text().trimmed();
    if (typed.startsWith(QLatin1String("~/")) || typed == QLatin1String("~"))
        typed = QDir::homePath() + typed.mid(1);
    // A relative entry counts from the directory shown: "lib" typed in "/usr" means "/usr/lib". An
    // absolute one is taken as it is.
    const QFileInfo info(QDir(currentDir()).absoluteFilePath(typed));
    // Empty text needs its own test, since it would resolve to the directory shown and pass as
    // valid. On failure the typed text stays in the field and the tree does not move.
    if (typed.isEmpty() || !info.isDir()) {
        ui_.SetStatus(QStringLiteral("No directory ") + typed);
        return false;
    }
    setCurrentDir(info.absoluteFilePath());
    return true;
}

bool DirectoryPicker::makeFolder(const QString& name) {
    const QString clean = name.trimmed();
    // One folder in the directory shown: no path, nothing above it.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..") ||
        clean.contains(QLatin1Char('/'))) {
        ui_.SetStatus(QStringLiteral("Not a folder name: ") + name);
        return false;
    }
    const QString path = QDir(currentDir()).filePath(clean);
    if (QFileInfo::exists(path)) {
        ui_.SetStatus(clean + QStringLiteral(" is there already"));
        // A folder that exists already is not a failure: the status mentions it and the picker
        // goes into it. Anything else of that name ends here with false.
        if (!QFileInfo(path).isDir()) return false;
    } else if (!QDir(currentDir()).mkdir(clean)) {
        ui_.SetStatus(QStringLiteral("Could not make the folder ") + path);
        return false;
    }
    setCurrentDir(path);
    return true;
}

void DirectoryPicker::fillFavorites() {
    // Reads the shared list, so a menu action has to change state_.Favorites before it calls this.
    FillFavorites(favorites_, state_.Favorites);
    // The setup window beneath (the Work Path search) shows the same list.
    if (SetupDialog* open = SetupDialog::current()) open->showLists();
}

bool DirectoryPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dirs_->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                         event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // Qt reports the second press of a fast pair as a double click instead of a press.
            // Both are swallowed to keep the tree's current row, but only the plain press opens
            // the menu.
            if (event->type() == QEvent::MouseButtonPress)
                favMenu_->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DirectoryPicker::editFavorites() {
    // The order of the cases matters: a setup window that is already open wins even when a hook is
    // set.
    if (SetupDialog* open = SetupDialog::current()) {
        // Opened from the setup window's own search: no second setup window, that one
        // turns to its favourites.
        open->setTab(SetupDialog::FavoritesTab);
    } else if (editFavoritesHook) {
        editFavoritesHook(this);
    } else if (auto* whole = dynamic_cast<Ui*>(&ui_)) {
        SetupDialog::open(state_, *whole, SetupDialog::FavoritesTab, this);
    }
    fillFavorites();
}

}  // namespace quarrow
