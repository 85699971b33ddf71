#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QVector>
#include <functional>

#include "core/ReleaseChecks.h"
#include "core/Rows.h"

namespace quarrow {

// The rows of the file table. A plain vector behind a table model, so that a directory of
// a hundred thousand archives is one reset and no per-row widgets.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DateColumn, AttributesColumn, ColumnCount };

    explicit FileTableModel(QObject* parent = nullptr);

    // The rows come in listing order; they are shown in the table's sort order, if any.
    void setRows(QVector<FileRow> rows);
    const QVector<FileRow>& rows() const { return rows_; }
    // Rows are taken out in one reset; the flags are indexed like rows().
    // (Not removeRows: that name would hide the model interface's own.)
    void removeFlaggedRows(const QVector<bool>& remove);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // By value: sizes and dates as numbers, texts without regard to letter case. A column
    // below 0 keeps the listing order. The order holds for every later setRows().
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The release checks' optional columns ("DIZ", "NFO", "Set", "Dupe") shown after the
    // others, and what the last check found, by archive path, for the rows of dir.
    void setReleaseColumns(const QStringList& columns);
    const QStringList& releaseColumns() const { return releaseColumns_; }
    void setReleaseMarks(const QHash<QString, ReleaseMarks>* marks, const QString& dir);

    // The directory the rows are in: rows dragged out of the table are its files.
    void setDirectory(const QString& dir) { dir_ = dir; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override;
    // The files of the indexes' rows as URLs, in table order, each row once.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    QVariant releaseData(const FileRow& row, int column, int role) const;
    bool releaseLess(const FileRow& a, const FileRow& b, int column, bool down) const;

    void sortRows();
    std::function<bool(const FileRow&, const FileRow&)> lessThan() const;

    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QVector<FileRow> rows_;
    QIcon icon_;
    QStringList releaseColumns_;
    const QHash<QString, ReleaseMarks>* marks_ = nullptr;
    QString marksDir_;
    QString dir_;
};

// The archive icon of the file table (small for report and list, large for icon view).
QIcon ArchiveIcon();

}  // namespace quarrow
