/*
 * Builds ZIP headers and directory records as byte strings in memory; nothing here reads or writes
 * a file, so the caller must place each piece at the offset it passed in. An added file gets its
 * local header first, then a central record naming where that header lies, while a kept entry has
 * its old central record patched or rebuilt. The end records come last, once the size and position
 * of the central directory are known. Throughout, a 32-bit field holding kMax32 sends the reader
 * to a Zip64 extra, which lists just the values so marked, in a fixed order.
 */
#include "archive/RewriteRecords.h"

#include <time.h>

#include <algorithm>

#include "archive/ZipFormat.h"

namespace quarrow {

using namespace zipformat;

namespace {

// Where the local-header offset sits inside a central record's Zip64 extra, or -1.
int Zip64OffsetPosition(const ZipCentralEntry& e) {
    // Offsets into the fixed part of a central record: 20 is the compressed size, 24 the
    // uncompressed size, 42 the local header offset.
    const char* p = e.record.constData();
    if (Get32(p + 42) != kMax32) return -1;
    const QByteArray extra = e.extra();
    for (const ExtraBlock& b : ParseExtra(extra)) {
        if (b.id != kZip64ExtraId) continue;
        // Each size marked kMax32 puts 8 bytes ahead of the offset. With both marked, skip is 16
        // and the block needs at least 24 bytes; a shorter one holds no offset to patch.
        const int skip = 8 * ((Get32(p + 24) == kMax32) + (Get32(p + 20) == kMax32));
        if (b.size < skip + 8) return -1;
        return kCentralSize + e.name.size() + b.dataOffset + skip;
    }
    return -1;
}

// No values give no block at all, not an empty one, so callers can use isEmpty() on the result to
// tell whether the record needs Zip64.
QByteArray Zip64Extra(const QByteArray& values) {
    QByteArray extra;
    if (values.isEmpty()) return extra;
    Put16(extra, kZip64ExtraId);
    Put16(extra, quint16(values.size()));
    return extra + values;
}

}  // namespace

void DosDateTime(time_t when, quint16& dosTime, quint16& dosDate) {
    struct tm tm {};
    localtime_r(&when, &tm);
    if (tm.tm_year < 80) {  // DOS dates start in 1980
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    // Seconds are stored halved, so 13:45:31 becomes 13, 45 and 15 and reads back as 13:45:30.
    dosTime = quint16((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    // The year has 7 bits counted from 1980, so it is capped at 207 (2107), which gives 127.
    // Without the cap a later year would overflow the field.
    dosDate =
        quint16(((std::min(tm.tm_year, 207) - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// The length depends only on the name and zip64, not on the sizes or CRC. Without zip64 both sizes
// must be below kMax32, since they are cut to 32 bits.
QByteArray LocalHeader(const AddedRecord& e) {
    QByteArray h;
    h.reserve(kLocalSize + e.name.size() + 20);
    Put32(h, kLocalSig);
    Put16(h, e.needed);
    Put16(h, e.flags);
    Put16(h, e.method);
    Put16(h, e.dosTime);
    Put16(h, e.dosDate);
    Put32(h, e.crc);
    Put32(h, e.zip64 ? kMax32 : quint32(e.compressed));
    Put32(h, e.zip64 ? kMax32 : quint32(e.uncompressed));
    Put16(h, quint16(e.name.size()));
    Put16(h, e.zip64 ? 20 : 0);
    h += e.name;
    if (e.zip64) {
        Put16(h, kZip64ExtraId);
        Put16(h, 16);
        // The Zip64 block puts the uncompressed size first, the reverse of the 32-bit fields
        // above, and here holds both sizes even when they are small.
        Put64(h, e.uncompressed);
        Put64(h, e.compressed);
    }
    return h;
}

void AppendCentralRecord(const AddedRecord& e, quint64 offset, QByteArray& central) {
    // Each value is judged by itself, whatever e.zip64 says. The test is >= because kMax32 itself
    // is the marker. A small file at 5 GiB gets an extra with the offset alone, 12 bytes in all,
    // and version 45.
    const bool bigU = e.uncompressed >= kMax32, bigC = e.compressed >= kMax32, bigO = offset >= kMax32;
    QByteArray values;
    if (bigU) Put64(values, e.uncompressed);
    if (bigC) Put64(values, e.compressed);
    if (bigO) Put64(values, offset);
    const QByteArray extra = Zip64Extra(values);
    const quint16 made = quint16((3 << 8) | (extra.isEmpty() ? 20 : 45));  // Unix
    Put32(central, kCentralSig);
    Put16(central, made);
    Put16(central, extra.isEmpty() ? e.needed : quint16(45));
    Put16(central, e.flags);
    Put16(central, e.method);
    Put16(central, e.dosTime);
    Put16(central, e.dosDate);
    Put32(central, e.crc);
    Put32(central, bigC ? kMax32 : quint32(e.compressed));
    Put32(central, bigU ? kMax32 : quint32(e.uncompressed));
    Put16(central, quint16(e.name.size()));
    Put16(central, quint16(extra.size()));
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.external);
    Put32(central, bigO ? kMax32 : quint32(offset));
    central += e.name;
    central += extra;
}

bool AppendKeptCentralRecord(const ZipCentralEntry& e, quint64 offset, QByteArray& central) {
    QByteArray record = e.record;
    const int inExtra = Zip64OffsetPosition(e);
    // An existing Zip64 slot is reused even for a small new offset: the 32-bit field stays kMax32
    // and the record keeps its length. data() detaches the copy, so e.record is unchanged.
    if (inExtra >= 0) {
        Set64(record.data() + inExtra, offset);
    } else if (offset < kMax32) {
        Set32(record.data() + 42, quint32(offset));
    } else {
        // No slot exists and the offset needs 64 bits, so the Zip64 block is rebuilt in its
        // required order: sizes already marked, the offset, then the disk number as 4 bytes if
        // marked.
        const char* p = e.record.constData();
        QByteArray values;
        if (Get32(p + 24) == kMax32) Put64(values, e.uncompressedSize);
        if (Get32(p + 20) == kMax32) Put64(values, e.compressedSize);
        Put64(values, offset);
        if (Get16(p + 34) == kMax16) Put32(values, e.diskStart);
        QByteArray extra = Zip64Extra(values);
        const QByteArray old = e.extra();
        // The other extra blocks are carried over with their 4-byte id and length; the old Zip64
        // block is left out because the new one replaces it.
        for (const ExtraBlock& b : ParseExtra(old))
            if (b.id != kZip64ExtraId) extra += old.mid(b.dataOffset - 4, b.size + 4);
        // The extra's length field has 16 bits. Returning here leaves central as it was.
        if (extra.size() > kMax16) return false;
        record = e.record.left(kCentralSize + e.name.size()) + extra + e.comment();
        char* q = record.data();
        // Name and comment lengths still hold, so only the version, the extra length and the
        // offset marker change. A version above 45 is kept.
        Set16(q + 6, std::max<quint16>(Get16(q + 6), 45));
        Set16(q + 30, quint16(extra.size()));
        Set32(q + 42, kMax32);
    }
    central += record;
    return true;
}

QByteArray EndRecords(quint64 count, qint64 centralOffset, qint64 centralSize, qint64 recordPos,
                      const QByteArray& comment) {
    QByteArray end;
    const bool zip64 =
        count >= kMax16 || quint64(centralOffset) >= kMax32 || quint64(centralSize) >= kMax32;
    if (zip64) {
        Put32(end, kZip64EocdSig);
        // The record's size field does not count its own signature and size field, hence the 12
        // bytes taken off.
        Put64(end, kZip64EocdSize - 12);
        Put16(end, (3 << 8) | 45);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, count);
        Put64(end, count);
        Put64(end, quint64(centralSize));
        Put64(end, quint64(centralOffset));
        Put32(end, kZip64LocatorSig);
        Put32(end, 0);
        // The locator gives the absolute position of the Zip64 record, so the returned bytes must
        // be written exactly at recordPos.
        Put64(end, quint64(recordPos));
        Put32(end, 1);
    }
    Put32(end, kEocdSig);
    Put16(end, 0);
    Put16(end, 0);
    // Values too large for these fields are capped at the marker: 70000 entries show as 65535 here
    // and as 70000 in the Zip64 record. The comment length below also has 16 bits, so the caller
    // must keep the comment within 65535 bytes.
    Put16(end, quint16(std::min<quint64>(count, kMax16)));
    Put16(end, quint16(std::min<quint64>(count, kMax16)));
    Put32(end, quint32(std::min<quint64>(quint64(centralSize), kMax32)));
    Put32(end, quint32(std::min<quint64>(quint64(centralOffset), kMax32)));
    Put16(end, quint16(comment.size()));
    end += comment;
    return end;
}

}  // namespace quarrow
