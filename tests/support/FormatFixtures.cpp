/*
 * Builds archives on disk for tests, in three ways: through libarchive's writer, by running
 * command-line tools over a folder, and by changing bytes of a finished archive. The patchers walk
 * the entry headers from the start of the file, replace a name in place and recompute the checksum
 * over it, so they run after the tool that made the archive. Failures come back as false, with no
 * exception and no gtest failure, so the caller has to check the result.
 */
#include "support/FormatFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "support/ZipFixtures.h"

namespace quarrow::test {

// The name must differ from the two small entries' names, since the bomb is recognised by
// comparing names. Declared should be at least 1024, or the two stored blocks would overlap.
bool WriteSparseBomb(const QString& path, const QString& filter, const QByteArray& name,
                     qint64 declared) {
    archive* a = archive_write_new();
    archive_write_set_format_pax(a);
    if (filter == QLatin1String("gzip")) archive_write_add_filter_gzip(a);
    else if (filter == QLatin1String("xz")) archive_write_add_filter_xz(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    const QByteArray diz("a bomb beside\r\n");
    const QByteArray block(512, 'x');
    for (const QByteArray& entry : {QByteArray("file_id.diz"), name, QByteArray("after.txt")}) {
        if (!ok) break;
        const bool bomb = entry == name;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, entry.constData());
        // A fixed time keeps the headers the same from run to run.
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, bomb ? declared : diz.size());
        if (bomb) {
            // The sparse map names the stored ranges and the gap between them takes no room. With
            // 1 GiB declared they start at 0 and at 1073741312, 512 bytes before the end.
            archive_entry_sparse_add_entry(e, 0, block.size());
            archive_entry_sparse_add_entry(e, declared - block.size(), block.size());
        }
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && bomb)
            ok = archive_write_data(a, block.constData(), size_t(block.size())) == block.size() &&
                 archive_write_data(a, block.constData(), size_t(block.size())) == block.size();
        else if (ok)
            ok = archive_write_data(a, diz.constData(), size_t(diz.size())) == diz.size();
        archive_entry_free(e);
    }
    // Close comes first in the expression because it must run even after an earlier failure; with
    // ok in front, a false value would skip it. Closing also writes the end of the archive, so its
    // own failure counts.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// A filter name that matches none leaves the archive uncompressed, just as "" does. A format name
// that matches none sets no format, and libarchive then refuses the first header.
bool WriteWithLibarchive(const QString& path, const QString& format, const QString& filter,
                         const QVector<RawEntry>& entries) {
    archive* a = archive_write_new();
    if (format == QLatin1String("tar")) archive_write_set_format_pax_restricted(a);
    else if (format == QLatin1String("ustar")) archive_write_set_format_ustar(a);
    else if (format == QLatin1String("cpio")) archive_write_set_format_cpio_newc(a);
    else if (format == QLatin1String("7z")) archive_write_set_format_7zip(a);
    else if (format == QLatin1String("iso9660")) archive_write_set_format_iso9660(a);
    if (filter == QLatin1String("gzip")) archive_write_add_filter_gzip(a);
    else if (filter == QLatin1String("bzip2")) archive_write_add_filter_bzip2(a);
    else if (filter == QLatin1String("xz")) archive_write_add_filter_xz(a);
    else if (filter == QLatin1String("zstd")) archive_write_add_filter_zstd(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const RawEntry& r : entries) {
        if (!ok) break;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, r.name.constData());
        archive_entry_set_mtime(e, 1700000000, 0);
        switch (r.type) {
            case RawEntry::File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, r.data.size());
                break;
            case RawEntry::Folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                archive_entry_set_perm(e, 0755);
                archive_entry_set_size(e, 0);
                break;
            case RawEntry::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_perm(e, 0777);
                archive_entry_set_symlink(e, r.target.constData());
                archive_entry_set_size(e, 0);
                break;
            // A hard link is a regular file with a link target and no data of its own, so its size
            // is 0 and the data step below passes it by.
            case RawEntry::Hardlink:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_hardlink(e, r.target.constData());
                archive_entry_set_size(e, 0);
                break;
        }
        // Warnings are let through, as libarchive's codes fall with severity: ARCHIVE_WARN is -20
        // and passes, ARCHIVE_FAILED is -25 and does not.
        ok = archive_write_header(a, e) >= ARCHIVE_WARN;
        if (!ok) qWarning("libarchive writer: %s", archive_error_string(a));
        if (ok && r.type == RawEntry::File && !r.data.isEmpty())
            ok = archive_write_data(a, r.data.constData(), size_t(r.data.size())) == r.data.size();
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

