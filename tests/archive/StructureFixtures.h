#pragma once

// Helpers of the structure and rewriter tests: hand-made archive bytes for the cases no
// writer produces, Info-ZIP run as a second opinion, and libzip's view of an archive.

#include <zip.h>
#include <zlib.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/ZipFixtures.h"

namespace quarrow::test {

inline void Append16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}
inline void Append32(QByteArray& out, quint32 v) {
    Append16(out, quint16(v & 0xffff));
    Append16(out, quint16(v >> 16));
}
inline quint16 Read16(const QByteArray& b, qsizetype at) {
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}
inline quint32 Read32(const QByteArray& b, qsizetype at) {
    return quint32(Read16(b, at)) | (quint32(Read16(b, at + 2)) << 16);
}
inline void Write16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
inline void Write32(QByteArray& b, qsizetype at, quint32 v) {
    Write16(b, at, quint16(v & 0xffff));
    Write16(b, at + 2, quint16(v >> 16));
}

inline quint32 Crc(const QByteArray& data) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

// A stored entry's local header; extraLength bytes of extra are announced but not written
// (the caller supplies what follows).
inline QByteArray RawLocal(const QByteArray& name, const QByteArray& data,
                           quint16 extraLength = 0) {
    QByteArray h;
    Append32(h, 0x04034b50);
    Append16(h, 10);
    Append16(h, 0);
    Append16(h, 0);
    Append16(h, 0);
    Append16(h, 0x21);
    Append32(h, Crc(data));
    Append32(h, quint32(data.size()));
    Append32(h, quint32(data.size()));
    Append16(h, quint16(name.size()));
    Append16(h, extraLength);
    return h + name;
}

inline QByteArray RawCentral(const QByteArray& name, const QByteArray& data, quint32 offset) {
    QByteArray c;
    Append32(c, 0x02014b50);
    Append16(c, (3 << 8) | 10);
    Append16(c, 10);
    Append16(c, 0);
    Append16(c, 0);
    Append16(c, 0);
    Append16(c, 0x21);
    Append32(c, Crc(data));
    Append32(c, quint32(data.size()));
    Append32(c, quint32(data.size()));
    Append16(c, quint16(name.size()));
    Append16(c, 0);
    Append16(c, 0);
    Append16(c, 0);
    Append16(c, 0);
    Append32(c, 0100644u << 16);
    Append32(c, offset);
    return c + name;
}

inline QByteArray RawEnd(quint16 count, quint32 centralSize, quint32 centralOffset,
                         const QByteArray& comment = {}) {
    QByteArray e;
    Append32(e, 0x06054b50);
    Append16(e, 0);
    Append16(e, 0);
    Append16(e, count);
    Append16(e, count);
    Append32(e, centralSize);
    Append32(e, centralOffset);
    Append16(e, quint16(comment.size()));
    return e + comment;
}

// Replaces the comment of an archive whose end record is the last 22 bytes + old comment.
inline QByteArray WithRawComment(QByteArray archive, const QByteArray& comment) {
    const qsizetype eocd = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    archive.truncate(eocd + 22);
    Write16(archive, eocd + 20, quint16(comment.size()));
    return archive + comment;
}

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
};

// Runs an Info-ZIP tool (unzip, zip) without a shell; stdin is closed so it cannot prompt.
inline ToolResult RunTool(const QString& program, const QStringList& args,
                          const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// unzip -tqq's exit code: 0 good, 1 warning, higher an error.
inline int UnzipTest(const QString& path) {
    return RunTool("unzip", {"-tqq", path}).exitCode;
}

// The archive comment as unzip -z prints it (its first line names the archive).
inline QByteArray UnzipComment(const QString& path) {
    QByteArray out = RunTool("unzip", {"-z", path}).out;
    const qsizetype firstLine = out.indexOf('\n');
    out.remove(0, firstLine + 1);
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

// Entry names as zipinfo -1 lists them.
inline QStringList UnzipNames(const QString& path) {
    const QByteArray out = RunTool("unzip", {"-Z1", path}).out;
    QStringList names = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    return names;
}

// Every archive of the corpus, as paths relative to its folder.
inline QStringList CorpusArchives() {
    const QString root = Corpus("");
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(".md")) files << path.mid(root.size());
    }
    files.sort();
    return files;
}

// libzip's reading of an archive, opened from byte offset start.
struct LibzipView {
    bool opened = false;
    QList<QByteArray> names;
    QList<zip_stat_t> stats;
    QByteArray comment;
};

inline LibzipView ReadWithLibzip(const QString& path, quint64 start = 0, int flags = ZIP_RDONLY) {
    LibzipView view;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_file_create(QFile::encodeName(path).constData(), start, -1, &error);
    if (!source) return view;
    zip_t* archive = zip_open_from_source(source, flags, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return view;
    }
    view.opened = true;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        view.names << QByteArray(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st);
        view.stats << st;
    }
    int length = 0;
    const char* comment = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    if (comment) view.comment = QByteArray(comment, length);
    zip_discard(archive);
    return view;
}

}  // namespace quarrow::test
