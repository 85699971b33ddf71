#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include "core/Rows.h"

namespace quarrow {

// The rows of the file table. A plain vector behind a table model, so that a directory of
// a hundred thousand archives is one reset and no per-row widgets.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DateColumn, AttributesColumn, ColumnCount };

    explicit FileTableModel(QObject* parent = nullptr);

    void setRows(QVector<FileRow> rows);
    const QVector<FileRow>& rows() const { return rows_; }
    // Rows are taken out in one reset; the flags are indexed like rows().
    void removeRows(const QVector<bool>& remove);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<FileRow> rows_;
    QIcon icon_;
};

// The archive icon of the file table (small for report and list, large for icon view).
QIcon ArchiveIcon();

}  // namespace quarrow
