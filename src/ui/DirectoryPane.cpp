/*
 * Keeps the favourites box, the drive box and the directory tree on one current directory, held in
 * path_. A row activated in the tree and a drive picked both lead to setPath, the only place that
 * changes path_: it remembers the directory for its volume, moves the drive box, rebuilds the tree
 * and then emits pathChanged. A favourite chosen or a right-button press moves nothing here; both
 * go out as signals for the owner to act on.
 */
#include "ui/DirectoryPane.h"

#include "ui/DirectoryNavigation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarrow {

namespace {

constexpr int kPathRole = Qt::UserRole;

// Puts a path in the form path_ has, so that plain string comparison works: "/usr/../tmp/" becomes
// "/tmp". Symbolic links are not resolved, and an empty string gives the working directory.
QString cleanDir(const QString& dir) {
    return QDir::cleanPath(QDir(dir).absolutePath());
}

// On a directory the execute permission is the right to enter it; with read permission alone the
// names could be listed but nothing below them opened.
bool readableDir(const QString& dir) {
    const QFileInfo info(dir);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

}  // namespace

QString DriveOf(const QString& path) {
    const QStorageInfo storage(path);
    const QString root = storage.isValid() ? storage.rootPath() : QString();
    return root.isEmpty() ? QStringLiteral("/") : root;
}

DirectoryPane::DirectoryPane(QWidget* parent)
    : QWidget(parent),
      favorites_(new QComboBox(this)),
      drives_(new QComboBox(this)),
      dirs_(new QTreeWidget(this)) {
    favorites_->setObjectName(QStringLiteral("Combo1"));
    favorites_->setPlaceholderText(QStringLiteral("Select Quick Directory."));
    favorites_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    favorites_->setMinimumContentsLength(18);
    drives_->setObjectName(QStringLiteral("Drv1"));
    drives_->setToolTip(QStringLiteral("Select a Drive that has Zips"));
    drives_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drives_->setMinimumContentsLength(18);
    dirs_->setObjectName(QStringLiteral("Dir1"));
    dirs_->setToolTip(QStringLiteral("Pick a dir that has Zips"));
    dirs_->setHeaderHidden(true);
    dirs_->setRootIsDecorated(false);
    dirs_->setItemsExpandable(false);
    dirs_->setIndentation(12);
    dirs_->setUniformRowHeights(true);
    dirs_->setContextMenuPolicy(Qt::PreventContextMenu);
    dirs_->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    dirs_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(favorites_);
    layout->addWidget(drives_);
    layout->addWidget(dirs_, 1);

    fillDrives();
    connect(favorites_, &QComboBox::activated, this, &DirectoryPane::favoriteChosen);
    // activated is emitted for a user's choice only, so setCurrentIndex in showDrive does not lead
    // back into chooseDrive.
    connect(drives_, &QComboBox::activated, this,
            [this](int index) { chooseDrive(drives_->itemData(index).toString()); });
    connect(dirs_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        // Copied out before setPath runs, because rebuilding the tree deletes item.
        const QString chosen = item->data(0, kPathRole).toString();
        // Choosing the directory already shown reads it again, as a user expects.
        if (cleanDir(chosen) == path_)
            emit sameDirectoryChosen();
        else
            setPath(chosen);
    });
}

void DirectoryPane::fillDrives() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && QFileInfo(volume.rootPath()).isDir()) roots << volume.rootPath();
    roots.removeDuplicates();
    // Taken out before the sort and put back in front, so "/" is there once and first, even when
    // the system does not report it.
    roots.removeAll(QStringLiteral("/"));
    roots.sort(Qt::CaseInsensitive);
    roots.prepend(QStringLiteral("/"));
    drives_->clear();
    for (const QString& root : roots) drives_->addItem(root, root);
}

void DirectoryPane::showDrive(const QString& root) {
    int index = drives_->findData(root);
    // A volume mounted after fillDrives ran has no entry yet; it is added at the end, outside the
    // sorted order.
    if (index < 0) {
        drives_->addItem(root, root);
        index = drives_->count() - 1;
    }
    drives_->setCurrentIndex(index);
}

void DirectoryPane::setPath(const QString& dir) {
    const QString target = cleanDir(dir);
    if (!readableDir(target) || target == path_) return;
    path_ = target;
    const QString drive = DriveOf(path_);
    lastDirOnDrive_.insert(drive, path_);
    showDrive(drive);
    fillDirectories();
    // Last, so that a slot reading path() or the lists already finds the new directory.
    emit pathChanged(path_);
}

bool DirectoryPane::chooseDrive(const QString& root) {
    QString target = lastDirOnDrive_.value(root, root);
    // The remembered directory may have been deleted or closed to the user since; the volume's
    // root then stands in for it.
    if (!readableDir(target)) target = root;
    if (root.isEmpty() || !readableDir(target)) {
        // The box already shows the user's pick, so it goes back to the volume of the directory
        // still shown, or of the root directory while path_ is empty.
        showDrive(DriveOf(path_.isEmpty() ? QDir::rootPath() : path_));
        return false;
    }
    // setPath would return early for an unchanged directory and leave the drive box alone, so the
    // box is set here. This counts as success although nothing moves.
    if (target == path_) {
        showDrive(DriveOf(path_));
        return true;
    }
    setPath(target);
    return true;
}

void DirectoryPane::fillDirectories() {
    dirs_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain from the root down to the current directory.
    QStringList chain;
    // Walks upwards and prepends, so "/usr/lib" gives "/", "/usr", "/usr/lib". The first prepend
    // comes before the stop test, so the chain is never empty.
    for (QDir walk(path_);;) {
        chain.prepend(walk.absolutePath());
        if (walk.isRoot() || !walk.cdUp()) break;
    }
    QTreeWidgetItem* parent = nullptr;
    for (const QString& dir : chain) {
        // The file name of "/" is empty, so the root row shows its path instead.
        const QString name = QDir(dir).isRoot() ? dir : QFileInfo(dir).fileName();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(dirs_);
        item->setText(0, name);
        item->setIcon(0, open);
        item->setData(0, kPathRole, dir);
        item->setToolTip(0, dir);
        // Each row holds the next one, so after the loop parent is the current directory's row and
        // the sub-directories are added under it.
        parent = item;
    }
    const QFileInfoList children =
        QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& child : children) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, child.fileName());
        item->setIcon(0, closed);
        item->setData(0, kPathRole, child.absoluteFilePath());
    }
    // The rows cannot be opened by the user (setItemsExpandable is off), so they must be opened
    // here.
    dirs_->expandAll();
    if (parent) {
        QFont bold = parent->font(0);
        bold.setBold(true);
        parent->setFont(0, bold);
        dirs_->setCurrentItem(parent);
        dirs_->scrollToItem(parent);
    }
}

void DirectoryPane::setFavorites(const QStringList& favorites) {
    FillFavorites(favorites_, favorites);
}

void DirectoryPane::removeFavoriteAt(int index) {
    DropFavorite(favorites_, index);
}

bool DirectoryPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dirs_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            emit directoryRightPressed(mouse->globalPosition().toPoint());
            // Swallows the press, so the tree does not make the row under the pointer current.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarrow
