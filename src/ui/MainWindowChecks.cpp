// The release checks in the main window: "Check Releases" and "Add to Catalogue" over the
// highlighted archives, the way back from a finding to its archive, and the file table's
// optional columns of what the last check found, and the description box's ruler and its
// "Wrap to limit" and "Trim".

#include <QAction>
#include <QFontMetrics>
#include <QTableView>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "batch/DoCheckReleases.h"
#include "ui/DialogParent.h"
#include "ui/KeepOneDialog.h"
#include "batch/DoFileOp.h"
#include "batch/Session.h"
#include "core/CheckSettings.h"
#include "core/DescriptionRules.h"
#include "core/ReleaseMarksFile.h"
#include "ui/DescriptionRuler.h"
#include "ui/ReleaseTextBox.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"

namespace quarrow {

void MainWindow::connectCheckCommands() {
    menuCommands_.insert(QStringLiteral("MnuCheckReleases"), [this] {
        if (!session_) return;
        DoCheckReleases(*session_, [this](const QString& summary) {
            releaseMarksChanged();
            // The last word: the batch's own count takes in the archives compared with.
            if (!summary.isEmpty())
                connect(this, &MainWindow::batchFinished, this, [this, summary] { SetStatus(summary); },
                        Qt::SingleShotConnection);
        });
    });
    menuCommands_.insert(QStringLiteral("MnuAddCatalogue"), [this] {
        if (!session_) return;
        runBatchCommand(QStringLiteral("catalogue"), [this] {
            DoAddToCatalogue(*session_, [this](const QString& summary) {
                // The last word: how many were added, not how many were read.
                if (!summary.isEmpty())
                    connect(this, &MainWindow::batchFinished, this, [this, summary] { SetStatus(summary); },
                            Qt::SingleShotConnection);
            });
        });
    });
    if (QAction* check = action(QStringLiteral("MnuCheckReleases"))) {
        check->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        check->setShortcutContext(Qt::WindowShortcut);
        addAction(check);
    }

    // File > View switches each column; the choice is kept in quarrow.ini.
    FileTableModel* model = fileTable_->model();
    const QStringList shown = LoadCheckSettings(state_).columns;
    static const char* const kColumnItems[] = {"MnuColDiz", "MnuColNfo", "MnuColSet", "MnuColDupe"};
    for (int i = 0; i < ReleaseColumnNames().size(); ++i) {
        QAction* item = action(QString::fromLatin1(kColumnItems[i]));
        if (!item) continue;
        item->setCheckable(true);
        item->setChecked(shown.contains(ReleaseColumnNames()[i]));
        menuCommands_.insert(item->objectName(), [this] {
            QStringList columns;
            for (int c = 0; c < ReleaseColumnNames().size(); ++c) {
                const QAction* column = action(QString::fromLatin1(kColumnItems[c]));
                if (column && column->isChecked()) columns << ReleaseColumnNames()[c];
            }
            fileTable_->model()->setReleaseColumns(columns);
            fitReleaseColumns();
            SaveCheckColumns(state_, columns);
        });
    }
    // The description box: a ruler at the column limit, the two commands in its menu.
    dizRuler_ = new DescriptionRuler(txtRtn_, LoadCheckSettings(state_).limits.diz.columns);
    dizBox_->extendMenu = [this](QMenu* menu) {
        const int columns = dizRuler_->columns();
        QAction* wrap = menu->addAction(QStringLiteral("Wrap to limit"));
        wrap->setObjectName(QStringLiteral("MnuDizWrap"));
        wrap->setToolTip(QStringLiteral("Break the lines wider than %1 columns").arg(columns));
        QAction* trim = menu->addAction(QStringLiteral("Trim"));
        trim->setObjectName(QStringLiteral("MnuDizTrim"));
        // Not under the ANSI screen, whose text is not the box's to change.
        for (QAction* item : {wrap, trim}) item->setEnabled(!txtRtn_->isReadOnly());
        connect(wrap, &QAction::triggered, this, [this, columns] {
            changeDescription([columns](const QString& t) { return WrapDescription(t, columns); });
        });
        connect(trim, &QAction::triggered, this, [this] { changeDescription(&TrimDescription); });
    };

    // What earlier sessions found, for the archives still as they were checked.
    if (state_.releaseMarks.isEmpty()) state_.releaseMarks = LoadReleaseMarks(state_);
    model->setReleaseColumns(shown);
    fitReleaseColumns();
    model->setReleaseMarks(&state_.releaseMarks, dirPane_->path());
    connect(dirPane_, &DirectoryPane::pathChanged, this,
            [this](const QString& dir) { fileTable_->model()->setReleaseMarks(&state_.releaseMarks, dir); });
}

void MainWindow::fitReleaseColumns() {
    // Narrow columns for short marks; the duplicate's name gets room.
    const QFontMetrics metrics = fileTable_->reportView()->fontMetrics();
    const QStringList& columns = fileTable_->model()->releaseColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const QString widest = columns[i] == QLatin1String("Dupe") ? QStringLiteral("grp-release01.zip")
                                                                   : QStringLiteral("too wide, blanks");
        const int width = metrics.horizontalAdvance(columns[i] == QLatin1String("DIZ") || columns[i] == QLatin1String("Dupe")
                                                        ? widest
                                                        : QStringLiteral("100/100"));
        fileTable_->reportView()->setColumnWidth(FileTableModel::ColumnCount + i, width + 2 * metrics.averageCharWidth());
    }
}

