#include "zip/ArchiveKind.h"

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

}  // namespace

ArchiveKind DetectArchiveKind(const QByteArray& head) {
    if (At(head, 0, "PK", 2)) return ArchiveKind::Zip;
    if (At(head, 0, "Rar!\x1a\x07\x01\x00", 8)) return ArchiveKind::Rar5;
    if (At(head, 0, "Rar!\x1a\x07\x00", 7)) return ArchiveKind::Rar;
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
    }
    return {};
}

QString NotChangeableText(ArchiveKind kind) {
    const bool an = kind == ArchiveKind::Arj || kind == ArchiveKind::Lha ||
                    kind == ArchiveKind::Iso9660;
    // The short names users call the formats by: RAR 5 is a RAR, a gzipped tar a tar.
    QString name = ArchiveKindName(kind);
    if (kind == ArchiveKind::Rar5) name = QStringLiteral("RAR");
    if (kind == ArchiveKind::Iso9660) name = QStringLiteral("ISO");
    if (kind == ArchiveKind::CompressedTar) name = QStringLiteral("tar");
    return QStringLiteral("is ") + (an ? QStringLiteral("an ") : QStringLiteral("a ")) + name +
           QStringLiteral(" archive: only ZIP archives can be changed");
}

}  // namespace quarrow
