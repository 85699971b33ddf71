#pragma once

// The records a rewrite writes around the entries' data: the local header and central
// record of an added file, the central record of a kept entry at its new offset, and the end
// records, with Zip64 fields wherever a count, size or offset needs them.

#include <QByteArray>
#include <ctime>

#include "archive/ZipStructure.h"

namespace quarrow {

// The DOS time and date of when in local time; 1980-01-01 for anything earlier.
void DosDateTime(time_t when, quint16& dosTime, quint16& dosDate);

// What the records of an added file say of it.
struct AddedRecord {
    QByteArray name;  // as stored: UTF-8, a folder's ending with '/'
    quint16 flags = 0;
    quint16 method = 0;
    quint16 needed = 10;  // the version needed to extract
    quint16 dosTime = 0, dosDate = 0;
    bool zip64 = false;  // Zip64 sizes in the local header, written before the data
    quint32 crc = 0;
    quint64 compressed = 0, uncompressed = 0;
    quint32 external = 0;  // the Unix mode and the DOS attributes
};

QByteArray LocalHeader(const AddedRecord& e);
// Appends the central record of an added file whose local header lies at offset.
void AppendCentralRecord(const AddedRecord& e, quint64 offset, QByteArray& central);
// Appends the central record of a kept entry with its new local-header offset; Zip64 values
// stay where they were, and an offset beyond 4 GiB gets a Zip64 extra. False when that
// extra does not fit.
bool AppendKeptCentralRecord(const ZipCentralEntry& e, quint64 offset, QByteArray& central);
// The end records of count entries whose central directory lies at centralOffset, written
// at recordPos: the Zip64 record and locator when needed, then the end record and comment.
QByteArray EndRecords(quint64 count, qint64 centralOffset, qint64 centralSize, qint64 recordPos,
                      const QByteArray& comment);

}  // namespace quarrow
