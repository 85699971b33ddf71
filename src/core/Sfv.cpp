/*
 * Reads and writes SFV check files line by line. Parsing works on bytes and decodes a name only
 * after its CRC has been split off, so each name's encoding is judged separately. Writing always
 * uses UTF-8 for names.
 */
#include "core/Sfv.h"

#include <QStringDecoder>

#include "core/Cp437.h"

namespace quarrow {

namespace {

QString decodeName(const QByteArray& bytes) {
    // A single invalid sequence, such as a lone 0x81, sends the whole name to CP437.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? cp437ToUnicode(bytes) : text;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

QVector<SfvEntry> ParseSfv(const QByteArray& bytes) {
    QVector<SfvEntry> entries;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const QByteArray line = bytes.mid(start, end - start).trimmed();
        // Stepping over one byte leaves an empty line between CR and LF, which is skipped below.
        start = end + 1;
        if (line.isEmpty() || line.startsWith(';')) continue;
        // Splitting at the last blank lets names hold blanks: "my file.zip 0A1B2C3D" gives "my
        // file.zip".
        const qsizetype blank = std::max(line.lastIndexOf(' '), line.lastIndexOf('\t'));
        if (blank <= 0) continue;
        const QByteArray crc = line.mid(blank + 1);
        if (crc.size() != 8 || !std::all_of(crc.begin(), crc.end(), isHex)) continue;
        const QByteArray name = line.left(blank).trimmed();
        if (name.isEmpty()) continue;
        entries.append({decodeName(name), crc.toUInt(nullptr, 16)});
    }
    return entries;
}

QByteArray FormatSfv(const QVector<SfvEntry>& entries, const QString& comment) {
    QByteArray out;
    if (!comment.isEmpty()) out += "; " + comment.toUtf8() + "\r\n";
    // Leading zeros are filled in: 0x1A2B is written as 00001A2B, as ParseSfv demands eight
    // digits.
    for (const SfvEntry& entry : entries)
        out += entry.name.toUtf8() + ' ' +
               QByteArray::number(entry.crc, 16).toUpper().rightJustified(8, '0') + "\r\n";
    return out;
}

}  // namespace quarrow
