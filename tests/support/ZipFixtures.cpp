/*
 * Builds ZIP files for tests through libzip and reads them back by name, data or comment, with
 * plain file helpers beside them. The writers with special needs start from MakeZip: one reopens
 * its archive to append a generated entry, the other patches the method number in the finished
 * bytes. libzip reads the sources of added entries only in zip_close, so buffers and generators
 * must live until then. The ZIP readers open read-only and end with zip_discard, which closes
 * without writing.
 */
#include "support/ZipFixtures.h"

#include <zip.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace quarrow::test {

bool MakeZip(const QString& path, const QVector<FixtureEntry>& entries, const QByteArray& comment) {
    QFile::remove(path);
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index;
        // A folder entry added twice fails the whole archive, while a repeated file name replaces
        // the earlier entry through ZIP_FL_OVERWRITE.
        if (name.endsWith('/')) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip does not free a buffer of length 0, so an empty entry gets none.
            void* copy = nullptr;
            if (!e.data.isEmpty()) {
                copy = malloc(size_t(e.data.size()));
                memcpy(copy, e.data.constData(), size_t(e.data.size()));
            }
            zip_source_t* source =
                zip_source_buffer(archive, copy, zip_uint64_t(e.data.size()), copy ? 1 : 0);
            index = zip_file_add(archive, name.constData(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // libzip takes over the source only when the add succeeds; after a failure it is still
            // the caller's to free.
            if (index < 0)
                zip_source_free(source);
            else if (e.stored)
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(archive, comment.constData(), zip_uint16_t(comment.size()));
    if (entries.isEmpty()) {
        // libzip writes no file for an archive without entries: write the bare end record.
        zip_discard(archive);
        // The end record is 22 bytes, the 4-byte signature and 18 more, with the comment length in
        // the last two, low byte first: 300 bytes of comment are 0x012C, stored as 0x2C 0x01.
        QByteArray eocd("PK\x05\x06", 4);
        eocd.append(18, '\0');
        eocd[20] = char(comment.size() & 0xff);
        eocd[21] = char((comment.size() >> 8) & 0xff);
        eocd.append(comment);
        return WriteAll(path, eocd);
    }
    return zip_close(archive) == 0;
}

namespace {

// State of one generated entry, made with new and deleted by the source's ZIP_SOURCE_FREE. The
// pattern must not be empty, since its size is a divisor.
struct Repeats {
    QByteArray pattern;
    qint64 size = 0;
    qint64 pos = 0;
};

zip_int64_t RepeatsSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* r = static_cast<Repeats*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            r->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // With pattern abc and size 7, reads of 4 bytes give abca, then bca from position 4,
            // then 0 for the end.
            const qint64 n = std::min<qint64>(qint64(len), r->size - r->pos);
            char* out = static_cast<char*>(data);
            for (qint64 i = 0; i < n; ++i)
                out[i] = r->pattern[qsizetype((r->pos + i) % r->pattern.size())];
            r->pos += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE;
            st->size = zip_uint64_t(r->size);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete r;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

}  // namespace

bool MakeZipWithLargeEntry(const QString& path, const QString& name, const QByteArray& pattern,
                           qint64 size, const QVector<FixtureEntry>& others) {
    // With others empty this still leaves a bare end record, so the open below needs no
    // ZIP_CREATE. The large entry is appended after those of others.
    if (!MakeZip(path, others)) return false;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive) return false;
    zip_source_t* source = zip_source_function(archive, RepeatsSource, new Repeats{pattern, size});
    if (!source ||
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

QStringList ZipEntryNames(const QString& path) {
    QStringList names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return names;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

QByteArray ZipEntryData(const QString& path, const QString& name) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray data;
    zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0);
    if (file) {
        // Set once the entry opens, so an entry without bytes gives an empty array that is not
        // null, unlike a missing one.
        data = QByteArray("");
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) data.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    zip_discard(archive);
    return data;
}

QByteArray ZipComment(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    int length = 0;
    const char* comment = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    // Copied by length, as a comment may hold zero bytes, and before zip_discard frees libzip's
    // own copy.
    QByteArray bytes = comment ? QByteArray(comment, length) : QByteArray();
    zip_discard(archive);
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

QStringList EntriesIn(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString Corpus(const QString& relative) {
    return QStringLiteral(QUARROW_TEST_DATA "/corpus/") + relative;
}

QByteArray LetterNoise(int n, quint32 seed) {
    QByteArray b(n, '\0');
    quint32 x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The letter comes from the upper bits, as the low bits of such a generator repeat after
        // few steps. Seed 12345 first gives x >> 16 = 54236, whose remainder by 16 is 12, so the
        // first letter is m.
        b[i] = char('a' + (x >> 16) % 16);
    }
    return b;
}

bool MakeZipWithMethod(const QString& path, const QString& name, const QByteArray& data,
                       quint16 method) {
    if (!MakeZip(path, {{name, data, true}})) return false;
    QByteArray bytes = ReadAll(path);
    const auto patch = [&](const QByteArray& signature, int offset) {
        // The first match is taken, so name and data must not contain the central header's
        // signature. The method is at offset 8 in the local header and 10 in the central one, low
        // byte first: 93 becomes 0x5D 0x00.
        const qsizetype at = bytes.indexOf(signature);
        if (at < 0 || at + offset + 2 > bytes.size()) return false;
        bytes[at + offset] = char(method & 0xff);
        bytes[at + offset + 1] = char(method >> 8);
        return true;
    };
    // The file is rewritten only when both headers were patched.
    return patch(QByteArray("PK\x03\x04", 4), 8) && patch(QByteArray("PK\x01\x02", 4), 10) &&
           WriteAll(path, bytes);
}

}  // namespace quarrow::test
