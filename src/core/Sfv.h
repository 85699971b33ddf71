#pragma once

// The SFV check file of a release directory: one "NAME CRC32" line per file, ';' comments.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace quarrow {

struct SfvEntry {
    QString name;  // as listed, relative to the .sfv file's directory
    quint32 crc = 0;

    bool operator==(const SfvEntry&) const = default;
};

// The listed files of an SFV file, in its order. Lines that are comments, blank or carry no
// CRC of eight hex digits after the last blank are passed over. Names are read as UTF-8
// when they are valid UTF-8, else as CP437 (files written on DOS).
QVector<SfvEntry> ParseSfv(const QByteArray& bytes);

// The file: a comment line, then "NAME CRC" with the CRC in eight upper-case hex digits,
// every line ended by CR LF.
QByteArray FormatSfv(const QVector<SfvEntry>& entries, const QString& comment);

}  // namespace quarrow
