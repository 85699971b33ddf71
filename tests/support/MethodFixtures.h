#pragma once

// ZIP archives whose entries carry compressed bytes as given, of any method: for the
// methods no writer here makes (Zstandard), and for damaged copies whose headers still
// agree with one another (cut data, lying sizes), so that only the data is wrong.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace quarrow::test {

struct PackedEntry {
    QByteArray name;
    quint16 method = 0;
    quint16 flags = 0;
    QByteArray packed;  // the entry's compressed bytes as stored
    quint32 crc = 0;
    quint32 size = 0;   // declared uncompressed size
};

// Writes the archive; false on failure.
bool WritePackedZip(const QString& path, const QVector<PackedEntry>& entries);

// The entries of a ZIP as stored (compressed bytes, method, flags, CRC, size), read from its
// central directory and local headers; empty when it cannot be read so.
QVector<PackedEntry> ReadPackedZip(const QString& path);

// CRC-32 of bytes.
quint32 CrcOf(const QByteArray& bytes);

}  // namespace quarrow::test
