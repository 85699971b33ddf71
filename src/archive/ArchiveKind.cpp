#include "archive/ArchiveKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/Handles.h"

namespace quarrow {

namespace {

bool At(const QByteArray& head, int offset, const char* magic, int size) {
    return head.size() >= offset + size && std::memcmp(head.constData() + offset, magic, size) == 0;
}

// A tar header: "ustar" at 257, or an old (v7) header whose checksum adds up.
bool LooksLikeTar(const QByteArray& head) {
    if (head.size() < 512) return false;
    if (At(head, 257, "ustar", 5)) return true;
    // v7: the checksum field holds octal digits and equals the byte sum with the field as
    // blanks.
    const QByteArray field = head.mid(148, 8);
    qint64 stored = 0;
    int digits = 0;
    for (char c : field) {
        if (c >= '0' && c <= '7') {
            stored = stored * 8 + (c - '0');
            ++digits;
        } else if (c != ' ' && c != '\0') {
            return false;
        }
    }
    if (digits == 0 || head[0] == '\0') return false;
    qint64 sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : quint8(head[i]);
    return sum == stored;
}

// LHA: "-lh?-", "-lz?-" or "-pm?-" at offset 2 of the first header.
bool LooksLikeLha(const QByteArray& head) {
    if (head.size() < 21 || head[2] != '-' || head[6] != '-') return false;
    const QByteArray method = head.mid(3, 2);
    return method == "lh" || method == "lz" || method == "pm";
}

// ARJ main header: 0x60 0xEA, a header size of at most 2600 and the "first header" size
// of the main header type (2).
bool LooksLikeArj(const QByteArray& head) {
    if (head.size() < 11 || quint8(head[0]) != 0x60 || quint8(head[1]) != 0xEA) return false;
    const int size = quint8(head[2]) | (quint8(head[3]) << 8);
    return size > 0 && size <= 2600 && head[10] == 2;
}

// ARC and PAK: 0x1A, a method byte of ARC 5/6 (1-11; 20-31 are ARC 6's information
// headers), then a name of at most 12 characters ended by NUL.
bool LooksLikeArc(const QByteArray& head) {
    if (head.size() < 29 || head[0] != '\x1a') return false;
    const int method = quint8(head[1]);
    if (!((method >= 1 && method <= 11) || (method >= 20 && method <= 31))) return false;
    if (quint8(head[2]) < 0x20) return false;
    for (int i = 2; i < 15; ++i)
        if (head[i] == '\0') return true;
    return false;
}

// A CP/M library: its first directory entry is the directory itself, active, with a blank
// name, starting at sector 0 and at least one sector long.
bool LooksLikeLbr(const QByteArray& head) {
    if (head.size() < 128 || head[0] != '\0') return false;
    for (int i = 1; i < 12; ++i)
        if (head[i] != ' ') return false;
    return head[12] == '\0' && head[13] == '\0' && (head[14] != '\0' || head[15] != '\0');
}

// Reads n bytes at `at` of fd into to; false when fewer were there.
bool ReadAt(int fd, QByteArray& to, qint64 at, int n) {
    to.resize(n);
    int done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, to.data() + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += int(got);
    }
    to.resize(done);
    return done == n;
}

quint32 Le32(const QByteArray& b, int at) {
    return quint8(b[at]) | (quint8(b[at + 1]) << 8) | (quint8(b[at + 2]) << 16) |
           (quint32(quint8(b[at + 3])) << 24);
}

struct Unreadable {
    int offset;
    const char* magic;
    int size;
    const char* name;
};
// Formats of the same years with signatures of their own, read by nothing installed here.
constexpr Unreadable kUnreadable[] = {
    {0, "UC2\x1a", 4, "UltraCompressor II"},
    {0, "HLSQZ", 5, "SQZ"},
    {0, "\x1aHP%", 4, "Hyper"},
    {0, "\x1aST%", 4, "Hyper"},
    {0, "7kSt", 4, "ZPAQ"},
};

}  // namespace

QString UnreadableFormatName(const QByteArray& head) {
    for (const Unreadable& u : kUnreadable)
        if (At(head, u.offset, u.magic, u.size)) return QString::fromLatin1(u.name);
    return {};
}

