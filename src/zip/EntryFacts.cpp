/*
 * Gathers what libzip knows about one entry into a plain EntryFacts value and offers the small
 * conversions used to show or total such values. ReadEntryFacts does the gathering, passing names
 * and comments through DecodeStoredText; the other functions are pure arithmetic or formatting
 * that accept extreme sizes and dates.
 */
#include "zip/EntryFacts.h"

#include <sys/stat.h>
#include <zip.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Cp437.h"

namespace quarrow {

// The Unix mode sits in the upper 16 bits, and the mask drops the file type: 0x81A40000 gives
// 0100644, then 0644.
unsigned EntryFacts::unixMode() const {
    if (madeBy != ZIP_OPSYS_UNIX) return 0;
    return (attributes >> 16) & 07777;
}

// libzip's strict form is UTF-8, so bytes equal to it can be read as they are; a difference means
// that libzip converted them, and the raw bytes are decoded as CP437.
QString DecodeStoredText(const QByteArray& raw, const QByteArray& strict) {
    if (raw == strict) return QString::fromUtf8(raw);
    return cp437ToUnicode(raw);
}

bool ReadEntryFacts(zip_t* archive, quint64 index, EntryFacts& facts, int* zipError) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0) {
        if (zipError) *zipError = zip_error_code_zip(zip_get_error(archive));
        return false;
    }
    // Reset only after the stat succeeded, so a failure leaves the caller's facts untouched, and
    // fields libzip does not mark valid keep their defaults.
    facts = EntryFacts();
    facts.index = int(index);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    facts.rawName = raw ? QByteArray(raw) : QByteArray();
    facts.name = DecodeStoredText(facts.rawName, strict ? QByteArray(strict) : facts.rawName);
    zip_uint32_t length = 0;
    const char* comment = zip_file_get_comment(archive, index, &length, ZIP_FL_ENC_RAW);
    if (comment && length > 0) {
        const QByteArray rawComment(comment, qsizetype(length));
        zip_uint32_t strictLength = 0;
        const char* strictComment =
            zip_file_get_comment(archive, index, &strictLength, ZIP_FL_ENC_STRICT);
        facts.comment = DecodeStoredText(
            rawComment,
            strictComment ? QByteArray(strictComment, qsizetype(strictLength)) : rawComment);
    }
    // Sizes are unsigned in libzip; clamping keeps a huge one from turning negative.
    if (st.valid & ZIP_STAT_SIZE) facts.size = qint64(std::min<zip_uint64_t>(st.size, INT64_MAX));
    if (st.valid & ZIP_STAT_COMP_SIZE)
        facts.packedSize = qint64(std::min<zip_uint64_t>(st.comp_size, INT64_MAX));
    if (st.valid & ZIP_STAT_CRC) facts.crc = st.crc;
    if (st.valid & ZIP_STAT_COMP_METHOD) facts.method = st.comp_method;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
        facts.encrypted = st.encryption_method != ZIP_EM_NONE;
    if (st.valid & ZIP_STAT_MTIME) facts.modified = st.mtime;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0) {
        facts.madeBy = opsys;
        facts.attributes = attributes;
    }
    facts.isDirectory = facts.rawName.endsWith('/');
    // If the attributes could not be read, opsys is still 0, which is not Unix, so no link is
    // reported.
    facts.isSymlink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    return true;
}

// Month, day and two-digit year in local time: 5 March 2024, 14:07 gives "03-05-24 14:07".
QString DosDateTimeText(time_t when) {
    struct tm local;
    if (when <= 0 || !localtime_r(&when, &local)) return QStringLiteral("00-00-00 00:00");
    char text[32];
    snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
             local.tm_year % 100, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

// 200 bytes packed to 50 give 75, and packed to 500 give -150; the clamp keeps the result within
// qint16.
qint16 PercentSaved(qint64 size, qint64 packedSize) {
    if (size <= 0) return 0;
    const double saved = std::round((double(size) - double(packedSize)) * 100.0 / double(size));
    return qint16(std::clamp(saved, -32768.0, 100.0));
}

qint16 PercentOf(qint64 done, qint64 total) {
    if (total <= 0 || done >= total) return 100;
    if (done <= 0) return 0;
    // Multiplying first is exact but could overflow for a large done. The other branch divides
    // total instead, which cannot be zero there because total exceeds done.
    const qint64 percent = done <= std::numeric_limits<qint64>::max() / 100 ? done * 100 / total
                                                                            : done / (total / 100);
    return qint16(std::min<qint64>(100, percent));
}

// Expects a to be zero or more, as largest - a would overflow otherwise; comparing before adding
// avoids the overflow itself.
qint64 SaturatingAdd(qint64 a, qint64 b) {
    const qint64 largest = std::numeric_limits<qint64>::max();
    return b > largest - a ? largest : a + b;
}

}  // namespace quarrow
