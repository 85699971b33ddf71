#include "ui/DirectoryTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTimer>

namespace quarrow {

namespace {

QString WithSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}  // namespace

DirectoryTree::DirectoryTree(QWidget* parent) : QTreeView(parent) {
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setRootIndex(model_->index(QStringLiteral("/")).parent());
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                following_ = false;
                nodeChosen(index);
            });
    // The user scrolled: stop bringing the directory shown back into view.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { following_ = false; });
    // Directories are read in the background: once the ones on the way down are read, open
    // them and bring the directory shown into view.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (!following_ || !(current_ + QLatin1Char('/')).startsWith(WithSlash(loaded))) return;
        // The rows of the directory just read are inserted after this signal.
        showCurrentSoon();
    });
    // Rows read later are appended and sorted afterwards, which moves the directory shown
    // up or down: follow it until the user takes over.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { showCurrentSoon(); });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { showCurrentSoon(); });
}

void DirectoryTree::showCurrentSoon() {
    if (!following_ || showPending_) return;
    showPending_ = true;
    // After the pending sort and layout, and once the viewport has its size.
    QTimer::singleShot(0, this, [this] {
        showPending_ = false;
        showCurrent();
    });
}

void DirectoryTree::showCurrent() {
    if (!following_ || current_.isEmpty()) return;
    const QModelIndex index = model_->index(current_);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void DirectoryTree::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    showCurrentSoon();
}

// A click (an expand arrow included) or a key is the user taking over: opening another
// directory must not pull the view back.
void DirectoryTree::mousePressEvent(QMouseEvent* event) {
    following_ = false;
    QTreeView::mousePressEvent(event);
}

void DirectoryTree::keyPressEvent(QKeyEvent* event) {
    following_ = false;
    QTreeView::keyPressEvent(event);
}

void DirectoryTree::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // The dialog's first layout and the window manager size the viewport after opening.
    showCurrentSoon();
}

bool DirectoryTree::setCurrentDir(const QString& dir) {
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir()) return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
    expand(index);
    if (currentIndex() != index) {
        setCurrentIndex(index);  // reaches nodeChosen
    } else if (current_ != path) {
        nodeChosen(index);
    }
    following_ = true;
    showCurrent();
    return true;
}

void DirectoryTree::nodeChosen(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString path = model_->filePath(index);
    if (path.isEmpty() || path == current_) return;
    current_ = path;
    emit dirChanged(current_);
}

}  // namespace quarrow
