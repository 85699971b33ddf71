#pragma once

// The contents rows of the viewed archive, kept compactly: the seven texts of every row in
// one shared buffer (one byte a character when all of a row's texts are Latin-1, else two)
// and a fixed record per row. A row's QStrings are made only when asked for, so an archive
// of 100,000 entries costs a few megabytes instead of seven strings a row.

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVector>
#include <vector>

#include "core/Rows.h"

namespace quarrow {

class ContentsStore {
public:
    // The columns of the contents table, in its order.
    enum Field { Name, Date, Time, Size, Packed, Ratio, Path, FieldCount };

    qsizetype size() const { return qsizetype(slots_.size()); }
    bool isEmpty() const { return slots_.empty(); }

    void clear();
    void append(const ContentsRow& row) { insert(size(), row); }
    void insert(qsizetype at, const ContentsRow& row);
    void remove(qsizetype at);
    // Puts the rows in a new order: row k becomes the row that was at order[k] (order holds
    // every index once).
    void reorder(const QVector<int>& order);

    ContentsRow at(qsizetype row) const;
    QString text(qsizetype row, Field field) const;
    QVector<ContentsRow> toVector() const;

    // Calls fn with the field's text as a QLatin1String or a QStringView, without making a
    // QString: for comparisons while sorting.
    template <typename Fn>
    decltype(auto) visit(qsizetype row, Field field, Fn&& fn) const {
        const Slot& s = slots_[size_t(row)];
        const quint32 start = s.offsets[field], length = s.offsets[field + 1] - start;
        if (s.wide)
            return fn(QStringView(wide_.data() + s.start + start, qsizetype(length)));
        return fn(QLatin1String(narrow_.data() + s.start + start, qsizetype(length)));
    }

private:
    struct Slot {
        qint64 start = 0;             // of the row's texts in narrow_ or wide_
        quint32 offsets[FieldCount + 1] = {};  // of each field within them, and their end
        bool wide = false;
    };
    std::vector<Slot> slots_;
    std::vector<char> narrow_;
    std::vector<QChar> wide_;
};

}  // namespace quarrow
