/*
 * Checks a release description against a box of columns and lines, and rewrites its text to fit
 * one. The check works on bytes: they are split into lines, stripped of escape sequences and
 * measured, and each broken rule becomes one finding that names the lines concerned. The two
 * editing functions work on QString text instead, share the small line helpers near the end and
 * keep no state, so they can run in either order.
 */
#include "core/DescriptionRules.h"

#include "core/ReleaseText.h"
#include "core/Sauce.h"
#include "core/TextEncoding.h"

namespace quarrow {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "line 3" or "lines 3, 5".
QString lineList(const QVector<int>& numbers) {
    // Callers pass at least one number; an empty vector would give "lines " with nothing after it.
    QStringList texts;
    for (int n : numbers) texts << QString::number(n);
    return (numbers.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
           texts.join(QStringLiteral(", "));
}

// The line without its ANSI escape sequences (ESC [ parameters final-byte, or ESC and one
// byte), so that colour codes count neither as columns nor as text.
QByteArray withoutAnsi(const QByteArray& line) {
    // Most lines hold no escape byte and are returned without building a copy.
    if (!line.contains('\x1b')) return line;
    QByteArray out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\x1b') {
            out += line[i];
            continue;
        }
        // The inner loop stops on the final byte (0x40 to 0x7e) and the outer ++i steps over it. A
        // sequence the line cuts off swallows the rest of the line, and an ESC as last byte simply
        // disappears.
        if (i + 1 < line.size() && line[i + 1] == '[') {
            i += 2;
            while (i < line.size() && !(quint8(line[i]) >= 0x40 && quint8(line[i]) <= 0x7e)) ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// Blanks, control bytes and colour codes show nothing; any other byte (CP437 art too) does.
bool hasVisibleCharacter(const QVector<QByteArray>& lines) {
    // 0xff is left out because it is the no-break space in code page 437, which draws nothing.
    for (const QByteArray& line : lines)
        for (char c : withoutAnsi(line))
            if (quint8(c) > 0x20 && quint8(c) != 0x7f && quint8(c) != 0xff) return true;
    return false;
}

}  // namespace

const QStringList& DescriptionNames() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QStringList names = {QStringLiteral("file_id.diz"), QStringLiteral("FILE_ID.ANS"),
                                      QStringLiteral("DESC.SDI"), QStringLiteral("DESCRIPT.ION")};
    return names;
}

QVector<QByteArray> DescriptionLines(const QByteArray& bytes) {
    QByteArray text = bytes;
    // Everything from the first Ctrl-Z on is dropped, even if more text follows it.
    const qsizetype eof = text.indexOf('\x1a');
    if (eof >= 0) text.truncate(eof);
    QVector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines << text.mid(start, i - start);
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line: "a\r\nb" gives "a" and "b", not three lines.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Keeps a last line that has no break; when the text ends in one, start equals the size and
    // nothing is added.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

int DisplayColumns(const QByteArray& line) {
    int columns = 0;
    // A tab at column 3 moves to (3 / 8 + 1) * 8 = 8, and one already at 8 moves on to 16.
    for (char c : withoutAnsi(line)) columns = c == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
    return columns;
}

int DisplayColumns(const QByteArray& line, bool utf8) {
    if (!utf8) return DisplayColumns(line);
    // A character takes one column however many bytes UTF-8 spends on it.
    int columns = 0;
    const QString text = QString::fromUtf8(withoutAnsi(line));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane is two QChars; the high surrogate has already been
        // counted.
        if (text[i].isLowSurrogate()) continue;
        columns = text[i] == u'\t' ? (columns / 8 + 1) * 8 : columns + 1;
    }
    return columns;
}

QVector<Finding> CheckDescription(const QByteArray& bytes, const DescriptionLimits& limits) {
    // The rules hold for what a file area shows: the SAUCE trailer left out, ANSI art played
    // out into its lines. The notes look at the bytes themselves.
    const QByteArray text = SplitSauce(bytes).text;
    const QVector<QByteArray> lines = DescriptionLines(PlainBytesOf(bytes, TextKind::Description));
    const QVector<QByteArray> rawLines = DescriptionLines(text);
    const EncodingGuess encoding = DetectEncoding(text);
    if (!hasVisibleCharacter(lines)) return {{FindingKind::DizEmpty, QStringLiteral("no visible character")}};
    // Empty lines after the text are the editor's leftovers, no lines of the description.
    qsizetype counted = lines.size();
    while (counted > 0 && withoutAnsi(lines[counted - 1]).trimmed().isEmpty()) --counted;
    // Decides how widths are measured: for UTF-8 by decoded characters, otherwise one column a
    // byte.
    const bool utf8 = encoding.encoding == TextEncoding::Utf8;
    QVector<int> blank, trailing, highBytes, ansi;
    QStringList wide;
    for (int i = 0; i < counted; ++i) {
        const QByteArray line = withoutAnsi(lines[i]);
        const int number = i + 1;
        // Both limits are inclusive: with the defaults, 45 columns and 10 lines pass, 46 and 11
        // are reported.
        const int columns = DisplayColumns(line, utf8);
        if (columns > limits.columns)
            wide << QStringLiteral("line %1 (%2)").arg(number).arg(columns);
        // The empty case must come first, since back() needs at least one byte; it also keeps a
        // line of blanks from being reported twice.
        if (line.trimmed().isEmpty())
            blank << number;
        else if (isBlank(line.back()))
            trailing << number;
    }
    // These numbers count lines of the stored bytes, whereas those above count lines after the art
    // is played out, so the two can differ for the same description.
    for (int i = 0; i < rawLines.size(); ++i) {
        const QByteArray& raw = rawLines[i];
        if (raw.contains('\x1b')) ansi << i + 1;
        for (char c : raw) {
            if (quint8(c) >= 0x80) {
                highBytes << i + 1;
                // One high byte is enough to list the line; going on would list its number again.
                break;
            }
        }
    }
    QString highWhat = QStringLiteral("high bytes (CP437 art)");
    if (encoding.encoding == TextEncoding::Utf8) highWhat = QStringLiteral("UTF-8 text");
    else if (encoding.encoding == TextEncoding::Latin1 || encoding.latin1Hint)
        highWhat = QStringLiteral("high bytes (Latin-1 letters)");

    // Rule findings come before the notes, and each kind of problem gives one finding however many
    // lines have it.
    QVector<Finding> findings;
    if (!wide.isEmpty())
        findings.append({FindingKind::DizTooWide,
                         QStringLiteral("wider than %1 columns: ").arg(limits.columns) +
                             wide.join(QStringLiteral(", "))});
    if (counted > limits.lines)
        findings.append({FindingKind::DizTooLong,
                         QStringLiteral("%1 lines (limit %2)").arg(counted).arg(limits.lines)});
    if (!blank.isEmpty())
        findings.append({FindingKind::DizBlankLine, QStringLiteral("blank ") + lineList(blank)});
    if (!trailing.isEmpty())
        findings.append(
            {FindingKind::DizBlankLine, QStringLiteral("trailing blanks on ") + lineList(trailing)});
    if (!highBytes.isEmpty())
        findings.append({FindingKind::DizNote,
                         highWhat + QStringLiteral(" on ") + lineList(highBytes)});
    if (!ansi.isEmpty())
        findings.append(
            {FindingKind::DizNote, QStringLiteral("ANSI escape codes on ") + lineList(ansi)});
    return findings;
}

namespace {

QStringList editorLines(const QString& text) {
    QString t = text;
    // CR LF has to be folded first; replacing lone CRs before it would turn each pair into two
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // The break after the last line makes no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString joined(const QStringList& lines) {
    QString out;
    // The last line gets its break as well, and an empty list gives an empty text.
    for (const QString& line : lines) out += line + QStringLiteral("\r\n");
    return out;
}

QString rightTrimmed(const QString& line) {
    // Only the right end is cut, because leading blanks are the indent that places the art.
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t')) --end;
    return line.left(end);
}

}  // namespace

QString TrimDescription(const QString& text) {
    QStringList kept;
    for (const QString& line : editorLines(text)) {
        const QString trimmed = rightTrimmed(line);
        if (!trimmed.isEmpty()) kept << trimmed;
    }
    return joined(kept);
}

QString WrapDescription(const QString& text, int columns) {
    if (columns < 1) return text;
    QStringList out;
    for (const QString& original : editorLines(text)) {
        QString line = rightTrimmed(original);
        if (line.size() <= columns) {
            out << line;
            continue;
        }
        qsizetype indentSize = 0;
        while (indentSize < line.size() && line[indentSize] == u' ') ++indentSize;
        // An indent as wide as the box would leave no room for text, so it is dropped.
        if (indentSize >= columns) {
            line = line.mid(indentSize);
            indentSize = 0;
        }
        // Art that is indented far keeps its place only on its first line.
        const QString indent = indentSize <= columns / 4 ? line.left(indentSize) : QString();
        bool first = true;
        while (line.size() > columns) {
            qsizetype cut = line.lastIndexOf(QLatin1Char(' '), columns);
            // No blank after the indent that fits: cut the word at the box's edge.
            const qsizetype minimum = first ? indentSize : indent.size();
            // The search starts at index columns, so a blank just past the edge counts: with 10
            // columns, "aaaa bbbbb ccc" is cut at index 10 into "aaaa bbbbb" and "ccc". A cut
            // inside the indent, or -1 for no blank, must be replaced, or the next line would be
            // as long as this one and the loop would not end.
            if (cut <= minimum) cut = columns;
            out << rightTrimmed(line.left(cut));
            QString rest = line.mid(cut);
            while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
            // With 45 columns an indent of up to 45 / 4 = 11 blanks is repeated here; a deeper one
            // leaves continuations at the left edge.
            line = indent + rest;
            first = false;
        }
        if (!rightTrimmed(line).trimmed().isEmpty()) out << rightTrimmed(line);
    }
    return joined(out);
}

}  // namespace quarrow
