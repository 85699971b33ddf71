#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QVector>
#include <vector>

#include "core/ContentsStore.h"
#include "core/Rows.h"

namespace quarrow {

// The entries of the viewed archive, in the order the engine listed them.
class ContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void clear();
    // Adds a row at the end. In a sorted table the rows of a listing wait there and take
    // their places in one sort when it ends (listed(), or the next turn of the event loop
    // when no one says so): a place found for each row would move all the rows after it.
    void append(const ContentsRow& row);
    // Adds rows at the end in one insertion, as append() does each.
    void append(const QVector<ContentsRow>& rows);
    // The listing into the table has ended.
    void listed();
    void removeAt(int index);
    const ContentsStore& store() const { return rows_; }
    // Every row as the engine listed it, in table order (made on demand).
    QVector<ContentsRow> rows() const { return rows_.toVector(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // By value (sizes and ratios as numbers, dates as dates, names without regard to letter
    // case); rows appended later take their place in that order. Below 0: listing order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    static int alignment(int column);
    bool less(const ContentsStore& a, qsizetype i, const ContentsStore& b, qsizetype k) const;
    // The sort column's values as numbers, one a row; empty when it is not sorted so.
    std::vector<qint64> numberKeys() const;
    // Rows were appended: a sorted table sorts them once the listing has ended.
    void appended();

    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool unsorted_ = false;  // rows appended to a sorted table wait at its end

    ContentsStore rows_;
};

// The contents table (MainList) on the "View Zip" page.
class ContentsTable : public QTableView {
    Q_OBJECT
public:
    explicit ContentsTable(QWidget* parent = nullptr);

    ContentsModel* contents() const { return model_; }
    // Selected rows, in table order.
    QVector<int> selectedRows() const;

signals:
    void rightPressed(const QPoint& globalPos);
    void rowDoubleClicked();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    ContentsModel* model_;
};

}  // namespace quarrow
