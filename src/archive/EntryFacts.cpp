/*
 * Describes one archive entry as an EntryFacts, by two routes: ReadEntryFacts asks an archive
 * opened by libzip, CentralEntryFacts works from a central record alone. The second route repeats
 * libzip's rules for names, comments and times so that both give the same facts, and returns false
 * where it cannot. Text on both routes depends on the code page current at the time of the call.
 * The libzip route leaves the entry's flags unset; CentralFlags supplies them afterwards from its
 * own read of the file. The helpers at the end turn times and sizes into text and percentages that
 * stay in range.
 */
#include "archive/EntryFacts.h"

#include <sys/stat.h>
#include <zip.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/Cp437.h"
#include "core/NameEncoding.h"
#include "archive/Crc32.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

// Unix hosts keep st_mode in the upper 16 bits of the attributes. The mask drops the file type and
// keeps permissions with setuid, setgid and sticky: 0x81A40000 gives 0100644, then 0644. Other
// hosts give 0.
unsigned EntryFacts::unixMode() const {
    if (madeBy != ZIP_OPSYS_UNIX) return 0;
    return (attributes >> 16) & 07777;
}

// Checks form only: each lead byte must be followed by its number of 10xxxxxx bytes. Control bytes
// other than tab, LF and CR fail, so a NUL does too; empty text passes.
bool LibzipUtf8(const QByteArray& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t') continue;
        int more = 0;
        if ((c & 0xe0) == 0xc0)
            more = 1;
        else if ((c & 0xf0) == 0xe0)
            more = 2;
        else if ((c & 0xf8) == 0xf0)
            more = 3;
        else
            return false;
        // A sequence cut off by the end fails here, before its bytes are read: E2 82 alone has i =
        // 0, more = 2, n = 2.
        if (i + more >= n) return false;
        for (int k = 1; k <= more; ++k)
            if ((p[i + k] & 0xc0) != 0x80) return false;
        i += more;
    }
    return true;
}

bool LibzipAscii(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = uchar(ch);
        return (c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t';
    });
}

// strict is the text after libzip's own conversion. Equal bytes mean that it converted nothing, so
// they are read as UTF-8; a difference means libzip took them for CP437, and the user's code page
// decides from the raw bytes instead.
QString DecodeStoredText(const QByteArray& raw, const QByteArray& strict) {
    if (raw == strict) return QString::fromUtf8(raw);
    return DecodeName(raw, CurrentNameCodePage());
}

// On failure facts is left untouched and zipError, when given, receives libzip's code.
bool ReadEntryFacts(zip_t* archive, quint64 index, EntryFacts& facts, int* zipError) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0) {
        if (zipError) *zipError = zip_error_code_zip(zip_get_error(archive));
        return false;
    }
    // Reset first: a field whose valid bit libzip does not set below keeps its default, not a
    // value from an earlier entry.
    facts = EntryFacts();
    facts.index = int(index);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    facts.rawName = raw ? QByteArray(raw) : QByteArray();
    // Without a strict name the raw one is passed twice, which makes DecodeStoredText read it as
    // UTF-8.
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
    facts.isSymlink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    return true;
}

namespace {

// Bytes that read the same as CP437 (libzip's table) and as they are: NUL and printable
// ASCII but DEL.
bool SameAsCp437(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = uchar(ch);
        return c == 0 || (c > 31 && c < 127);
    });
}

