#include "core/ContentsStore.h"

#include <algorithm>

namespace quarrow {

namespace {

const QString& FieldOf(const ContentsRow& row, int field) {
    switch (field) {
        case ContentsStore::Date:
            return row.date;
        case ContentsStore::Time:
            return row.time;
        case ContentsStore::Size:
            return row.size;
        case ContentsStore::Packed:
            return row.packed;
        case ContentsStore::Ratio:
            return row.ratio;
        case ContentsStore::Path:
            return row.path;
        default:
            return row.name;
    }
}

bool IsLatin1(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

}  // namespace

void ContentsStore::clear() {
    // The buffers are given back: the next archive may be far smaller.
    std::vector<Slot>().swap(slots_);
    std::vector<char>().swap(narrow_);
    std::vector<QChar>().swap(wide_);
}

void ContentsStore::insert(qsizetype at, const ContentsRow& row) {
    Slot s;
    bool latin1 = true;
    for (int f = 0; f < FieldCount && latin1; ++f) latin1 = IsLatin1(FieldOf(row, f));
    s.wide = !latin1;
    s.start = qint64(s.wide ? wide_.size() : narrow_.size());
    quint32 length = 0;
    for (int f = 0; f < FieldCount; ++f) {
        const QString& text = FieldOf(row, f);
        s.offsets[f] = length;
        length += quint32(text.size());
        if (s.wide)
            wide_.insert(wide_.end(), text.begin(), text.end());
        else
            for (const QChar c : text) narrow_.push_back(char(c.unicode()));
    }
    s.offsets[FieldCount] = length;
    at = std::clamp<qsizetype>(at, 0, size());
    slots_.insert(slots_.begin() + at, s);
}

void ContentsStore::remove(qsizetype at) {
    // The row's texts stay in the buffer until the store is cleared: removals are a few
    // rows the user chose.
    if (at >= 0 && at < size()) slots_.erase(slots_.begin() + at);
}

void ContentsStore::reorder(const QVector<int>& order) {
    std::vector<Slot> sorted;
    sorted.reserve(slots_.size());
    for (int i : order) sorted.push_back(slots_[size_t(i)]);
    slots_ = std::move(sorted);
}

QString ContentsStore::text(qsizetype row, Field field) const {
    return visit(row, field, [](auto view) { return view.toString(); });
}

ContentsRow ContentsStore::at(qsizetype row) const {
    ContentsRow r;
    r.name = text(row, Name);
    r.date = text(row, Date);
    r.time = text(row, Time);
    r.size = text(row, Size);
    r.packed = text(row, Packed);
    r.ratio = text(row, Ratio);
    r.path = text(row, Path);
    return r;
}

QVector<ContentsRow> ContentsStore::toVector() const {
    QVector<ContentsRow> rows;
    rows.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) rows << at(i);
    return rows;
}

}  // namespace quarrow
