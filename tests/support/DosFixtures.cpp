/*
 * Builds whole ZOO and ACE archives in memory by appending little-endian fields to a QByteArray.
 * MakeZoo packs a file's data if asked, works out absolute offsets from the bytes already written,
 * and seals each file's entry with a CRC-16 patched in once the entry is complete. MakeAce writes
 * no offsets: each header carries its own length and CRC, and a file's data directly follows its
 * header. Names and sizes must fit the fields they are cast to.
 */
#include "support/DosFixtures.h"

#include <zlib.h>

#include <QHash>

namespace quarrow::test {

namespace {

constexpr quint32 kZooTag = 0xFDC4A7DC;

void Put16(QByteArray& b, quint16 v) {
    b += char(v & 0xff);
    b += char(v >> 8);
}

void Put32(QByteArray& b, quint32 v) {
    Put16(b, quint16(v & 0xffff));
    Put16(b, quint16(v >> 16));
}

// 1991-03-15 12:00 in DOS form.
constexpr quint16 kDosDate = (11 << 9) | (3 << 5) | 15;
constexpr quint16 kDosTime = 12 << 11;

// The fixed 56 bytes of a directory entry (its own CRC left 0).
QByteArray ZooEntry(quint8 method, quint32 next, quint32 offset, quint16 crc, quint32 size,
                    quint32 packed, const QByteArray& name, quint16 varLength, bool last) {
    // The appends must add up to 56 bytes, since MakeZoo computes offsets with that size and
    // patches the CRC in at bytes 54 and 55.
    QByteArray e;
    Put32(e, kZooTag);
    e += char(2);  // type
    e += char(method);
    Put32(e, next);
    Put32(e, offset);
    Put16(e, last ? 0 : kDosDate);
    Put16(e, last ? 0 : kDosTime);
    Put16(e, crc);
    Put32(e, size);
    Put32(e, packed);
    e += char(last ? 0 : 2);  // version needed to extract: 2.x
    e += char(last ? 0 : (method ? 1 : 0));
    e += char(0);  // deleted
    e += char(0);  // structure
    Put32(e, 0);   // comment
    Put16(e, 0);   // its length
    // Padded or cut to exactly 13 bytes so that later fields keep their place; an 8.3 name takes
    // at most 12, which leaves a terminating zero.
    e += name.leftJustified(13, '\0', true);
    Put16(e, varLength);
    e += char(last ? 0 : 127);  // time zone unknown
    Put16(e, 0);                // the entry's CRC
    return e;
}

}  // namespace

quint16 Crc16Arc(const QByteArray& bytes) {
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray ZooLzw(const QByteArray& data) {
    constexpr int kClear = 256, kEnd = 257, kFirst = 258, kMaxBits = 13;
    QByteArray out;
    quint32 acc = 0;
    int held = 0;
    const auto put = [&](int code, int bits) {
        acc |= quint32(code) << held;
        held += bits;
        while (held >= 8) {
            out += char(acc & 0xff);
            acc >>= 8;
            held -= 8;
        }
    };
    QHash<QByteArray, int> table;
    int next = kFirst, bits = 9;
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i) table.insert(QByteArray(1, char(i)), i);
        next = kFirst;
        bits = 9;
    };
    reset();
    put(kClear, bits);
    QByteArray w;
    for (const char c : data) {
        // The longest known string is grown byte by byte; single bytes are always in the table, so
        // w has a code whenever it is written. For "aaa" the codes are 256, 97, 258, 257.
        QByteArray wc = w + c;
        if (table.contains(wc)) {
            w = std::move(wc);
            continue;
        }
        put(table.value(w), bits);
        if (next < (1 << kMaxBits)) {
            table.insert(wc, next++);
            // A decoder learns each string one code later than this table does, so the width grows
            // only when next passes the power of two: adding 511 leaves next at 512 and 9 bits,
            // adding 512 makes it 513 and 10 bits.
            if (next > (1 << bits) && bits < kMaxBits) ++bits;
        } else {
            // The clear code goes out before reset, while bits is still 13, because the reader
            // drops back to 9 bits only after seeing it.
            put(kClear, bits);
            reset();
        }
        w = QByteArray(1, c);
    }
    if (!w.isEmpty()) put(table.value(w), bits);
    put(kEnd, bits);
    if (held) out += char(acc & 0xff);
    return out;
}