bool RunTool(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    // A tool that asks a question reads end of file here and cannot wait for the keyboard.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // False after two minutes, and also when the program could not be started, for example because
    // it is not installed. The QProcess destructor kills a tool still running.
    if (!p.waitForFinished(120000)) return false;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Stops at the first file that fails; those written before it stay in dir.
bool WriteTree(const QString& dir, const QVector<QPair<QString, QByteArray>>& files) {
    for (const auto& f : files)
        if (!WriteAll(QDir(dir).filePath(f.first), f.second)) return false;
    return true;
}

bool Make7z(const QString& archive, const QString& srcDir, const QStringList& extra) {
    // The "a" command adds to an existing archive, so entries of an earlier run would survive
    // without this.
    QFile::remove(archive);
    // The tool runs inside srcDir, where a relative archive path would point to another place;
    // hence the absolute path.
    return RunTool(QStringLiteral("7zz"),
                   QStringList{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y")} +
                       extra + QStringList{QFileInfo(archive).absoluteFilePath(), QStringLiteral(".")},
                   srcDir);
}

bool MakeArj(const QString& archive, const QString& srcDir, const QStringList& extra) {
    QFile::remove(archive);
    // No shell is involved, so "*" reaches arj as it stands and arj does the matching.
    return RunTool(QStringLiteral("arj"),
                   QStringList{QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-y"),
                               QStringLiteral("-i")} +
                       extra + QStringList{QFileInfo(archive).absoluteFilePath(), QStringLiteral("*")},
                   srcDir);
}

bool MakeLha(const QString& archive, const QString& srcDir, const QStringList& files) {
    QFile::remove(archive);
    // Header level 0, whose simple checksum PatchLhaName can fix.
    return RunTool(QStringLiteral("lha"),
                   QStringList{QStringLiteral("a0"), QFileInfo(archive).absoluteFilePath()} + files,
                   srcDir);
}

namespace {

// Little-endian 16-bit size after the two id bytes: 0x2B 0x00 gives 43. The caller makes sure that
// four bytes are there from at.
int HeaderSize(const QByteArray& b, qsizetype at) {
    return quint8(b[at + 2]) | (quint8(b[at + 3]) << 8);
}

}  // namespace

bool PatchArjName(const QString& archive, int n, const QByteArray& newName) {
    QByteArray b = ReadAll(archive);
    // Headers: 0x60 0xEA, basic header size, the basic header, its CRC-32, extended headers
    // (each a size and data with a CRC; a size of 0 ends them), then the packed data.
    qsizetype at = 0;
    // Header 0 describes the archive itself, so file entry n is header n + 1: for n = 0 the second
    // header is patched.
    for (int header = 0; header <= n + 1; ++header) {
        if (at + 4 > b.size() || quint8(b[at]) != 0x60 || quint8(b[at + 1]) != 0xEA) return false;
        const int size = HeaderSize(b, at);
        const qsizetype basic = at + 4;
        if (header == n + 1) {
            // The first byte of the basic header is the length of its fixed part; the
            // NUL-terminated name follows directly.
            const int first = quint8(b[basic]);
            const qsizetype name = basic + first;
            const qsizetype end = b.indexOf('\0', name);
            // An equal length keeps the header size and every later offset valid, so nothing else
            // has to move.
            if (end < 0 || end - name != newName.size()) return false;
            b.replace(name, newName.size(), newName);
            // Taken after the name is replaced, over the basic header alone, then stored low byte
            // first right behind it.
            const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(b.constData() + basic), uInt(size)));
            for (int i = 0; i < 4; ++i) b[basic + size + i] = char((crc >> (8 * i)) & 0xff);
            return WriteAll(archive, b);
        }
        qsizetype next = basic + size + 4;
        while (next + 2 <= b.size()) {
            const int ext = quint8(b[next]) | (quint8(b[next + 1]) << 8);
            next += 2;
            if (ext == 0) break;
            // Skips the data and its 4-byte CRC; the size field is already passed. A size of 10
            // thus moves on 16 bytes in all.
            next += ext + 4;
        }
        // The archive header has no packed data behind it. A file header gives its packed length
        // in the four bytes at offset 12, low byte first.
        if (header > 0) {
            const qsizetype packed = quint8(b[basic + 12]) | (quint8(b[basic + 13]) << 8) |
                                     (quint8(b[basic + 14]) << 16) | (qsizetype(quint8(b[basic + 15])) << 24);
            next += packed;
        }
        at = next;
    }
    return false;
}

