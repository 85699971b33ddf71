/*
 * Turns archive descriptions into list entries and reads such lists back, working on code page 437
 * bytes throughout. ListEntry writes one entry, taking its columns from columnsOf; the reader
 * takes its text column from the same place, so both sides agree. Reading goes from splitLines to
 * readDescriptIon for DESCRIPT.ION, or to readBbs for the other formats, which gathers a name line
 * and the lines below it into one entry. DetectListLayout counts line shapes to choose the layout
 * that ReadList needs. ShortDescription serves both writing and detection, so a change to it also
 * changes which lists are recognised as Synchronet.
 */
#include "core/FileLists.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/Cp437.h"

namespace quarrow {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Ends a DESCRIPT.ION line whose description holds several lines, each break written "\n".
const QByteArray kLongMark = QByteArrayLiteral("\x04\xC2");

// Where an entry's description starts, how far each of its lines may go (the lines of a
// BBS screen are 79 columns; a PCBoard-style list keeps the DIZ's 45), and what starts a
// continuation line.
struct Columns {
    int nameField;
    int text;
    int width;
    QByteArray continuation;
};

// In each layout text equals the length of continuation (13, 14 or 33), so the lines below stand
// under the first one. Spaces and Plus fill the screen: 13 + 66 and 14 + 65 both make 79.
Columns columnsOf(const ListLayout& layout) {
    if (layout.format == ListFormat::FilesBbs && layout.bbs == BbsLayout::Plus)
        return {13, 14, 65, "+" + QByteArray(13, ' ')};
    if (layout.format == ListFormat::FilesBbs && layout.bbs == BbsLayout::Pipe)
        return {12, 33, 45, QByteArray(31, ' ') + "| "};
    return {12, 13, 66, QByteArray(13, ' ')};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimmedEnd(QByteArray line) {
    while (!line.isEmpty() && (isBlank(line.back()) || line.back() == '\0')) line.chop(1);
    return line;
}

// Lines at CR LF, a lone CR or a lone LF, up to an end-of-file mark.
QVector<QByteArray> splitLines(const QByteArray& bytes) {
    QByteArray text = bytes;
    if (const qsizetype eof = text.indexOf('\x1a'); eof >= 0) text.truncate(eof);
    QVector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines << text.mid(start, i - start);
        // CR LF is one break; without this step each such pair would add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

// Trimming comes first, so a line of blanks alone counts as empty at either end. Empty lines
// between others stay, as they are part of the description.
QVector<QByteArray> tidy(QVector<QByteArray> lines) {
    for (QByteArray& line : lines) line = trimmedEnd(line);
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    while (!lines.isEmpty() && lines.front().isEmpty()) lines.removeFirst();
    return lines;
}

// The quotes let nameEnd find where a name with a space stops; without them the rest of the name
// would be read as description.
QByteArray nameBytes(const QString& name) {
    const QByteArray bytes = unicodeToCp437(name);
    return bytes.contains(' ') ? '"' + bytes + '"' : bytes;
}

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Frame and banner characters: the CP437 boxes, blocks and dots art is drawn with, and the
// ASCII a text banner is drawn with.
bool isFrame(char c) {
    // char may be signed, and then bytes from 0x80 up would be negative and fail these
    // comparisons.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0xB0 && u <= 0xDF) return true;
    if (u == 0xF9 || u == 0xFA || u == 0xFE || u == 0xF0 || u == 0xF7) return true;
    return QByteArrayView(" \t-=*~_|#+<>^\\/").contains(c);
}

// A run of blanks is only remembered, and written as one space when a further character follows.
// Blanks at the start and end therefore vanish: "  a   b " becomes "a b".
QByteArray collapsed(const QByteArray& line) {
    QByteArray out;
    bool blank = false;
    for (const char c : line) {
        if (isBlank(c)) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Only the ends are trimmed, so "== My-Tool ==" gives "My-Tool" with its inner hyphen. A line of
// frame characters alone gives an empty result.
QByteArray withoutFrame(const QByteArray& line) {
    qsizetype first = 0, last = line.size();
    while (first < last && isFrame(line[first])) ++first;
    while (last > first && isFrame(line[last - 1])) --last;
    return line.mid(first, last - first);
}

// A line of words: three letters or digits at least, and they make half of what is not blank.
bool hasWords(const QByteArray& line) {
    int alnum = 0, shown = 0;
    for (const char c : line) {
        if (isBlank(c)) continue;
        ++shown;
        if (isAsciiAlnum(c)) ++alnum;
    }
    // "v1.0 --" passes with 3 letters or digits among 6 shown characters; one more hyphen makes it
    // 3 of 7 and it fails.
    return alnum >= 3 && alnum * 2 >= shown;
}

// A name at the start of a line: quoted, or up to the first blank.
qsizetype nameEnd(const QByteArray& line, QString* name) {
    if (line.startsWith('"')) {
        const qsizetype close = line.indexOf('"', 1);
        // An empty pair of quotes, or one that is never closed, falls through to the unquoted
        // rule, and the quote characters stay in the name.
        if (close > 1) {
            *name = cp437ToUnicode(line.mid(1, close - 1));
            return close + 1;
        }
    }
    qsizetype end = 0;
    while (end < line.size() && !isBlank(line[end])) ++end;
    *name = cp437ToUnicode(line.left(end));
    return end;
}

// Blanks skipped from pos up to column, at least one when there are any.
qsizetype skipTo(const QByteArray& line, qsizetype pos, qsizetype column) {
    if (pos < line.size() && isBlank(line[pos])) ++pos;
    while (pos < column && pos < line.size() && isBlank(line[pos])) ++pos;
    return pos;
}

// Lines a BBS keeps for its own use between the files: headers, rules, comments.
bool isHeaderLine(const QByteArray& line) {
    if (line.isEmpty()) return false;
    const char c = line[0];
    return c == ';' || c == '-' || c == '=' || c == '*' || c == '#' || c == '|' ||
           static_cast<unsigned char>(c) >= 0xB0;
}

// Group 1 is the name, with its quotes if it has them, and group 5 the description. Group 4 takes
// at most two blanks after the date, so more than two stay as indentation.
const QRegularExpression& pipeHead() {
    static const QRegularExpression re(
        QStringLiteral("^(\"[^\"]+\"|\\S+)\\s+(\\d+)\\s+(\\d\\d[-/]\\d\\d[-/]\\d\\d)( {0,2})(.*)$"));
    return re;
}

bool isPipeContinuation(const QByteArray& line) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    // At least one blank must come before the pipe; a line that begins with the pipe itself is a
    // header line to isHeaderLine.
    return i > 0 && i < line.size() && line[i] == '|';
}

// Undoes the escaping of ListEntry: a backslash with n starts a new line, a doubled backslash
// gives one, and a backslash before anything else stays as it is. The list starts with one empty
// line so that back() is valid from the first character.
QVector<QByteArray> readLongForm(const QByteArray& text) {
    QVector<QByteArray> lines{QByteArray()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            if (text[++i] == 'n')
                lines << QByteArray();
            else
                lines.back() += '\\';
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

QVector<ListedFile> readDescriptIon(const QVector<QByteArray>& lines) {
    QVector<ListedFile> files;
    for (const QByteArray& line : lines) {
        if (trimmedEnd(line).isEmpty()) continue;
        ListedFile file;
        qsizetype pos = nameEnd(line, &file.name);
        if (file.name.isEmpty()) continue;
        if (pos < line.size() && isBlank(line[pos])) ++pos;
        QByteArray text = line.mid(pos);
        // Only a marked line is unescaped. ListEntry writes a one-line description without
        // escaping, so a path such as C:\new in it must come back unchanged. Whatever follows the
        // mark is dropped.
        if (const qsizetype mark = text.indexOf(kLongMark); mark >= 0)
            file.lines = readLongForm(text.left(mark));
        else
            file.lines = {text};
        file.lines = tidy(file.lines);
        files << file;
    }
    return files;
}

struct BbsEntry {
    ListedFile file;
    QByteArray head;            // the name line's text
    QVector<QByteArray> below;  // the continuation lines' texts
};

// How a layout marks the lines below a name: at column 32 after a pipe, with a plus, or
// indented.
struct BbsMarks {
    bool pipe = false;
    bool plus = false;
    qsizetype textColumn = 0;
};

BbsMarks marksOf(const ListLayout& layout) {
    BbsMarks marks;
    marks.pipe = layout.format == ListFormat::FilesBbs && layout.bbs == BbsLayout::Pipe;
    marks.plus = layout.format == ListFormat::FilesBbs && layout.bbs == BbsLayout::Plus;
    marks.textColumn = columnsOf(layout).text;
    return marks;
}

bool isContinuation(const QByteArray& line, const BbsMarks& marks) {
    if (marks.pipe) return isPipeContinuation(line);
    const bool indented = !line.isEmpty() && isBlank(line[0]);
    return marks.plus ? line.startsWith('+') || indented : indented;
}

// A continuation line's text without its mark and the blanks up to the text column.
QByteArray continuationText(const QByteArray& line, const BbsMarks& marks) {
    qsizetype pos = 0;
    if (marks.pipe) {
        pos = line.indexOf('|') + 1;
        // Just one blank belongs to the mark; the others are the description's indentation.
        if (pos < line.size() && line[pos] == ' ') ++pos;
        return line.mid(pos);
    }
    if (marks.plus && line.startsWith('+')) pos = 1;
    while (pos < marks.textColumn && pos < line.size() && isBlank(line[pos])) ++pos;
    return line.mid(pos);
}

// The entry a name line starts: its name and the text beside it.
BbsEntry headEntry(const QByteArray& line, const BbsMarks& marks) {
    BbsEntry entry;
    // The pattern works on Unicode text, so the line is converted for the match and the
    // description converted back. A name line without size and date does not match and is read by
    // column instead.
    const QRegularExpressionMatch m = marks.pipe ? pipeHead().match(cp437ToUnicode(line)) : QRegularExpressionMatch();
    if (m.hasMatch()) {
        entry.file.name = m.captured(1);
        if (entry.file.name.startsWith(QLatin1Char('"'))) entry.file.name = entry.file.name.mid(1).chopped(1);
        entry.head = unicodeToCp437(m.captured(5));
    } else {
        const qsizetype end = nameEnd(line, &entry.file.name);
        // For a name that runs past the column the limit becomes end + 1. With text at column 13
        // and a 16-character name it is 17, so one blank is skipped and the rest is description.
        entry.head = line.mid(skipTo(line, end, std::max<qsizetype>(marks.textColumn, end + 1)));
    }
    return entry;
}

// open tells whether lines below still belong to the last entry, and it is true only once an entry
// exists, so entries.back() is valid where it is used. A header line closes the entry, and
// continuation lines after it are dropped until the next name.
QVector<BbsEntry> readBbs(const QVector<QByteArray>& lines, const ListLayout& layout) {
    const BbsMarks marks = marksOf(layout);
    QVector<BbsEntry> entries;
    bool open = false;
    int blanks = 0;
    for (const QByteArray& raw : lines) {
        const QByteArray line = trimmedEnd(raw);
        if (line.isEmpty()) {
            // A blank line belongs to the entry only when more of it follows.
            if (open) ++blanks;
            continue;
        }
        if (isContinuation(line, marks)) {
            if (!open) continue;
            // Blank lines held back are added now that more text follows; those before a new name
            // or header are discarded by the reset below.
            for (; blanks > 0; --blanks) entries.back().below << QByteArray();
            entries.back().below << continuationText(line, marks);
            continue;
        }
        blanks = 0;
        open = !isHeaderLine(line);
        if (open) entries << headEntry(line, marks);
    }
    for (BbsEntry& e : entries) {
        // The name line of a Synchronet entry only summarises the text below, so it is left out
        // when there is such text and serves as the description when there is none.
        if (layout.format == ListFormat::Synchronet && !e.below.isEmpty())
            e.file.lines = tidy(e.below);
        else
            e.file.lines = tidy(QVector<QByteArray>{e.head} + e.below);
    }
    return entries;
}

}  // namespace

const QVector<ListLayoutChoice>& ListLayoutChoices() {
    static const QVector<ListLayoutChoice> choices{
        {QStringLiteral("plain"), QStringLiteral("Text files (*.txt)"), {ListFormat::Plain}},
        {QStringLiteral("files-bbs"),
         QStringLiteral("FILES.BBS, names in 12 columns, lines below indented (FILES.BBS *.bbs)"),
         {ListFormat::FilesBbs, BbsLayout::Spaces}},
        {QStringLiteral("files-bbs-plus"),
         QStringLiteral("FILES.BBS, names in 13 columns, lines below marked + (FILES.BBS *.bbs)"),
         {ListFormat::FilesBbs, BbsLayout::Plus}},
        {QStringLiteral("files-bbs-pipe"),
         QStringLiteral("FILES.BBS with size and date, lines below marked at column 32 (FILES.BBS *.bbs)"),
         {ListFormat::FilesBbs, BbsLayout::Pipe}},
        {QStringLiteral("synchronet"),
         QStringLiteral("FILES.BBS with a 58-character summary line, the description below (FILES.BBS *.bbs)"),
         {ListFormat::Synchronet}},
        {QStringLiteral("descript-ion"), QStringLiteral("DESCRIPT.ION (DESCRIPT.ION *.ion)"),
         {ListFormat::DescriptIon}},
    };
    return choices;
}

// The pointer leads into the static list, so it stays valid after the call and must not be freed.
const ListLayoutChoice* FindListLayout(const QString& key) {
    for (const ListLayoutChoice& c : ListLayoutChoices())
        if (c.key == key) return &c;
    return nullptr;
}

QString ListLayoutKeys() {
    QStringList keys;
    for (const ListLayoutChoice& c : ListLayoutChoices()) keys << c.key;
    const QString last = keys.takeLast();
    return keys.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Empty lines at the start go as well.
QVector<QByteArray> ListDescriptionLines(const QByteArray& text) {
    return tidy(splitLines(text));
}

QByteArray ShortDescription(const QVector<QByteArray>& lines) {
    QByteArray chosen;
    for (const QByteArray& line : lines) {
        const QByteArray text = withoutFrame(collapsed(line));
        // The untrimmed line is tested, because withoutFrame would already have removed blocks at
        // its ends and a banner could pass for words.
        const bool art = std::any_of(line.begin(), line.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 0xB0 && u <= 0xDF;
        });
        if (!art && hasWords(text)) {
            chosen = text;
            break;
        }
        // Fallback when no line qualifies: the first one that has anything left after trimming,
        // even if it is art.
        if (chosen.isEmpty()) chosen = text;
    }
    if (chosen.size() <= kShortDescriptionWidth) return chosen;
    // Cut between words where that keeps most of the line, as file bases do.
    QByteArray cut = chosen.left(kShortDescriptionWidth);
    if (chosen[kShortDescriptionWidth] != ' ') {
        const qsizetype space = cut.lastIndexOf(' ');
        // The limit is 58 * 2 / 3 = 38. With the last space at 50 the cut falls there; with it at
        // 20 the text is cut inside the word at 58 instead, so that most of the width is used.
        if (space >= kShortDescriptionWidth * 2 / 3) cut.truncate(space);
    }
    return trimmedEnd(cut);
}

QByteArray ListEntry(const ListLayout& layout, const QString& name, qint64 size, const QDate& date,
                     const QVector<QByteArray>& lines) {
    if (layout.format == ListFormat::DescriptIon) {
        if (lines.isEmpty()) return {};
        QByteArray text;
        if (lines.size() == 1) {
            text = lines[0];
        } else {
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0) text += "\\n";
                // Backslashes are doubled before the lines are joined, so a backslash followed by
                // n in the text is not taken for a line break on reading.
                text += QByteArray(lines[i]).replace('\\', "\\\\");
            }
            text += kLongMark;
        }
        return nameBytes(name) + ' ' + text + kCrLf;
    }
    const Columns cols = columnsOf(layout);
    // leftJustified pads but does not shorten, so a long name stays whole and moves its
    // description to the right.
    QByteArray head = nameBytes(name).leftJustified(cols.nameField, ' ');
    if (layout.format == ListFormat::FilesBbs && layout.bbs == BbsLayout::Pipe) {
        // A long name takes room from the size's column, so the description keeps its own.
        const QByteArray digits = QByteArray::number(size);
        head = nameBytes(name);
        // Name, blanks and size fill 21 columns: a 5-character name and a 5-digit size get 11
        // blanks. Two blanks, the 8-character date and two more then bring the description to
        // column 33.
        head += QByteArray(std::max<qsizetype>(1, 21 - head.size() - digits.size()), ' ') + digits;
        head += "  " + date.toString(QStringLiteral("MM-dd-yy")).toLatin1() + "  ";
    } else {
        head += ' ';
    }
    QVector<QByteArray> shown = lines;
    QByteArray first;
    if (layout.format == ListFormat::Synchronet) {
        first = lines.isEmpty() ? kNoDescriptionText : ShortDescription(lines);
        // The summary alone says all a one-line description says.
        if (shown.size() == 1 && shown[0] == first) shown.clear();
    } else {
        first = shown.isEmpty() ? kNoDescriptionText : shown.takeFirst();
    }
    QByteArray out = trimmedEnd(head + first.left(cols.width)) + kCrLf;
    // Trimming leaves an empty line inside the description as a bare mark, or as a wholly empty
    // line in the Spaces layout; readBbs restores both.
    for (const QByteArray& line : shown) out += trimmedEnd(cols.continuation + line.left(cols.width)) + kCrLf;
    return out;
}

ListLayout DetectListLayout(const QString& fileName, const QByteArray& bytes) {
    const QString leaf = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    if (leaf.compare(QStringLiteral("DESCRIPT.ION"), Qt::CaseInsensitive) == 0 || bytes.contains(kLongMark))
        return {ListFormat::DescriptIon};
    const QVector<QByteArray> lines = splitLines(bytes);
    int heads = 0, pipeHeads = 0, pipeLines = 0, plusLines = 0, blankLines = 0;
    for (const QByteArray& raw : lines) {
        const QByteArray line = trimmedEnd(raw);
        if (line.isEmpty()) continue;
        // This test must come before the one for indented lines, which a pipe line would also
        // meet.
        if (isPipeContinuation(line)) {
            ++pipeLines;
        } else if (line.startsWith('+')) {
            ++plusLines;
        } else if (isBlank(line[0])) {
            ++blankLines;
        } else if (!isHeaderLine(line)) {
            ++heads;
            if (pipeHead().match(cp437ToUnicode(line)).hasMatch()) ++pipeHeads;
        }
    }
    // One pipe line is enough; otherwise at least half of the name lines must carry size and date,
    // as 3 of 5 do (6 >= 5).
    if (pipeLines > 0 || (pipeHeads > 0 && pipeHeads * 2 >= heads)) return {ListFormat::FilesBbs, BbsLayout::Pipe};
    if (plusLines > blankLines) return {ListFormat::FilesBbs, BbsLayout::Plus};
    // A summary above the whole description, in most of the entries that have lines below.
    int multi = 0, summaries = 0;
    // Synchronet and Spaces lists have the same shape, so the entries are read as Spaces and each
    // name line is compared with the summary ShortDescription makes from the text below. Exactly
    // half matching, such as 2 of 4, still means Spaces, and so does an empty list.
    for (const BbsEntry& e : readBbs(lines, {ListFormat::FilesBbs, BbsLayout::Spaces})) {
        if (e.below.isEmpty()) continue;
        ++multi;
        if (e.head == ShortDescription(tidy(e.below))) ++summaries;
    }
    if (multi > 0 && summaries * 2 > multi) return {ListFormat::Synchronet};
    return {ListFormat::FilesBbs, BbsLayout::Spaces};
}

QVector<ListedFile> ReadList(const QByteArray& bytes, const ListLayout& layout) {
    const QVector<QByteArray> lines = splitLines(bytes);
    if (layout.format == ListFormat::DescriptIon) return readDescriptIon(lines);
    QVector<ListedFile> files;
    for (BbsEntry& e : readBbs(lines, layout)) files << std::move(e.file);
    return files;
}

QVector<QByteArray> WithoutPlaceholders(const QVector<QByteArray>& lines) {
    static const QStringList exact{
        QStringLiteral("no description available"), QStringLiteral("no description"),
        QStringLiteral("description not available"), QStringLiteral("no description given"),
        QStringLiteral("no file id!"), QStringLiteral("no file_id.diz"), QStringLiteral("no desc"),
        QStringLiteral("n/a"), QStringLiteral("none"), QStringLiteral("-"), QStringLiteral("?")};
    QVector<QByteArray> kept;
    for (const QByteArray& line : lines) {
        // The comparison ignores frames, spacing, letter case and final full stops, so "** N/A **"
        // is a placeholder too. Lines that stay are kept in their original form.
        const QString text = cp437ToUnicode(withoutFrame(collapsed(line))).toLower();
        QString bare = text;
        while (bare.endsWith(QLatin1Char('.'))) bare.chop(1);
        const bool placeholder = (!text.isEmpty() && exact.contains(bare)) ||
                                 text.startsWith(QStringLiteral("uploaded by")) ||
                                 text.startsWith(QStringLiteral("uploader:"));
        if (!placeholder) kept << line;
    }
    kept = tidy(kept);
    // Frame lines alone are no description.
    const bool words = std::any_of(kept.begin(), kept.end(), [](const QByteArray& l) {
        return std::any_of(l.begin(), l.end(), isAsciiAlnum);
    });
    return words ? kept : QVector<QByteArray>{};
}

}  // namespace quarrow
