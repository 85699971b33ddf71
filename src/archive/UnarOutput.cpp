/*
 * Turns the JSON text of a listing into UnarEntry records in one pass, in the order lsar gave
 * them. The document and its format name are checked first, then each entry in turn, and the first
 * field that does not fit ends the whole parse with false. Small helpers read flags, sizes and
 * times; a bad size refuses the listing, while a bad time only leaves the entry without one. The
 * entries are filled as the loop goes, so they count only when the result is true.
 */
#include "archive/UnarOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quarrow {

namespace {

// lsar writes flags as 0/1 numbers (some builds as booleans).
bool Flag(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key, a string or a fraction makes toInt() give 0, so such a flag reads as not set.
    return v.isBool() ? v.toBool() : v.toInt() != 0;
}

// A size field: absent is `fallback`; present it must be a whole number of 0 or more.
bool Size(const QJsonObject& o, const char* key, qint64 fallback, qint64& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        out = fallback;
        return true;
    }
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // 9.0e15 lies just below 2^53, so each whole number let through is exact in a double. The
    // range is tested before the cast, which is undefined for a value qint64 cannot hold; 1.5
    // fails because it casts to 1.
    if (d < 0 || d > 9.0e15 || d != double(qint64(d))) return false;
    out = qint64(d);
    return true;
}

// "2025-02-14 13:21:10 +0000" as local time.
QDateTime LsarTime(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) ([+-])(\\d\\d)(\\d\\d)$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDateTime at(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                       QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()),
                       Qt::UTC);
    // The pattern checks digits only, so a date such as 2025-02-30 gets this far and is dropped
    // here.
    if (!at.isValid()) return {};
    const int offset = (m.captured(8).toInt() * 60 + m.captured(9).toInt()) * 60;
    // The offset is taken away to reach UTC: 13:21:10 +0200 has an offset of 7200 seconds and
    // becomes 11:21:10 UTC.
    return at.addSecs(m.captured(7) == QLatin1String("+") ? -offset : offset).toLocalTime();
}

}  // namespace

bool ParseLsarListing(const QByteArray& json, const QStringList& formats,
                      std::vector<UnarEntry>& entries, QString* format) {
    entries.clear();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject top = doc.object();
    const QString name = top.value(QLatin1String("lsarFormatName")).toString();
    // Set before the format is checked, so the caller also learns the name of a format it refuses.
    if (format) *format = name;
    if (!formats.contains(name)) return false;
    const QJsonValue contents = top.value(QLatin1String("lsarContents"));
    if (!contents.isArray()) return false;
    const QJsonArray list = contents.toArray();
    entries.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isObject()) return false;
        const QJsonObject o = list[i].toObject();
        const QJsonValue index = o.value(QLatin1String("XADIndex"));
        const QJsonValue fileName = o.value(QLatin1String("XADFileName"));
        // Keeps entries[k].index equal to k.
        if (!index.isDouble() || index.toDouble() != double(i) || !fileName.isString())
            return false;
        UnarEntry e;
        e.index = int(i);
        e.name = fileName.toString();
        if (e.name.isEmpty()) return false;
        e.isDirectory = Flag(o, "XADIsDirectory");
        if (!Size(o, "XADFileSize", 0, e.size) || !Size(o, "XADCompressedSize", -1, e.packedSize))
            return false;
        e.modified = LsarTime(o.value(QLatin1String("XADLastModificationDate")).toString());
        e.method = o.value(QLatin1String("XADCompressionName")).toString();
        // A special entry is marked and kept, not left out, since dropping it would shift the
        // places of those after it.
        e.isSpecial = Flag(o, "XADIsLink") || Flag(o, "XADIsHardLink") ||
                      Flag(o, "XADIsResourceFork") || Flag(o, "XADIsCharacterDevice") ||
                      Flag(o, "XADIsBlockDevice") || Flag(o, "XADIsFIFO");
        e.encrypted = Flag(o, "XADIsEncrypted");
        // ARC, LHA and ZOO keep CRC-16 (as ARC computes it), LBR the CCITT one (0: none),
        // RAR a CRC-32.
        static const struct {
            const char* key;
            UnarEntry::Check check;
        } kChecks[] = {{"ARCCRC16", UnarEntry::Check::Crc16},
                       {"LHACRC16", UnarEntry::Check::Crc16},
                       {"ZooCRC16", UnarEntry::Check::Crc16},
                       {"LBRCRC16", UnarEntry::Check::Crc16Ccitt},
                       {"RARCRC32", UnarEntry::Check::Crc32}};
        for (const auto& c : kChecks) {
            const QJsonValue v = o.value(QLatin1String(c.key));
            if (!v.isDouble()) continue;
            const double d = v.toDouble();
            // 4294967295 is the largest 32-bit value. A check that is present but negative,
            // fractional or too large refuses the listing, while an absent one leaves Check::None.
            if (d < 0 || d > 4294967295.0 || d != double(quint32(d))) return false;
            e.crc = quint32(d);
            e.check = c.check;
        }
        // Zero means no check for the LBR key alone; a zero under the other keys stays a real
        // check value.
        if (e.check == UnarEntry::Check::Crc16Ccitt && e.crc == 0) e.check = UnarEntry::Check::None;
        entries.push_back(std::move(e));
    }
    return true;
}

}  // namespace quarrow