// The text of an Info-ZIP Unicode extra field (id) that libzip puts in place of stored,
// when there is one that it takes.
std::optional<QByteArray> UnicodeExtra(const QByteArray& extra, quint16 id,
                                       const QByteArray& stored) {
    for (const zipformat::ExtraBlock& b : zipformat::ParseExtra(extra)) {
        if (b.id != id) continue;
        const char* q = extra.constData() + b.dataOffset;
        // The block holds a version byte, the CRC of the stored text in four bytes, then the UTF-8
        // text, so a size of 9 leaves 4 bytes of text. A CRC that differs means the stored text
        // was changed after the block was written. The first block with the id decides; later ones
        // are not tried.
        if (b.size < 5 || q[0] != 1) return std::nullopt;
        const quint32 crc = Crc32(0, stored.constData(), size_t(stored.size()));
        if (zipformat::Get32(q + 1) != crc) return std::nullopt;
        const QByteArray text(q + 5, b.size - 5);
        if (text.isEmpty() || !LibzipUtf8(text)) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

// A stored name or comment as libzip gives it and DecodeStoredText then reads it. Names
// come from libzip as C strings (cut at a NUL), comments with their length. False where
// libzip refuses the archive.
bool DecodeLikeLibzip(const QByteArray& stored, bool flaggedUtf8, const QByteArray& extra,
                      quint16 extraId, bool cString, QString& out) {
    const auto cut = [cString](QByteArray text) {
        if (cString) {
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0) text.truncate(nul);
        }
        return text;
    };
    // A usable Unicode extra field wins over the UTF-8 flag and the code page alike.
    if (const std::optional<QByteArray> unicode = UnicodeExtra(extra, extraId, stored)) {
        out = QString::fromUtf8(cut(*unicode));
        return true;
    }
    if (flaggedUtf8) {
        // The whole stored text is checked, before any cut, so bad bytes behind a NUL still refuse
        // it.
        if (!LibzipUtf8(stored)) return false;
        out = QString::fromUtf8(cut(stored));
        return true;
    }
    const QByteArray raw = cut(stored);
    // Printable ASCII is given as it is; anything else is converted from CP437, which
    // changes it unless every byte reads the same.
    const NameCodePage page = CurrentNameCodePage();
    out = LibzipAscii(stored) || (page == NameCodePage::Cp437 && SameAsCp437(raw))
              ? QString::fromUtf8(raw)
              : DecodeName(raw, page);
    return true;
}

// libzip's DOS time: local time, mktime deciding on daylight saving.
time_t DosTime(quint16 dosTime, quint16 dosDate) {
    struct tm tm {};
    tm.tm_isdst = -1;
    // tm_year counts from 1900 and tm_mon from 0: date 0x5A21 gives 125, 0 and day 1, which is 1
    // January 2025. A zero date is month -1, day 0 of 1980, which mktime normalises to 30 November
    // 1979.
    tm.tm_year = ((dosDate >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((dosDate >> 5) & 15) - 1;
    tm.tm_mday = dosDate & 31;
    tm.tm_hour = (dosTime >> 11) & 31;
    tm.tm_min = (dosTime >> 5) & 63;
    // Seconds are stored halved: a stored 29 becomes 58.
    tm.tm_sec = (dosTime << 1) & 62;
    return mktime(&tm);
}

}  // namespace

// The file is parsed at most once, and only when some entry's method needs its flags. An index
// beyond what was read leaves facts.flags as it was.
void CentralFlags::fill(EntryFacts& facts) {
    if (!MethodNeedsFlags(facts.method)) return;
    if (!read_) {
        // Set before the read, so that a failed one is not repeated for every further entry.
        read_ = true;
        ZipLayout layout;
        if (ReadLayout(path_, layout) == 0) {
            flags_.reserve(layout.entries.size());
            for (const ZipCentralEntry& c : layout.entries) flags_.push_back(c.flags);
        }
    }
    if (facts.index >= 0 && size_t(facts.index) < flags_.size()) facts.flags = flags_[size_t(facts.index)];
}

bool CentralEntryName(const ZipCentralEntry& c, QString& name) {
    return DecodeLikeLibzip(c.name, c.utf8, c.extra(), 0x7075, true, name);
}

// On false, facts is either untouched or partly filled, depending on which check failed.
bool CentralEntryFacts(const ZipCentralEntry& c, int index, EntryFacts& facts) {
    if (c.method == 99) return false;  // WinZip AES: libzip reads the method from its extra
    // libzip refuses padding after the last extra block, and takes names as C strings.
    const QByteArray extra = c.extra();
    qsizetype blocks = 0;
    // Each block takes a 4-byte header and its data. Blocks adding up to 9 in an extra field of 11
    // bytes leave 2 over, and the entry is refused.
    for (const zipformat::ExtraBlock& b : zipformat::ParseExtra(extra)) blocks += 4 + b.size;
    if (blocks != extra.size() || c.name.contains('\0')) return false;
    facts = EntryFacts();
    facts.index = index;
    if (!DecodeLikeLibzip(c.name, c.utf8, extra, 0x7075, true, facts.name)) return false;
    const QByteArray comment = c.comment();
    QString decodedComment;
    // An empty stored comment can still be replaced by one from the Unicode extra field.
    if (!comment.isEmpty() || UnicodeExtra(extra, 0x6375, comment)) {
        if (!DecodeLikeLibzip(comment, c.utf8, extra, 0x6375, false, decodedComment))
            return false;
    }
    facts.comment = decodedComment;
    {
        // What libzip gives as the raw name: the stored bytes, or the Unicode extra field's.
        const std::optional<QByteArray> unicode = UnicodeExtra(extra, 0x7075, c.name);
        // A copy: c.name may view a layout that the facts outlive.
        QByteArray raw = unicode ? *unicode : QByteArray(c.name.constData(), c.name.size());
        const qsizetype nul = raw.indexOf('\0');
        if (nul >= 0) raw.truncate(nul);
        facts.rawName = raw;
    }
    facts.size = qint64(std::min<quint64>(c.uncompressedSize, INT64_MAX));
    facts.packedSize = qint64(std::min<quint64>(c.compressedSize, INT64_MAX));
    facts.crc = c.crc;
    facts.method = c.method;
    facts.flags = c.flags;
    facts.encrypted = c.encrypted();
    facts.modified = DosTime(c.dosTime, c.dosDate);
    // The upper byte names the host system, the lower one the version: 0x031E gives 3, Unix.
    facts.madeBy = quint8(c.versionMadeBy >> 8);
    facts.attributes = c.externalAttributes;
    facts.isDirectory = facts.rawName.endsWith('/');
    facts.isSymlink =
        facts.madeBy == ZIP_OPSYS_UNIX && ((facts.attributes >> 16) & S_IFMT) == S_IFLNK;
    return true;
}

// Month, day, two-digit year: 1 January 2025 at noon local time reads "01-01-25 12:00".
QString DosDateTimeText(time_t when) {
    struct tm local;
    if (when <= 0 || !localtime_r(&when, &local)) return QStringLiteral("00-00-00 00:00");
    char text[32];
    snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
             local.tm_year % 100, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

// Negative when packing made the entry larger: 200 bytes packed to 50 give 75, packed to 300 give
// -50. The clamp keeps extreme growth within qint16: 1 byte packed to 1000 would be -99900.
qint16 PercentSaved(qint64 size, qint64 packedSize) {
    if (size <= 0) return 0;
    const double saved = std::round((double(size) - double(packedSize)) * 100.0 / double(size));
    return qint16(std::clamp(saved, -32768.0, 100.0));
}

qint16 PercentOf(qint64 done, qint64 total) {
    if (total <= 0 || done >= total) return 100;
    if (done <= 0) return 0;
    // Multiplying first is exact but could overflow for a large done, so then total is divided
    // first. It exceeds done there, so total / 100 cannot be zero. Results round down: 999 of 1000
    // is 99.
    const qint64 percent = done <= std::numeric_limits<qint64>::max() / 100 ? done * 100 / total
                                                                            : done / (total / 100);
    return qint16(std::min<qint64>(100, percent));
}

// Compares before adding, since signed overflow is undefined. a must not be negative, or largest -
// a would itself overflow.
qint64 SaturatingAdd(qint64 a, qint64 b) {
    const qint64 largest = std::numeric_limits<qint64>::max();
    return b > largest - a ? largest : a + b;
}

}  // namespace quarrow
