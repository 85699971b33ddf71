/*
 * Packs table rows into small fixed records and gives their texts back on request. insert measures
 * a row, has place reserve room for its four texts side by side in a narrow or wide block, and
 * copies them there; a row that does not fit goes whole into loose_. Reading goes through visit,
 * which finds the field by textSpan, whenText or looseField. Records refer to texts, paths and
 * loose rows by index, so reordering or removing rows moves records alone, and what they refer to
 * must stay put until clear.
 */
#include "core/ContentsStore.h"

#include <algorithm>
#include <cstdio>

namespace quarrow {

namespace {

// Characters of one text block; a row's texts never cross blocks.
constexpr qsizetype kBlockChars = 65536;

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

// The two digits at text[at], or -1.
int TwoDigits(const QString& text, int at) {
    // Reads two characters unchecked; packWhen tests the lengths before it calls this.
    const QChar a = text[at], b = text[at + 1];
    if (a < QLatin1Char('0') || a > QLatin1Char('9') || b < QLatin1Char('0') ||
        b > QLatin1Char('9'))
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

}  // namespace

ContentsStore::ContentsStore() = default;
ContentsStore::~ContentsStore() = default;

void ContentsStore::clear() {
    // Everything is given back: the next archive may be far smaller.
    std::deque<Slot>().swap(slots_);
    std::vector<std::unique_ptr<char[]>>().swap(narrow_);
    std::vector<std::unique_ptr<char16_t[]>>().swap(wide_);
    // The counters must fall with the block lists, so that place starts again with a small first
    // block.
    narrowUsed_ = wideUsed_ = narrowCapacity_ = wideCapacity_ = 0;
    std::vector<QString>().swap(paths_);
    pathIds_ = QHash<QString, quint32>();
    std::vector<ContentsRow>().swap(loose_);
}

// "MM-DD-YY" and "HH:MM" as the engine writes them, in 27 bits; false for any other text.
bool ContentsStore::packWhen(const QString& date, const QString& time, quint32& when) {
    if (date.size() != 8 || time.size() != 5 || date[2] != QLatin1Char('-') ||
        date[5] != QLatin1Char('-') || time[2] != QLatin1Char(':'))
        return false;
    const int month = TwoDigits(date, 0), day = TwoDigits(date, 3), year = TwoDigits(date, 6);
    const int hour = TwoDigits(time, 0), minute = TwoDigits(time, 3);
    // The limits are those of the bit fields, not of the calendar: month 15 or day 0 passes and
    // comes back as the same text. Two digits of year reach 99 at most, which fits 7 bits.
    if (month < 0 || month > 15 || day < 0 || day > 31 || year < 0 || hour < 0 || hour > 31 ||
        minute < 0 || minute > 63)
        return false;
    // 12-31-99 23:59 becomes 12 << 23 | 31 << 18 | 99 << 11 | 23 << 6 | 59 = 108994043. whenText
    // shifts by the same amounts, so the two must change together.
    when = quint32(month) << 23 | quint32(day) << 18 | quint32(year) << 11 | quint32(hour) << 6 |
           quint32(minute);
    return true;
}

int ContentsStore::whenText(quint32 when, Field field, char* out) {
    if (field == Date)
        return std::snprintf(out, 12, "%02u-%02u-%02u", (when >> 23) & 15, (when >> 18) & 31,
                             (when >> 11) & 127);
    return std::snprintf(out, 12, "%02u:%02u", (when >> 6) & 31, when & 63);
}

// Walks the texts in the order insert laid them down. With offset 100, a name of 5 and lengths 4,
// 3, 3, Ratio starts at 100 + 5 + 4 + 3 = 112 and has length 3.
void ContentsStore::textSpan(const Slot& s, Field field, qsizetype& start, qsizetype& length) {
    start = s.position & 0xffff;
    length = s.nameLength;
    for (int f = Size; f <= Ratio && field != Name; ++f) {
        start += length;
        length = s.lengths[f - Size];
        if (f == field) break;
    }
}

const QString& ContentsStore::looseField(const Slot& s, Field field) const {
    return FieldOf(loose_[s.position], field);
}

// An id is the path's index in paths_, which grows only at its end, so ids already held by records
// stay valid.
quint32 ContentsStore::pathId(const QString& path) {
    const auto found = pathIds_.constFind(path);
    if (found != pathIds_.constEnd()) return found.value();
    const quint32 id = quint32(paths_.size());
    paths_.push_back(path);
    pathIds_.insert(path, id);
    return id;
}

template <typename Char>
bool ContentsStore::place(std::vector<std::unique_ptr<Char[]>>& blocks, qsizetype& used,
                          qsizetype& capacity, qsizetype length, quint32& position) {
    if (length > kBlockChars) return false;
    // The last test matters for a row whose texts are all empty: in a full block its offset would
    // be 65536, which needs a 17th bit and would spill into the block number.
    if (blocks.empty() || used + length > capacity || used >= kBlockChars) {
        // The block number has 16 bits in position; beyond that the caller keeps the row loose.
        if (blocks.size() >= 0x10000) return false;
        // The first block is small (most archives list a few rows),
        // the others full size; none is cleared, every character is written before it is
        // read.
        capacity = blocks.empty() ? std::max<qsizetype>(length, 1024) : kBlockChars;
        blocks.push_back(std::make_unique_for_overwrite<Char[]>(size_t(capacity)));
        used = 0;
    }
    // Block 2 at offset 300 gives 2 << 16 | 300 = 131372.
    position = quint32(blocks.size() - 1) << 16 | quint32(used);
    used += length;
    return true;
}

void ContentsStore::insert(qsizetype at, const ContentsRow& row) {
    Slot s;
    const QString* texts[] = {&row.name, &row.size, &row.packed, &row.ratio};
    qsizetype length = row.name.size();
    bool fits = row.name.size() <= 0xffff && packWhen(row.date, row.time, s.when);
    bool latin1 = IsLatin1(row.name);
    // Stops at the first text too long for its one-byte length; latin1 and length are then
    // incomplete, but they are used only when fits holds.
    for (int f = 1; f < 4 && fits; ++f) {
        fits = texts[f]->size() <= 0xff;
        latin1 = latin1 && IsLatin1(*texts[f]);
        length += texts[f]->size();
    }
    if (fits) {
        s.flags = latin1 ? 0 : kWide;
        fits = latin1 ? place(narrow_, narrowUsed_, narrowCapacity_, length, s.position)
                      : place(wide_, wideUsed_, wideCapacity_, length, s.position);
    }
    if (!fits) {
        // An unusual row (a very long name, a date of another form) is kept as it came.
        s = Slot();
        // For such a row position is an index in loose_, so kLoose has to be tested before
        // position is split into block and offset.
        s.flags = kLoose;
        s.position = quint32(loose_.size());
        loose_.push_back(row);
    } else {
        s.path = pathId(row.path);
        s.nameLength = quint16(row.name.size());
        for (int f = 1; f < 4; ++f) s.lengths[f - 1] = quint8(texts[f]->size());
        const quint32 block = s.position >> 16;
        qsizetype to = s.position & 0xffff;
        for (const QString* text : texts) {
            if (s.flags & kWide) {
                std::copy(text->utf16(), text->utf16() + text->size(), wide_[block].get() + to);
            } else {
                char* out = narrow_[block].get() + to;
                // Each character is below 0x100 here, so one byte holds it whole.
                for (const QChar c : *text) *out++ = char(c.unicode());
            }
            to += text->size();
        }
    }
    // An index outside the list goes to the nearer end instead of failing.
    at = std::clamp<qsizetype>(at, 0, size());
    slots_.insert(slots_.begin() + at, s);
}

void ContentsStore::remove(qsizetype at) {
    // The row's texts stay in their block until the store is cleared: removals are a few
    // rows the user chose.
    if (at >= 0 && at < size()) slots_.erase(slots_.begin() + at);
}

void ContentsStore::reorder(const QVector<int>& order) {
    // In place, cycle by cycle: a second copy of every slot would be the largest thing a
    // sort of a big listing holds.
    std::vector<bool> placed(slots_.size(), false);
    for (size_t start = 0; start < slots_.size(); ++start) {
        if (placed[start]) continue;
        // Kept aside because the first step of the cycle overwrites it. Rows A B C with order 2,
        // 0, 1: slot 0 takes C, slot 2 takes B, and slot 1, whose source is the start, takes the
        // saved A, giving C A B.
        Slot first = slots_[start];
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t from = size_t(order[qsizetype(at)]);
            if (from == start) {
                slots_[at] = first;
                break;
            }
            slots_[at] = slots_[from];
            at = from;
        }
    }
}

QString ContentsStore::text(qsizetype row, Field field) const {
    // The copy must be made inside the call: for a date or time the view points into a buffer
    // local to visit.
    return visit(row, field, [](auto view) { return view.toString(); });
}

// The row is not clamped as in insert; it must be an existing index.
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
