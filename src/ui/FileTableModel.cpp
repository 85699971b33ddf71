#include "ui/FileTableModel.h"

namespace quarrow {

QIcon ArchiveIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/quarrow/archive-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/quarrow/archive-32.png"), QSize(32, 32));
    return icon;
}

FileTableModel::FileTableModel(QObject* parent)
    : QAbstractTableModel(parent), icon_(ArchiveIcon()) {}

void FileTableModel::setRows(QVector<FileRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void FileTableModel::removeRows(const QVector<bool>& remove) {
    QVector<FileRow> kept;
    kept.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (i >= remove.size() || !remove[i]) kept << rows_[i];
    setRows(std::move(kept));
}

int FileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + int(releaseColumns_.size());
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const FileRow& row = rows_[index.row()];
    if (index.column() >= ColumnCount) return releaseData(row, index.column(), role);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case NameColumn:
                return row.name;
            case SizeColumn:
                return row.sizeText;
            case DateColumn:
                return row.dateText;
            case AttributesColumn:
                return row.attributeText;
        }
    } else if (role == Qt::DecorationRole && index.column() == NameColumn) {
        return icon_;
    } else if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    } else if (role == Qt::ToolTipRole && index.column() == NameColumn) {
        return row.name;
    }
    return {};
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A heading stands over its column's values: sizes read right-aligned.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section >= ColumnCount) return releaseColumns_.value(section - ColumnCount);
    switch (section) {
        case NameColumn:
            return QStringLiteral("FileName");
        case SizeColumn:
            return QStringLiteral("Size");
        case DateColumn:
            return QStringLiteral("Last Accessed");
        case AttributesColumn:
            return QStringLiteral("File Attributes");
    }
    return {};
}

}  // namespace quarrow
