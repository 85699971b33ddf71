// The release checks in the main window: "Check Releases" and "Add to Catalogue" over the
// highlighted archives, and the way back from a finding to its archive.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>

#include "batch/DoCheckReleases.h"
#include "batch/Session.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"

namespace quarrow {

void MainWindow::connectCheckCommands() {
    menuCommands_.insert(QStringLiteral("MnuCheckReleases"), [this] {
        if (session_) DoCheckReleases(*session_);
    });
    menuCommands_.insert(QStringLiteral("MnuAddCatalogue"), [this] {
        if (session_) DoAddToCatalogue(*session_);
    });
    if (QAction* check = action(QStringLiteral("MnuCheckReleases"))) {
        check->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        check->setShortcutContext(Qt::WindowShortcut);
        addAction(check);
    }
}

void MainWindow::selectArchive(const QString& path) {
    const QFileInfo info(path);
    // A finding of another directory (an SFV file's, say) moves the browser there first.
    if (QFileInfo(currentDir()).absoluteFilePath() != info.absolutePath()) {
        if (!info.dir().exists()) return;
        dirPane_->setPath(info.absolutePath());
    }
    FileTableModel* model = fileTable_->model();
    const QVector<FileRow>& rows = model->rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].name != info.fileName()) continue;
        const QModelIndex index = model->index(row, 0);
        fileTable_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        fileTable_->scrollToRow(row);
        rebuildSelection();
        activateWindow();
        return;
    }
    SetStatus(info.fileName() + QStringLiteral(" is not in the file list."));
}

}  // namespace quarrow
