/*
 * Writes and reads back minimal ZIP files whose entries keep their compressed bytes untouched, so
 * an entry of any method can be stored without an encoder. WritePackedZip builds the local and
 * central parts side by side and joins them at the end; ReadPackedZip starts from the end record,
 * walks the central directory and follows each entry to its data. Method, size and CRC pass
 * through unchecked.
 */
#include "support/MethodFixtures.h"

#include <zlib.h>

#include <QFile>

namespace quarrow::test {

namespace {

void Le16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void Le32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}
quint32 Get(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | quint8(b[at + i]);
    return v;
}

}  // namespace

quint32 CrcOf(const QByteArray& bytes) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

bool WritePackedZip(const QString& path, const QVector<PackedEntry>& entries) {
    QByteArray out, central;
    for (const PackedEntry& e : entries) {
        const quint32 offset = quint32(out.size());
        // The 26 bytes that local and central headers share in the same order; after the 4-byte
        // signature they complete a 30-byte local header.
        const auto common = [&](QByteArray& b) {
            Le16(b, 63);  // version needed
            Le16(b, e.flags);
            Le16(b, e.method);
            Le16(b, 0x6000);  // 12:00
            Le16(b, 0x1a21);  // 1993-01-01
            Le32(b, e.crc);
            Le32(b, quint32(e.packed.size()));
            Le32(b, e.size);
            Le16(b, quint16(e.name.size()));
            Le16(b, 0);  // extra
        };
        Le32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += e.packed;
        Le32(central, 0x02014b50);
        Le16(central, 63);  // made by: MS-DOS
        common(central);
        Le16(central, 0);  // comment
        Le16(central, 0);  // disk
        Le16(central, 0);  // internal attributes
        Le32(central, 0x20);
        Le32(central, offset);
        central += e.name;
    }
    // out holds only the local parts so far, so its size is where the directory will start: one
    // entry with a 5-byte name and 10 packed bytes gives 30 + 5 + 10 = 45.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    Le32(out, 0x06054b50);
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, quint16(entries.size()));
    Le16(out, quint16(entries.size()));
    Le32(out, quint32(central.size()));
    Le32(out, centralOffset);
    Le16(out, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

QVector<PackedEntry> ReadPackedZip(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray z = f.readAll();
    const qsizetype end = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > z.size()) return {};
    const int count = int(Get(z, end + 10, 2));
    qsizetype at = qsizetype(Get(z, end + 16, 4));
    QVector<PackedEntry> entries;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > z.size() || Get(z, at, 4) != 0x02014b50) return {};
        PackedEntry e;
        e.flags = quint16(Get(z, at + 8, 2));
        e.method = quint16(Get(z, at + 10, 2));
        // CRC and sizes come from the central record, because a local header with bit 3 set may
        // hold zeros for them.
        e.crc = Get(z, at + 16, 4);
        const quint32 packed = Get(z, at + 20, 4);
        e.size = Get(z, at + 24, 4);
        const int nameLength = int(Get(z, at + 28, 2));
        const int extraLength = int(Get(z, at + 30, 2));
        const int commentLength = int(Get(z, at + 32, 2));
        const qsizetype local = qsizetype(Get(z, at + 42, 4));
        e.name = z.mid(at + 46, nameLength);
        if (local + 30 > z.size()) return {};
        // The local header's own name and extra lengths are used, as its extra field may differ in
        // length from the central one.
        const qsizetype data = local + 30 + Get(z, local + 26, 2) + Get(z, local + 28, 2);
        // mid would quietly shorten data that runs past the end, so the whole read gives an empty
        // list instead, dropping entries already read.
        if (data + packed > quint64(z.size())) return {};
        e.packed = z.mid(data, packed);
        e.flags &= ~quint16(0x0008);  // the sizes are in the headers WritePackedZip writes
        entries << e;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

}  // namespace quarrow::test
