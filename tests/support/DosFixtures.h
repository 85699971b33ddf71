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

// One file of an ACE archive.
struct AceFile {
    AceFile(QByteArray name, QByteArray data, quint8 method = 0, quint16 flags = 0,
            bool folder = false)
        : name(std::move(name)), data(std::move(data)), method(method), flags(flags),
          folder(folder) {}
    QByteArray name;  // stored as given, '\\' between folders
    QByteArray data;  // stored as given, whatever the method says
    quint8 method = 0;   // 0 stored, 1 ACE 1.0's LZ77, 2 ACE 2.0's blocked method
    quint16 flags = 0;   // beyond ADDSIZE: 0x4000 password, 0x8000 solid
    bool folder = false;
};

// An ACE 1.0 archive: the main header, then each file's header and data. Every header's
// CRC is the low 16 bits of a CRC-32 left without its final inversion, as is each file's
// CRC (of data); where each file's header starts is put in headerAt. (unace 1.2 wants at
// least four bytes after the name inside a file header, zeros here, else it ends the
// archive there without a word; and its header CRC is no plain CRC-32's.)
QByteArray MakeAce(const QVector<AceFile>& files, QVector<qint64>* headerAt = nullptr);

}  // namespace quarrow::test
