/*
 * Finds a "volume of total" pair in free text by running regular expressions in two tiers.
 * Bracketed pairs and pairs after a disk word count as strong; bare pairs are tried when no strong
 * one is found, and must also pass tests on the rest of their line. Both tiers turn a match into
 * numbers through the same helper, which can still refuse it. The result carries the offset and
 * length of the whole match, which the removal function uses to cut the count out of the same
 * text.
 */
#include "core/DiskCount.h"

#include <QRegularExpression>

namespace quarrow {

namespace {

// A volume as descriptions write it: digits, "o" for a zero ("o1"), "x" for a volume that a
// template leaves open ("xx").
const QString kVolume = QStringLiteral("([0-9oOxX]{1,3})");
// A total may write its zeros as "o" too ("o5", "1o"), but holds a digit.
const QString kTotal = QStringLiteral("((?=[0-9oO]{0,2}[0-9])[0-9oO]{1,3})");
// The group does not capture, so adding this piece to a pattern leaves the numbers of the volume
// and total groups unchanged.
const QString kDiskWord =
    QStringLiteral("(?:disk|disc|dsk|diskette|volume|vol|cd|part)\\s*[:#.]?\\s*");
// Nothing that would make the count part of a longer number, a date or a version.
const QString kNotBefore = QStringLiteral("(?<![0-9A-Za-z./:\\-])");
// A dot, colon or dash rules the pair out when a digit follows it: "01/15." may end a sentence,
// while "01/15-99" is refused.
const QString kNotAfter = QStringLiteral("(?![0-9A-Za-z/]|[.:\\-][0-9])");

// Groups: 1 opening bracket, 2 volume, 3 total, 4 closing bracket. The pattern lets any opening
// bracket meet any closing one, so the caller has to check the pair with closes().
const QRegularExpression& bracketed() {
    static const QRegularExpression re(
        QStringLiteral("([\\[\\(\\{<])\\s*(?:") + kDiskWord + QStringLiteral(")?") + kVolume +
            QStringLiteral("\\s*(?:/|\\bof\\b)\\s*") + kTotal + QStringLiteral("\\s*([\\]\\)\\}>])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& afterDiskWord() {
    static const QRegularExpression re(
        QStringLiteral("\\b") + kDiskWord + kVolume + QStringLiteral("\\s*(?:/|\\bof\\b)\\s*") +
            kTotal + kNotAfter,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& bareSlash() {
    static const QRegularExpression re(kNotBefore + kVolume + QStringLiteral(" ?/ ?") + kTotal +
                                       kNotAfter);
    return re;
}

const QRegularExpression& bareOf() {
    static const QRegularExpression re(
        kNotBefore + kVolume + QStringLiteral("\\s+of\\s+") + kTotal + kNotAfter,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Words after which a number pair is a date ("Released: 01/99").
const QRegularExpression& dateWordBefore() {
    static const QRegularExpression re(
        QStringLiteral("\\b(?:date|dated|released?|rel|rls|updated?|since|from|on|copyright|"
                       "\\(c\\)|c)[\\s:.\\-]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool closes(QChar open, QChar close) {
    return (open == u'[' && close == u']') || (open == u'(' && close == u')') ||
           (open == u'{' && close == u'}') || (open == u'<' && close == u'>');
}

// The volume's number, 0 for a placeholder; nullopt when the text is no volume at all.
std::optional<int> volumeNumber(const QString& volume) {
    bool placeholder = false;
    bool digit = false;
    QString digits;
    for (QChar c : volume) {
        if (c == u'x' || c == u'X') {
            placeholder = true;
        } else if (c == u'o' || c == u'O') {
            digits += u'0';
        } else {
            digits += c;
            digit = true;
        }
    }
    // One "x" outweighs any digits beside it, so "x1" gives 0, while "o1" gives 1 and "oo", having
    // no digit, gives nullopt.
    if (placeholder) return 0;
    if (!digit) return std::nullopt;
    return digits.toInt();
}

bool hasLetterOrDigit(QStringView text) {
    for (QChar c : text)
        if (c.isLetterOrNumber()) return true;
    return false;
}

struct Line {
    qsizetype start;
    qsizetype end;
};

// Returns a half-open range without the line breaks. CR and LF both end a line, so CR LF text
// leaves no stray CR in it.
Line lineAround(const QString& text, qsizetype from, qsizetype to) {
    qsizetype start = from;
    while (start > 0 && text[start - 1] != u'\n' && text[start - 1] != u'\r') --start;
    qsizetype end = to;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    return {start, end};
}

// The group numbers are passed in because the bracketed pattern has its opening bracket as group
// 1. A total of zero is refused for strong pairs too, but a strong pair may have a volume above
// its total.
std::optional<DiskCount> make(const QRegularExpressionMatch& m, int volumeGroup, int totalGroup,
                              bool strong) {
    const std::optional<int> number = volumeNumber(m.captured(volumeGroup));
    const int total = QString(m.captured(totalGroup)).replace(QChar(u'o'), QChar(u'0'), Qt::CaseInsensitive).toInt();
    if (!number || total < 1) return std::nullopt;
    // A bare pair whose first number is the larger is a date (25/12) or a ratio (16/9).
    if (!strong && *number > total) return std::nullopt;
    return DiskCount{*number, total, m.capturedStart(0), m.capturedLength(0)};
}

std::optional<DiskCount> firstStrong(const QString& text) {
    std::optional<DiskCount> best;
    auto consider = [&](const std::optional<DiskCount>& c) {
        // The leftmost match wins. For "[Disk 1/15]" the bracketed match starts one character
        // before the disk word's, so the span that is kept includes the brackets.
        if (c && (!best || c->position < best->position)) best = c;
    };
    for (auto it = bracketed().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!closes(m.captured(1).at(0), m.captured(4).at(0))) continue;
        consider(make(m, 2, 3, true));
        break;
    }
    for (auto it = afterDiskWord().globalMatch(text); it.hasNext();) {
        consider(make(it.next(), 1, 2, true));
        break;
    }
    return best;
}

std::optional<DiskCount> firstBare(const QString& text) {
    std::optional<DiskCount> best;
    for (auto it = bareSlash().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString volume = m.captured(1);
        const QString total = m.captured(2);
        const Line line = lineAround(text, m.capturedStart(0), m.capturedEnd(0));
        const QStringView before = QStringView(text).mid(line.start, m.capturedStart(0) - line.start);
        const QStringView after = QStringView(text).mid(m.capturedEnd(0), line.end - m.capturedEnd(0));
        // The pattern is anchored at the end of the text it gets, so the date word has to stand
        // right before the pair, with nothing but blanks or punctuation between.
        if (dateWordBefore().match(before.toString()).hasMatch()) continue;
        const QChar lead = volume.at(0).toLower();
        // "01/15" and "xx/15" pass here; "12/25" has equal widths but no leading zero or
        // placeholder, and "1/5" is too short, so both need a line of their own.
        const bool padded = volume.size() == total.size() && volume.size() >= 2 &&
                            (lead == u'0' || lead == u'o' || lead == u'x');
        // Frame characters and punctuation around the pair do not matter, but the widths must
        // agree: "3/5" passes, "1/15" does not.
        const bool alone = !hasLetterOrDigit(before) && !hasLetterOrDigit(after) &&
                           volume.size() == total.size();
        if (!padded && !alone) continue;
        // A refused pair, such as 25/12 alone on its line, does not end the search; the next match
        // is tried.
        if (const auto c = make(m, 1, 2, false)) {
            best = c;
            break;
        }
    }
    for (auto it = bareOf().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Line line = lineAround(text, m.capturedStart(0), m.capturedEnd(0));
        const QStringView after = QStringView(text).mid(m.capturedEnd(0), line.end - m.capturedEnd(0));
        // "1 of 15 best games" and "4 of 5 stars" go on with words; a count ends its line.
        if (hasLetterOrDigit(after)) continue;
        if (const auto c = make(m, 1, 2, false)) {
            if (!best || c->position < best->position) best = c;
            break;
        }
    }
    return best;
}

}  // namespace

// A strong count wins even when a bare one stands earlier in the text.
std::optional<DiskCount> ReadDiskCount(const QString& text) {
    if (auto strong = firstStrong(text)) return strong;
    return firstBare(text);
}

QString WithoutDiskCount(const QString& text) {
    const std::optional<DiskCount> count = ReadDiskCount(text);
    if (!count) return text;
    QString rest = text;
    // The marker character holds the count's place, so "Tool [01/15]" and "Tool [02/15]" become
    // equal, yet both still differ from a plain "Tool ". The total goes as well, so sets of
    // different sizes can compare equal.
    rest.replace(count->position, count->length, QStringLiteral("\x01"));
    return rest;
}

}  // namespace quarrow
