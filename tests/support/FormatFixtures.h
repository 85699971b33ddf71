#pragma once

// Archives of the other formats, made by the tests with the Debian tools (7zz, arj, lha) or
// libarchive's own writer (tar, cpio, 7z, ISO 9660, with any names and links, hostile ones
// included), and byte patches that give ARJ and LHA entries names their tools would never
// write.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace quarrow::test {

// One entry for libarchive's writer.
struct RawEntry {
    enum Type { File, Folder, Symlink, Hardlink };
    RawEntry(QByteArray name, QByteArray data = {}, Type type = File, QByteArray target = {})
        : name(std::move(name)), data(std::move(data)), type(type), target(std::move(target)) {}
    QByteArray name;  // stored as given, '/' between folders
    QByteArray data;
    Type type = File;
    QByteArray target;  // link target
};

// libarchive formats: "tar" (pax), "ustar", "cpio", "7z", "iso9660"; filters: "", "gzip",
// "bzip2", "xz", "zstd". False on failure.
bool WriteWithLibarchive(const QString& path, const QString& format, const QString& filter,
                         const QVector<RawEntry>& entries);

// A bomb of a few kilobytes: a pax tar (through filter, as above) whose one entry, name,
// declares `declared` bytes of which only the first and last 512 are stored (a sparse
// file); the rest reads as zeros. Before and after it, a small file_id.diz.
bool WriteSparseBomb(const QString& path, const QString& filter, const QByteArray& name,
                     qint64 declared);

// Runs a tool in dir; true when it exits with 0.
bool RunTool(const QString& program, const QStringList& args, const QString& dir);

// Writes the files (name -> bytes, '/' making folders) into dir.
bool WriteTree(const QString& dir, const QVector<QPair<QString, QByteArray>>& files);

// Archives of everything in srcDir, made by the tools: "7zz a", "arj a -r", "lha a".
bool Make7z(const QString& archive, const QString& srcDir, const QStringList& extra = {});
bool MakeArj(const QString& archive, const QString& srcDir, const QStringList& extra = {});
bool MakeLha(const QString& archive, const QString& srcDir, const QStringList& files);

// Renames the n-th (0-based) file entry of an ARJ archive to newName (same length as the
// old name) and fixes the header CRC, so that arj reads it.
bool PatchArjName(const QString& archive, int n, const QByteArray& newName);
// The same for a level-0 LHA header (the header checksum is fixed).
bool PatchLhaName(const QString& archive, int n, const QByteArray& newName);

// Damaged copies: the first half of the file, and one byte at the middle inverted.
bool WriteCut(const QString& from, const QString& to);
bool WriteFlipped(const QString& from, const QString& to, qint64 at = -1);

// Bytes that do not compress.
QByteArray NoiseBytes(int size, quint32 seed = 7);

// A RAR fixture of tests/data/rar (see its SOURCES.md).
QString RarFixture(const QString& name);

}  // namespace quarrow::test