void MainWindow::fitDescriptionRuler(const ReleaseText& source) {
    if (!dizRuler_) return;
    const CheckLimits limits = LoadCheckSettings(state_).limits;
    dizRuler_->setColumns(source.ansi ? limits.ans.columns : limits.diz.columns);
}

void MainWindow::changeDescription(const std::function<QString(const QString&)>& change) {
    const QString before = descriptionText();
    QString after = change(before);
    if (after == before) return;
    // Through the cursor, so that Undo gives the text back.
    after.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(txtRtn_->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(after);
}

void MainWindow::releaseMarksChanged() {
    fileTable_->model()->setReleaseMarks(&state_.releaseMarks, currentDir());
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

void MainWindow::keepOneOf(const QStringList& group) {
    if (!session_ || busy_ || inEngineCommand_ || inClickPreview_) return;
    QStringList paths;
    for (const QString& path : group)
        if (QFileInfo(path).isFile() && !paths.contains(QFileInfo(path).absoluteFilePath()))
            paths << QFileInfo(path).absoluteFilePath();
    if (paths.size() < 2) {
        messageBox({QStringLiteral("Only one of these archives is still there: nothing to trash."), QString(),
                    MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        return;
    }
    KeepOneDialog dialog(paths, DialogParent(this));
    if (dialog.exec() != QDialog::Accepted || dialog.kept().isEmpty()) return;
    const QString kept = dialog.kept();
    // The others become the highlighted rows, as the batch of Delete Files is.
    const QString dir = QFileInfo(kept).absolutePath();
    if (QFileInfo(currentDir()).absoluteFilePath() != dir) dirPane_->setPath(dir);
    QItemSelectionModel* selection = fileTable_->selectionModel();
    selection->clearSelection();
    const QVector<FileRow>& rows = fileTable_->model()->rows();
    int chosen = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const QString path = QDir(dir).filePath(rows[row].name);
        if (path == kept || !paths.contains(path)) continue;
        selection->select(fileTable_->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ++chosen;
    }
    if (chosen + 1 < paths.size()) {
        // One of another folder cannot be shown beside the kept one.
        selection->clearSelection();
        rebuildSelection();
        messageBox({QStringLiteral("These archives are not all in one folder; trash the others from their own "
                                   "folders."),
                    QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        return;
    }
    runBatchCommand(QStringLiteral("delete"), [this, kept] { TrashAllBut(*session_, kept); });
}

}  // namespace quarrow
