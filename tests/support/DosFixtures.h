#pragma once

// Archives of DOS-era formats no Debian tool writes, built byte by byte from their published
// layouts, so that the readers Quarrow runs (lsar/unar, unace) see real archives.

#include <QByteArray>
#include <QVector>

namespace quarrow::test {

// The CRC-16 of ARC, LHA and ZOO (polynomial 0xA001, reflected, starting at 0).
quint16 Crc16Arc(const QByteArray& bytes);

// One file of a ZOO archive; dir is its folder ("" for none, '/' between levels), longName a
// name beyond 8.3 kept beside the short one.
struct ZooFile {
    ZooFile(QByteArray name, QByteArray data, bool lzw = false, QByteArray dir = {},
            QByteArray longName = {})
        : name(std::move(name)), data(std::move(data)), lzw(lzw), dir(std::move(dir)),
          longName(std::move(longName)) {}
    QByteArray name;  // 8.3
    QByteArray data;
    bool lzw = false;  // method 1 (LZW, 13 bits at most) instead of stored
    QByteArray dir;
    QByteArray longName;
};

// A ZOO 2.x archive: the 42-byte archive header, a chain of type-2 directory entries (each
// with its CRC-16 and the CRC-16 of its data) and the empty entry that ends the chain. Where
// each file's packed data starts is put in dataAt.
QByteArray MakeZoo(const QVector<ZooFile>& files, QVector<qint64>* dataAt = nullptr);

// ZOO's LZW: 9 to 13 bit codes, least significant bit first, 256 clears the table (sent
// first and whenever it is full), 257 ends the data.
QByteArray ZooLzw(const QByteArray& data);

}  // namespace quarrow::test
