// The file table's optional release-check columns: what the last "Check Releases" found
// for each archive, empty for an archive not checked yet.

#include <QDir>

#include <optional>

#include "core/ReleaseMarksFile.h"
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
    if (rows_.isEmpty() || releaseColumns_.isEmpty()) return;
    emit dataChanged(index(0, ColumnCount), index(int(rows_.size()) - 1, columnCount() - 1));
    // Rows ordered by what a check found move to where the new findings put them.
    if (sortColumn_ >= ColumnCount) sort(sortColumn_, sortOrder_);
}

namespace {

// What a release column says, as something to order by: rank, number, count, text.
struct ReleaseKey {
    int rank = 0;
    int number = 0;
    int total = 0;
    QString text;
};

std::optional<ReleaseKey> releaseKey(const QString& column, const QString& shown) {
    if (shown.isEmpty()) return std::nullopt;
    ReleaseKey key;
    key.text = shown.toLower();
    if (column == QLatin1String("Set")) {
        // "3/15" by its volume, then its count; "?/15" after every numbered volume.
        bool ok = false;
        key.number = shown.section(QLatin1Char('/'), 0, 0).toInt(&ok);
        key.rank = ok ? 0 : 1;
        key.total = shown.section(QLatin1Char('/'), 1, 1).toInt();
    } else if (column == QLatin1String("DIZ")) {
        // Good, then rules broken, then none at all.
        key.rank = shown == QLatin1String("OK") ? 0 : shown == QLatin1String("missing") ? 2 : 1;
    } else if (column == QLatin1String("NFO")) {
        key.rank = shown == QLatin1String("yes") ? 0 : 1;
    }
    return key;
}

int compareKeys(const ReleaseKey& a, const ReleaseKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    if (a.total != b.total) return a.total < b.total ? -1 : 1;
    return a.text.compare(b.text);
}

}  // namespace

bool FileTableModel::releaseLess(const FileRow& a, const FileRow& b, int column, bool down) const {
    const QString& name = releaseColumns_.value(column - ColumnCount);
    const auto ka = releaseKey(name, releaseData(a, column, Qt::DisplayRole).toString());
    const auto kb = releaseKey(name, releaseData(b, column, Qt::DisplayRole).toString());
    // Rows the column says nothing of stay below the others, whichever way the column sorts.
    if (!ka || !kb) return ka && !kb;
    const int c = compareKeys(*ka, *kb);
    return down ? c > 0 : c < 0;
}

QVariant FileTableModel::releaseData(const FileRow& row, int column, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    if (!marks_ || marksDir_.isEmpty()) return {};
    const auto found = marks_->constFind(QDir(marksDir_).filePath(row.name));
    // A mark of the archive before it changed says nothing of it now.
    if (found == marks_->constEnd() || !MarkStillHolds(*found, row.size, row.modified)) return {};
    const QString& name = releaseColumns_.value(column - ColumnCount);
    if (name == QLatin1String("DIZ")) return found->diz;
    if (name == QLatin1String("NFO")) return found->nfo;
    if (name == QLatin1String("Set")) return found->set;
    if (name == QLatin1String("Dupe")) return found->dupe;
    return {};
}

}  // namespace quarrow