bool RarNeedsOtherReader(int fd) {
    QByteArray h;
    qint64 at = 7;
    for (int block = 0; block < 1000000 && ReadAt(fd, h, at, 26); ++block) {
        const int type = quint8(h[2]);
        const int flags = quint8(h[3]) | (quint8(h[4]) << 8);
        const int size = quint8(h[5]) | (quint8(h[6]) << 8);
        if (size < 7) return false;
        qint64 add = (flags & 0x8000) || type == 0x74 ? qint64(Le32(h, 7)) : 0;
        if (type == 0x74) {
            if (quint8(h[24]) < 29 && quint8(h[25]) != 0x30) return true;
            // Files over 4 GB keep the high half of their packed size after the name fields.
            if (flags & 0x100) {
                QByteArray high;
                if (!ReadAt(fd, high, at + 32, 4)) return false;
                add += qint64(Le32(high, 0)) << 32;
            }
        }
        if (type == 0x7b) return false;  // the end of the archive
        at += size + add;
    }
    return false;
}

bool LhaNeedsOtherReader(int fd) {
    const auto readAt = [fd](QByteArray& to, qint64 at, int n) { return ReadAt(fd, to, at, n); };
    const auto eightBit = [](const QByteArray& bytes) {
        for (char c : bytes)
            if (quint8(c) >= 0x80) return true;
        return false;
    };
    QByteArray h;
    qint64 at = 0;
    // Enough for any DOS-era archive; a longer walk proves nothing more.
    for (int entry = 0; entry < 100000; ++entry) {
        if (!readAt(h, at, 22) || h[0] == '\0') return false;
        if (h[2] != '-' || h[6] != '-') return false;
        const QByteArray method = h.mid(3, 3);
        if (method != "lh0" && method != "lh5" && method != "lh6" && method != "lh7" &&
            method != "lhd")
            return true;
        const qint64 packed = quint8(h[7]) | (quint8(h[8]) << 8) | (quint8(h[9]) << 16) |
                              (qint64(quint8(h[10])) << 24);
        const int level = quint8(h[20]);
        if (level == 0 || level == 1) {
            const int headerSize = quint8(h[0]);
            const int nameLength = quint8(h[21]);
            QByteArray name;
            if (!readAt(name, at + 22, nameLength)) return false;
            if (eightBit(name)) return true;
            // A level 1 header's packed size counts its extended headers.
            at += headerSize + 2 + packed;
        } else if (level == 2) {
            const int total = quint8(h[0]) | (quint8(h[1]) << 8);
            QByteArray whole;
            if (total < 26 || !readAt(whole, at, total)) return false;
            int ext = 26;
            int extSize = quint8(whole[24]) | (quint8(whole[25]) << 8);
            while (extSize >= 3 && ext + extSize <= total) {
                const int type = quint8(whole[ext]);
                if ((type == 1 || type == 2) && eightBit(whole.mid(ext + 1, extSize - 3)))
                    return true;
                const int next = quint8(whole[ext + extSize - 2]) |
                                 (quint8(whole[ext + extSize - 1]) << 8);
                ext += extSize;
                extSize = next;
            }
            at += total + packed;
        } else {
            return false;
        }
    }
    return false;
}

ArchiveKind DetectArchiveKind(const QByteArray& head) {
    if (At(head, 0, "PK", 2)) return ArchiveKind::Zip;
    if (At(head, 0, "Rar!\x1a\x07\x01\x00", 8)) return ArchiveKind::Rar5;
    if (At(head, 0, "Rar!\x1a\x07\x00", 7)) return ArchiveKind::Rar;
    if (At(head, 7, "**ACE**", 7)) return ArchiveKind::Ace;
    if (At(head, 0, "ZOO ", 4) && At(head, 20, "\xdc\xa7\xc4\xfd", 4)) return ArchiveKind::Zoo;
    if (!UnreadableFormatName(head).isEmpty()) return ArchiveKind::Unreadable;
    if (At(head, 0, "7z\xbc\xaf\x27\x1c", 6)) return ArchiveKind::SevenZip;
    if (At(head, 0, "MSCF\0\0\0\0", 8)) return ArchiveKind::Cab;
    if (LooksLikeArj(head)) return ArchiveKind::Arj;
    if (LooksLikeLha(head)) return ArchiveKind::Lha;
    if (At(head, 0, "\x1f\x8b", 2) || At(head, 0, "BZh", 3) ||
        At(head, 0, "\xfd" "7zXZ\0", 6) || At(head, 0, "\x28\xb5\x2f\xfd", 4))
        return ArchiveKind::CompressedTar;
    if (At(head, 0, "070707", 6) || At(head, 0, "070701", 6) || At(head, 0, "070702", 6) ||
        At(head, 0, "\xc7\x71", 2) || At(head, 0, "\x71\xc7", 2))
        return ArchiveKind::Cpio;
    if (LooksLikeTar(head)) return ArchiveKind::Tar;
    // Weaker signatures last: a tar's first name could begin like these.
    if (LooksLikeArc(head)) return ArchiveKind::Arc;
    if (LooksLikeLbr(head)) return ArchiveKind::Lbr;
    if (At(head, 32769, "CD001", 5)) return ArchiveKind::Iso9660;
    return ArchiveKind::Zip;
}

