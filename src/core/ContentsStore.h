#pragma once

// The contents rows of the viewed archive, kept compactly: a 20-byte record per row, the
// texts of a row's name and numbers in blocks shared by every row (one byte a character when
// they are all Latin-1, else two), each folder path once, date and time as numbers when they
// have the engine's form. A row's QStrings are made only when asked for, so an archive of
// 100,000 entries costs a few megabytes instead of seven strings a row.

#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVector>
#include <deque>
#include <memory>
#include <vector>

#include "core/Rows.h"

namespace quarrow {

class ContentsStore {
public:
    // The columns of the contents table, in its order.
    enum Field { Name, Date, Time, Size, Packed, Ratio, Path, FieldCount };

    ContentsStore();
    ~ContentsStore();
    ContentsStore(const ContentsStore&) = delete;
    ContentsStore& operator=(const ContentsStore&) = delete;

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
        if (s.flags & kLoose) return fn(QStringView(looseField(s, field)));
        if (field == Path) return fn(QStringView(paths_[s.path]));
        if (field == Date || field == Time) {
            char when[12];
            const int n = whenText(s.when, field, when);
            return fn(QLatin1String(when, n));
        }
        qsizetype start = 0, length = 0;
        textSpan(s, field, start, length);
        if (s.flags & kWide)
            return fn(QStringView(wide_[s.position >> 16].get() + start, length));
        return fn(QLatin1String(narrow_[s.position >> 16].get() + start, length));
    }

private:
    static constexpr quint8 kWide = 1;   // the texts are in wide_, else in narrow_
    static constexpr quint8 kLoose = 2;  // the row is in loose_ at block
    struct Slot {
        // Of the texts (name, size, packed, ratio): block << 16 | offset in it; for a loose
        // row its index in loose_.
        quint32 position = 0;
        quint32 path = 0;  // index in paths_
        quint32 when = 0;  // month, day, year, hour and minute
        quint16 nameLength = 0;
        quint8 lengths[3] = {};  // of size, packed and ratio
        quint8 flags = 0;
    };

    const QString& looseField(const Slot& s, Field field) const;
    static void textSpan(const Slot& s, Field field, qsizetype& start, qsizetype& length);
    static int whenText(quint32 when, Field field, char* out);
    static bool packWhen(const QString& date, const QString& time, quint32& when);
    quint32 pathId(const QString& path);
    template <typename Char>
    static bool place(std::vector<std::unique_ptr<Char[]>>& blocks, qsizetype& used,
                      qsizetype& capacity, qsizetype length, quint32& position);

    std::deque<Slot> slots_;
    std::vector<std::unique_ptr<char[]>> narrow_;
    std::vector<std::unique_ptr<char16_t[]>> wide_;
    qsizetype narrowUsed_ = 0;  // of the last block, and what it holds
    qsizetype narrowCapacity_ = 0;
    qsizetype wideUsed_ = 0;
    qsizetype wideCapacity_ = 0;
    std::vector<QString> paths_;
    QHash<QString, quint32> pathIds_;
    std::vector<ContentsRow> loose_;
};

}  // namespace quarrow
