// The file table's optional release-check columns: what the last "Check Releases" found
// for each archive, empty for an archive not checked yet.

#include <QDir>

#include "ui/FileTableModel.h"

namespace quarrow {

void FileTableModel::setReleaseColumns(const QStringList& columns) {
    if (columns == releaseColumns_) return;
    // Columns taken out and put in, never a reset: the highlighted rows stay highlighted.
    if (!releaseColumns_.isEmpty()) {
        beginRemoveColumns({}, ColumnCount, ColumnCount + int(releaseColumns_.size()) - 1);
        releaseColumns_.clear();
        endRemoveColumns();
    }
    if (!columns.isEmpty()) {
        beginInsertColumns({}, ColumnCount, ColumnCount + int(columns.size()) - 1);
        releaseColumns_ = columns;
        endInsertColumns();
    }
}

void FileTableModel::setReleaseMarks(const QHash<QString, ReleaseMarks>* marks, const QString& dir) {
    marks_ = marks;
    marksDir_ = dir;
    if (!rows_.isEmpty() && !releaseColumns_.isEmpty())
        emit dataChanged(index(0, ColumnCount), index(int(rows_.size()) - 1, columnCount() - 1));
}

QVariant FileTableModel::releaseData(const FileRow& row, int column, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    if (!marks_ || marksDir_.isEmpty()) return {};
    const auto found = marks_->constFind(QDir(marksDir_).filePath(row.name));
    if (found == marks_->constEnd()) return {};
    const QString& name = releaseColumns_.value(column - ColumnCount);
    if (name == QLatin1String("DIZ")) return found->diz;
    if (name == QLatin1String("NFO")) return found->nfo;
    if (name == QLatin1String("Set")) return found->set;
    if (name == QLatin1String("Dupe")) return found->dupe;
    return {};
}

}  // namespace quarrow
