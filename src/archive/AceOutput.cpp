/*
 * Turns the text unace prints into data in two steps that share the same line splitting and the
 * same starting point, the "Processing archive: " line. The listing parser builds the entries and
 * refuses the whole text at the first line that does not fit. The report parser then walks a test
 * or extract report beside such entries, so it needs them in the order unace was given them. It
 * does not refuse a text: whatever it could not tie to an entry stays NotReported.
 */
#include "archive/AceOutput.h"

#include <QList>
#include <QRegularExpression>
#include <set>

#include "core/NameEncoding.h"

namespace quarrow {

namespace {

// Takes one CR off each line, so both line endings compare equal below. Text ending in a newline
// yields a last empty line, which the callers skip or accept.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

const QByteArray kBanner = QByteArrayLiteral("UNACE v1.2    public version");
const QByteArray kTableHead = QByteArrayLiteral("Date    |Time |Packed     |Size     |Ratio|File");

// The lines after "Processing archive: NAME", or -1 when unace did not get that far.
qsizetype AfterProcessing(const QList<QByteArray>& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("Processing archive: ")) return i + 1;
    return -1;
}

// "15.03.91|12:00|        17|       17| 100%|*NAME": dd.mm.yy, as DOS dates run from 1980.
QDateTime RowTime(int day, int month, int year2, int hour, int minute) {
    // 91 gives 1991, 80 gives 1980 and 79 gives 2079.
    const int year = year2 >= 80 ? 1900 + year2 : 2000 + year2;
    const QDateTime t(QDate(year, month, day), QTime(hour, minute));
    // An impossible date such as 00.00.80 becomes a null QDateTime, and the row is still accepted.
    return t.isValid() ? t : QDateTime();
}

}  // namespace

// On false, entries may still hold the rows read before the refusal, so callers must not use them.
bool ParseAceListing(const QByteArray& text, std::vector<AceEntry>& entries) {
    entries.clear();
    const QList<QByteArray> lines = Lines(text);
    qsizetype i = AfterProcessing(lines);
    if (i < 0) return false;
    while (i < lines.size() && lines[i].isEmpty()) ++i;
    if (i >= lines.size() || lines[i] != kTableHead) return false;
    ++i;
    static const QRegularExpression row(QStringLiteral(
        "^(\\d\\d)\\.(\\d\\d)\\.(\\d\\d)\\|(\\d\\d):(\\d\\d)\\| *(\\d{1,10})\\| *(\\d{1,10})\\| *(\\d{1,4})%\\|([ *])(.+)$"));
    static const QRegularExpression total(
        QStringLiteral("^ +(\\d{1,12})\\| *(\\d{1,12})\\| *(\\d{1,4})%\\| (\\d{1,10}) files?$"));
    qint64 packedSum = 0, sizeSum = 0;
    for (; i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QByteArray& line = lines[i];
        // Latin-1 keeps every byte of the name as it is.
        const QRegularExpressionMatch m = row.match(QString::fromLatin1(line));
        if (!m.hasMatch()) return false;
        AceEntry e;
        e.index = int(entries.size());
        e.rawName = m.captured(10).toLatin1();
        // Bytes above 0x7F pass, as names may be in a DOS code page; control characters refuse the
        // listing.
        for (const char c : e.rawName)
            if (quint8(c) < 0x20) return false;
        e.name = DecodeName(e.rawName, CurrentNameCodePage());
        e.modified = RowTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                             m.captured(4).toInt(), m.captured(5).toInt());
        e.packedSize = m.captured(6).toLongLong();
        e.size = m.captured(7).toLongLong();
        e.encrypted = m.captured(9) == QLatin1String("*");
        packedSum += e.packedSize;
        sizeSum += e.size;
        entries.push_back(std::move(e));
    }
    ++i;  // the blank line after the rows
    if (i >= lines.size()) return false;
    const QRegularExpressionMatch m = total.match(QString::fromLatin1(lines[i]));
    // Rows with packed sizes 17 and 20 need a closing line with 37 and a count of 2. A row lost or
    // added makes the count or a sum differ.
    if (!m.hasMatch() || m.captured(1).toLongLong() != packedSum ||
        m.captured(2).toLongLong() != sizeSum || m.captured(4).toLongLong() != qint64(entries.size()))
        return false;
    for (++i; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) return false;
    // A folder entry is told only by what lies inside it.
    std::set<QByteArray> folders;
    for (const AceEntry& e : entries) {
        const QByteArray& n = e.rawName;
        // "a/b/c" records "a" and "a/b". A slash at position 0 ends the loop at once, so such a
        // name records no folder.
        for (qsizetype at = n.indexOf('/'); at > 0; at = n.indexOf('/', at + 1)) folders.insert(n.left(at));
    }
    // Both sizes must be 0 as well: an entry with data stays a file even when another name lies
    // below it.
    for (AceEntry& e : entries)
        e.isDirectory = e.size == 0 && e.packedSize == 0 && folders.count(e.rawName) > 0;
    return true;
}

std::vector<AceVerdict> ParseAceReport(const QByteArray& text, const std::vector<AceEntry>& entries) {
    std::vector<AceVerdict> verdicts(entries.size(), AceVerdict::NotReported);
    const QList<QByteArray> lines = Lines(text);
    qsizetype i = AfterProcessing(lines);
    if (i < 0) return verdicts;
    // Yields the next line that is not blank, or an empty array once the report is used up. An
    // empty array equals no name from a parsed listing, so a report cut short ends the loop below.
    const auto next = [&]() -> QByteArray {
        while (i < lines.size() && lines[i].isEmpty()) ++i;
        return i < lines.size() ? lines[i++] : QByteArray();
    };
    for (size_t k = 0; k < entries.size(); ++k) {
        // Once a name is out of step, no later line can be tied to an entry, so this one and the
        // rest stay NotReported.
        if (next() != entries[k].rawName) return verdicts;
        const QByteArray said = next();
        if (said == " Analyzing          CRC OK" || said == " Extracting          CRC OK") {
            verdicts[k] = AceVerdict::Ok;
        } else if (said == " Analyzing          CRC-check error" ||
                   said == " Extracting          CRC-check error") {
            // The loop goes on after a bad checksum, unlike after the verdicts below, which
            // return.
            verdicts[k] = AceVerdict::BadCrc;
        } else if (said == "Found passworded file. Decryption not supported.") {
            verdicts[k] = AceVerdict::Encrypted;
            return verdicts;
        } else if ((said == " Analyzing" || said == " Extracting") &&
                   next() == "File compressed with unknown method. Decompression not possible.") {
            verdicts[k] = AceVerdict::Unsupported;
            return verdicts;
        } else {
            // Also reached when " Analyzing" or " Extracting" is followed by some other line,
            // which the condition above has by then consumed.
            verdicts[k] = AceVerdict::Failed;
            return verdicts;
        }
    }
    return verdicts;
}

}  // namespace quarrow
