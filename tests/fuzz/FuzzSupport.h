#pragma once

// What the fuzz targets share: a scratch directory per process, files written from the
// input, and a check that stops the run loudly (a crash is what the fuzzer records).

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/Workspace.h"

#define FUZZ_CHECK(condition)                                                            \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace quarrow::fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Archives over this are passed over: the fuzzer learns nothing from megabytes of data, and a
// saved bomb would make every regression run slow.
constexpr size_t kMaxArchiveInput = 1024 * 1024;

// A fresh, empty directory for one input, inside one temporary directory of the process
// (in memory when /dev/shm is there: the targets write every input to disk).
// Removed by bytes at the end too: QTemporaryDir would leave names it cannot decode.
struct ScratchDir {
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/quarrow-fuzz-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/quarrow-fuzz-XXXXXX")};
    ~ScratchDir() { RemoveTree(dir.path()); }
};

inline QString FreshDir() {
    static ScratchDir base;
    FUZZ_CHECK(base.dir.isValid());
    const QString dir = base.dir.filePath(QStringLiteral("run"));
    // By bytes: an archive's names in a code page Qt cannot decode must go too.
    FUZZ_CHECK(RemoveTree(dir));
    FUZZ_CHECK(QDir().mkpath(dir));
    return dir;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// After an engine has worked on the archive at `path` (written from `input` into `dir`) and
// extracted into `target` inside `dir`: the archive is unchanged, nothing was written beside
// it, and no link was made in the target.
inline void CheckConfined(const QString& dir, const QString& path, const QByteArray& input,
                          const QString& target) {
    FUZZ_CHECK(ReadFile(path) == input);
    const QString archiveName = QFileInfo(path).fileName();
    const QString targetName = QFileInfo(target).fileName();
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        FUZZ_CHECK(name == archiveName || name == targetName);
    }
    QDirIterator inside(target, QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) FUZZ_CHECK(!QFileInfo(inside.next()).isSymLink());
}

}  // namespace quarrow::fuzz