ArchiveKind DetectArchiveKindOn(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ArchiveKind::Zip;
    const auto readAt = [fd](char* to, size_t n, off_t at) {
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd, to + done, n - done, at + off_t(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        return done;
    };
    // The small read decides almost always; only an ISO image needs the far one.
    QByteArray head(512, '\0');
    head.resize(qsizetype(readAt(head.data(), 512, 0)));
    const ArchiveKind kind = DetectArchiveKind(head);
    if (kind != ArchiveKind::Zip || head.size() < 512 || At(head, 0, "PK", 2)) return kind;
    char far[5];
    if (readAt(far, sizeof far, 32769) == 0) return kind;
    head.resize(32769, '\0');
    head += QByteArray(far, sizeof far);
    return DetectArchiveKind(head);
}

ArchiveKind DetectArchiveKind(const QString& path) {
    // Opened without blocking and read only when it is a regular file: a pipe or a device
    // named like an archive must not hang the caller; the ZIP engine then refuses it.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return ArchiveKind::Zip;
    return DetectArchiveKindOn(fd.get());
}

QString ArchiveKindName(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Zip: return QStringLiteral("ZIP");
        case ArchiveKind::Arj: return QStringLiteral("ARJ");
        case ArchiveKind::SevenZip: return QStringLiteral("7z");
        case ArchiveKind::Rar: return QStringLiteral("RAR");
        case ArchiveKind::Rar5: return QStringLiteral("RAR5");
        case ArchiveKind::Lha: return QStringLiteral("LHA");
        case ArchiveKind::Cab: return QStringLiteral("CAB");
        case ArchiveKind::Iso9660: return QStringLiteral("ISO 9660");
        case ArchiveKind::Tar: return QStringLiteral("tar");
        case ArchiveKind::Cpio: return QStringLiteral("cpio");
        case ArchiveKind::CompressedTar: return QStringLiteral("compressed tar");
        case ArchiveKind::Arc: return QStringLiteral("ARC");
        case ArchiveKind::Zoo: return QStringLiteral("ZOO");
        case ArchiveKind::Lbr: return QStringLiteral("LBR");
        case ArchiveKind::Ace: return QStringLiteral("ACE");
        case ArchiveKind::Unreadable: return QStringLiteral("unknown");
    }
    return {};
}

QString NotChangeableText(ArchiveKind kind) {
    const bool an = kind == ArchiveKind::Arj || kind == ArchiveKind::Lha ||
                    kind == ArchiveKind::Iso9660 || kind == ArchiveKind::Arc ||
                    kind == ArchiveKind::Lbr || kind == ArchiveKind::Ace ||
                    kind == ArchiveKind::Unreadable;
    // The short names users call the formats by: RAR 5 is a RAR, a gzipped tar a tar.
    QString name = ArchiveKindName(kind);
    if (kind == ArchiveKind::Rar5) name = QStringLiteral("RAR");
    if (kind == ArchiveKind::Iso9660) name = QStringLiteral("ISO");
    if (kind == ArchiveKind::CompressedTar) name = QStringLiteral("tar");
    return QStringLiteral("is ") + (an ? QStringLiteral("an ") : QStringLiteral("a ")) + name +
           QStringLiteral(" archive: only ZIP archives can be changed");
}

}  // namespace quarrow
