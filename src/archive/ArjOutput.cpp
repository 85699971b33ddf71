#include "archive/ArjOutput.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>

#include "core/Cp437.h"
#include "core/NameEncoding.h"

namespace quarrow {

namespace {

const QByteArray kRule = "------------ ---------- ---------- -----";

QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// "001) name": the number and the name's bytes.
bool SequenceLine(const QByteArray& line, int& number, QByteArray& name) {
    int i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i < 3 || i > 9 || line.size() < i + 3 || line[i] != ')' || line[i + 1] != ' ') return false;
    number = line.left(i).toInt();
    name = line.mid(i + 2);
    return !name.isEmpty();
}

QDateTime ArjTime(int yy, int mo, int dd, int hh, int mi, int ss) {
    // Two-digit years: DOS dates begin in 1980.
    const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    return QDateTime(QDate(year, mo, dd), QTime(hh, mi, ss));
}

}  // namespace

QString ArjNameText(const QByteArray& raw) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    return utf8.hasError() ? DecodeName(raw, CurrentNameCodePage()) : text;
}

bool ParseArjListing(const QByteArray& text, std::vector<ArjEntry>& entries) {
    // Archives of ARJ 0.20 have no attributes: the column is blank.
    static const QRegularExpression stats(QStringLiteral(
        "^ *(\\d+) +(\\S+) +(\\d+) +(\\d+) +(\\d+\\.\\d+) +(\\d\\d)-(\\d\\d)-(\\d\\d) "
        "(\\d\\d):(\\d\\d):(\\d\\d)(?: +(\\S+))? +(\\S+)"));
    static const QRegularExpression total(QStringLiteral("^ *(\\d+) files +(\\d+) +(\\d+) "));
    entries.clear();
    const QList<QByteArray> lines = Lines(text);
    // The column header: the one before the first rule; BPMGS's G marks a garbled entry.
    int start = -1, garbledColumn = -1;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith("------------ ---------- ---------- ----- ")) {
            start = i + 1;
            const int bpmgs = lines[i - 1].indexOf("BPMGS");
            garbledColumn = bpmgs >= 0 ? bpmgs + 3 : -1;
            break;
        }
        // An archive with no entry has no column header.
        if (lines[i].startsWith("     0 file(s)")) return true;
    }
    if (start < 0) return false;
    for (int i = start; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith(kRule)) {
            if (i + 1 >= lines.size()) return false;
            const auto m = total.match(QString::fromLatin1(lines[i + 1]));
            return m.hasMatch() && m.captured(1).toLongLong() == qint64(entries.size());
        }
        int number = 0;
        QByteArray name;
        if (SequenceLine(line, number, name) && i + 1 < lines.size()) {
            const QString next = QString::fromLatin1(lines[i + 1]);
            const auto m = stats.match(next);
            if (m.hasMatch()) {
                if (number != int(entries.size()) + 1) return false;
                ArjEntry e;
                e.number = number;
                e.rawName = name;
                e.name = ArjNameText(name);
                e.size = m.captured(3).toLongLong();
                e.packedSize = m.captured(4).toLongLong();
                e.modified = ArjTime(m.captured(6).toInt(), m.captured(7).toInt(),
                                     m.captured(8).toInt(), m.captured(9).toInt(),
                                     m.captured(10).toInt(), m.captured(11).toInt());
                e.attributes = m.captured(12);
                const QChar type = e.attributes.isEmpty() ? QChar('-') : e.attributes[0];
                e.isDirectory = type == QLatin1Char('d');
                e.isSpecial = QStringLiteral("ulcbps").contains(type);
                e.garbled = garbledColumn >= 0 && garbledColumn < next.size() &&
                            next[garbledColumn] != QLatin1Char(' ');
                entries.push_back(e);
                ++i;
                continue;
            }
        }
        if (line.trimmed().startsWith("SymLink -> ") && !entries.empty())
            entries.back().isSpecial = true;
    }
    return false;
}

namespace {

// The part of a report line after its verb (Testing, Extracting, or the skip of an encrypted
// file): the entry's name and its verdict; false for a line that reports no entry.
bool ReportedRest(const QByteArray& line, const QByteArray& extractDir, QByteArray& rest,
                  bool& encrypted) {
    static const QByteArray skipped = "File is password encrypted, Skipped ";
    encrypted = false;
    if (extractDir.isEmpty() && line.startsWith("Testing ")) {
        rest = line.mid(8);
    } else if (!extractDir.isEmpty() && line.startsWith("Extracting ")) {
        rest = line.mid(11);
    } else if (line.startsWith(skipped)) {
        rest = line.mid(skipped.size());
        encrypted = true;
    } else {
        return false;
    }
    return true;
}

// The verdict of what follows an entry's name on its report line; none when the line is not
// that entry's (another name that starts the same, another target).
std::optional<ArjVerdict> VerdictAfter(QByteArray after, bool encrypted, const QByteArray& extractDir,
                                       const QByteArray& name) {
    if (encrypted) return after.isEmpty() ? std::optional(ArjVerdict::Encrypted) : std::nullopt;
    if (!after.isEmpty() && after[0] != ' ') return std::nullopt;
    after = after.trimmed();
    if (!extractDir.isEmpty()) {
        const QByteArray to = "to " + extractDir + name;
        if (!after.startsWith(to)) return std::nullopt;
        after = after.mid(to.size()).trimmed();
    }
    // arj warns of a file from another system (ARJ 0.20's) before its verdict.
    static const QByteArray otherOs = ", Warning! Binary file from a different OS";
    if (after.startsWith(otherOs)) after = after.mid(otherOs.size()).trimmed();
    return after == "OK"           ? ArjVerdict::Ok
           : after == "CRC error!" ? ArjVerdict::BadCrc
                                   : ArjVerdict::Failed;
}

}  // namespace

std::vector<ArjVerdict> ParseArjReport(const QByteArray& text, const std::vector<ArjEntry>& entries,
                                       const QByteArray& extractDir) {
    std::vector<ArjVerdict> verdicts(entries.size(), ArjVerdict::NotReported);
    size_t next = 0;  // reports come in listing order
    for (const QByteArray& line : Lines(text)) {
        QByteArray rest;
        bool encrypted = false;
        if (!ReportedRest(line, extractDir, rest, encrypted)) continue;
        for (size_t i = next; i < entries.size(); ++i) {
            const QByteArray& name = entries[i].rawName;
            if (!rest.startsWith(name)) continue;
            const std::optional<ArjVerdict> verdict =
                VerdictAfter(rest.mid(name.size()), encrypted, extractDir, name);
            if (!verdict) continue;
            verdicts[i] = *verdict;
            next = i + 1;
            break;
        }
    }
    return verdicts;
}

}  // namespace quarrow
