#pragma once

// Which reader an archive needs, told by its first bytes: a file named .zip may be an ARJ
// and a .rar may be a ZIP, and every format here has a signature of its own. Anything not
// recognised goes to the ZIP engine, which also reads ZIP archives behind a stub or junk.

#include <QByteArray>
#include <QString>

namespace quarrow {

enum class ArchiveKind {
    Zip,  // also: unknown, missing, empty
    Arj,
    SevenZip,
    Rar,
    Rar5,
    Lha,
    Cab,
    Iso9660,
    Tar,
    Cpio,
    CompressedTar,  // gzip, bzip2, xz or zstd around a tar (or cpio)
    Arc,     // ARC 5/6 and PAK
    Zoo,
    Lbr,     // CP/M library
    Ace,
    Unreadable,  // a format known by its signature that nothing here reads
};

// How many leading bytes DetectArchiveKind may look at (the ISO 9660 volume descriptor
// starts at 32769).
constexpr int kSignatureBytes = 32774;

ArchiveKind DetectArchiveKind(const QByteArray& head);
// Reads at most kSignatureBytes of the file; a file that cannot be read counts as ZIP, so
// the ZIP engine reports what is wrong with it.
ArchiveKind DetectArchiveKind(const QString& path);
// The same on a file already open; reads it with pread, so its offset is left as it was.
ArchiveKind DetectArchiveKindOn(int fd);

// The format's name as the user knows it: "RAR", "7z", "ARJ", "LHA", ...
QString ArchiveKindName(ArchiveKind kind);
// For Unreadable: the format's name ("UC2", "SQZ", ...), empty for any other.
QString UnreadableFormatName(const QByteArray& head);
// Whether a RAR 4 archive holds a file packed by RAR 1.5 to 2.x (unpack version below 2.9,
// not stored), which libarchive cannot unpack: its block headers walked as above.
bool RarNeedsOtherReader(int fd);
// Whether an LHA archive needs more than libarchive reads: a name in 8-bit bytes, or a
// method other than -lh0-, -lh5-, -lh6-, -lh7- (LHarc 1.13's -lh1-, -lzs-, -pm2-, ...). Its
// headers are walked from the start of the open file, read with pread.
bool LhaNeedsOtherReader(int fd);

// True for kinds the program can change (only ZIP).
inline bool IsChangeable(ArchiveKind kind) { return kind == ArchiveKind::Zip; }

// "is a RAR archive: only ZIP archives can be changed": the message a changing command
// writes after the archive's path for an archive of another format, before going on.
QString NotChangeableText(ArchiveKind kind);

}  // namespace quarrow