QByteArray MakeZoo(const QVector<ZooFile>& files, QVector<qint64>* dataAt) {
    constexpr quint32 kStart = 42;
    QByteArray zoo = QByteArray("ZOO 2.10 Archive.\x1a").leftJustified(20, '\0');
    Put32(zoo, kZooTag);
    Put32(zoo, kStart);
    Put32(zoo, quint32(-qint32(kStart)));
    zoo += char(2);  // version needed for the archive: 2.0
    zoo += char(0);
    zoo += char(1);  // header type
    Put32(zoo, 0);   // no comment
    Put16(zoo, 0);
    zoo += char(1);  // archive-level version flag
    for (const ZooFile& f : files) {
        const QByteArray packed = f.lzw ? ZooLzw(f.data) : f.data;
        const QByteArray longName = f.longName.isEmpty() ? QByteArray() : f.longName + '\0';
        const QByteArray dir = f.dir.isEmpty() ? QByteArray() : f.dir + '\0';
        QByteArray var;
        var += char(longName.size());
        var += char(dir.size());
        var += longName + dir;
        Put16(var, 0);            // system: MS-DOS
        var += QByteArray(3, 0);  // attributes
        var += char(0);           // no generations
        Put16(var, 0);            // version number
        // zoo does not hold this entry yet, so its 56 bytes and var are added. For a first file
        // with no folder or long name, var is 10 bytes and the data starts at 42 + 56 + 10 = 108;
        // 5 stored bytes put next at 113.
        const quint32 offset = quint32(zoo.size() + 56 + var.size());
        const quint32 next = offset + quint32(packed.size());
        QByteArray e = ZooEntry(f.lzw ? 1 : 0, next, offset, Crc16Arc(f.data),
                                quint32(f.data.size()), quint32(packed.size()), f.name,
                                quint16(var.size()), false) + var;
        // Taken over the fixed part and var together while bytes 54 and 55 are still zero; a later
        // change to e would invalidate it.
        const quint16 crc = Crc16Arc(e);
        e[54] = char(crc & 0xff);
        e[55] = char(crc >> 8);
        if (dataAt) dataAt->push_back(offset);
        zoo += e + packed;
    }
    zoo += ZooEntry(0, 0, 0, 0, 0, 0, {}, 0, true);
    return zoo;
}

namespace {

quint32 AceCrc(const QByteArray& b) {
    // zlib inverts its result at the end; inverting again undoes that, so empty data gives
    // 0xFFFFFFFF.
    return ~quint32(crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

QByteArray AceHeader(const QByteArray& body) {
    QByteArray h;
    Put16(h, quint16(AceCrc(body) & 0xffff));
    Put16(h, quint16(body.size()));
    return h + body;
}

}  // namespace

QByteArray MakeAce(const QVector<AceFile>& files, QVector<qint64>* headerAt) {
    constexpr quint32 kDosTimeDate = quint32(kDosDate) << 16 | kDosTime;
    QByteArray main;
    main += char(0);  // main header
    Put16(main, 0);
    main += "**ACE**";
    main += char(10);  // version needed: 1.0
    main += char(10);  // made by 1.0
    main += char(0);   // on MS-DOS
    main += char(0);   // first volume
    Put32(main, kDosTimeDate);
    main += QByteArray(8, '\0');
    main += char(0);  // no authenticity string (unace refuses a main header without its size)
    QByteArray ace = AceHeader(main);
    for (const AceFile& f : files) {
        QByteArray body;
        body += char(1);  // file header
        Put16(body, quint16(0x0001 | f.flags));  // ADDSIZE: the packed size follows
        // Packed and original size are equal even for methods 1 and 2, because the data is never
        // compressed here.
        Put32(body, quint32(f.data.size()));
        Put32(body, quint32(f.data.size()));
        Put32(body, kDosTimeDate);
        Put32(body, f.folder ? 0x10 : 0x20);
        Put32(body, AceCrc(f.data));
        body += char(f.method);
        body += char(f.method ? 2 : 0);  // quality
        Put16(body, f.method ? 0x0a : 0);  // dictionary bits - 10
        Put16(body, 0);                     // reserved
        Put16(body, quint16(f.name.size()));
        body += f.name;
        body += QByteArray(4, '\0');
        if (headerAt) headerAt->push_back(ace.size());
        ace += AceHeader(body) + f.data;
    }
    return ace;
}

}  // namespace quarrow::test