// Returns false when the archive has no entry n, when a header on the way is not level 0, or when
// the name lengths differ; the file is then left unwritten.
bool PatchLhaName(const QString& archive, int n, const QByteArray& newName) {
    QByteArray b = ReadAll(archive);
    qsizetype at = 0;
    for (int header = 0; at + 22 < b.size(); ++header) {
        const int size = quint8(b[at]);
        // A size byte of 0 marks the end of the archive. Byte 20 is the header level, and the
        // offsets used here hold for level 0.
        if (size == 0 || b[at + 20] != 0) return false;
        const qsizetype packed = quint8(b[at + 7]) | (quint8(b[at + 8]) << 8) |
                                 (quint8(b[at + 9]) << 16) | (qsizetype(quint8(b[at + 10])) << 24);
        if (header == n) {
            const int length = quint8(b[at + 21]);
            if (length != newName.size()) return false;
            b.replace(at + 22, length, newName);
            quint8 sum = 0;
            // The checksum is the sum modulo 256 of the bytes after the first two, so it must
            // follow the name change: a sum of 0x1234 is stored as 0x34.
            for (int i = 0; i < size; ++i) sum = quint8(sum + quint8(b[at + 2 + i]));
            b[at + 1] = char(sum);
            return WriteAll(archive, b);
        }
        // The size byte leaves out itself and the checksum, hence the 2: size 36 with 100 packed
        // bytes puts the next header 138 bytes on.
        at += 2 + size + packed;
    }
    return false;
}

bool WriteCut(const QString& from, const QString& to) {
    const QByteArray b = ReadAll(from);
    // An empty or unreadable source counts as a failure. Odd sizes round down: 101 bytes leave 50.
    return !b.isEmpty() && WriteAll(to, b.left(b.size() / 2));
}

bool WriteFlipped(const QString& from, const QString& to, qint64 at) {
    QByteArray b = ReadAll(from);
    if (b.isEmpty()) return false;
    // Any negative offset means the middle byte; others must lie inside the file.
    if (at < 0) at = b.size() / 2;
    // Inverting all eight bits is sure to change the byte, whatever it was: 0x41 becomes 0xBE.
    b[at] = char(~quint8(b[at]));
    return WriteAll(to, b);
}

// The same size and seed give the same bytes on each run, so a failure can be repeated. The array
// starts uninitialized and the loop fills every position.
QByteArray NoiseBytes(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char(gen.bounded(256));
    return b;
}

QString RarFixture(const QString& name) {
    // The macro has to be a string literal, as it is joined to "/rar/" at compile time.
    return QStringLiteral(QUARROW_TEST_DATA "/rar/") + name;
}

}  // namespace quarrow::test
