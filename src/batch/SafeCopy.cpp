/*
 * Copies or moves one file so that the target's name changes hands in a single rename. SafeCopy
 * fills a temporary file, checks it, dresses it with the source's attributes and renames it last.
 * SafeMove tries a plain rename first and falls back to SafeCopy only across file systems.
 * Failures come back as false, with the reason in *error when the caller passed one.
 */
#include "batch/SafeCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include "core/Handles.h"
#endif

namespace quarrow {

namespace {

constexpr qint64 kBlock = 1024 * 1024;

std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString text(const std::error_code& code) {
    return QString::fromLocal8Bit(code.message());
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// A target that does not exist yet gives false here, as does a failed lookup, so callers go on and
// meet the real error themselves.
bool SameFile(const QString& a, const QString& b) {
    std::error_code code;
    return std::filesystem::equivalent(fsPath(a), fsPath(b), code) && !code;
}

bool SafeCopy(const QString& source, const QString& target, QString* error,
              const std::function<void(int)>& progress) {
    if (SameFile(source, target)) return fail(error, QStringLiteral("it is the file itself"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(error, in.errorString());
    const QFileInfo sourceInfo(source);
    const qint64 size = in.size();

    // The temporary name carries only the start of the target's, so that a target name as
    // long as the file system allows still leaves room for it.
    const QFileInfo targetInfo(target);
    // It sits in the target's directory because a rename cannot cross file systems. Every early
    // return below relies on the QTemporaryFile removing itself.
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") +
                       targetInfo.fileName().left(32) + QStringLiteral(".XXXXXX.part"));
    if (!out.open()) return fail(error, out.errorString());

    QByteArray block;
    qint64 copied = 0;
    while (!in.atEnd()) {
        block = in.read(kBlock);
        if (block.isEmpty()) break;
        if (out.write(block) != block.size()) return fail(error, out.errorString());
        copied += block.size();
        // A file of 2621440 bytes reports 40, 80 and 100; an empty one reports nothing.
        if (progress && size > 0) progress(int(copied * 100 / size));
    }
    // A failed read also ends the loop, so only this check tells it from the end of the file.
    if (in.error() != QFileDevice::NoError) return fail(error, in.errorString());
    // Qt's own buffer must reach the system first, as fsync covers only what the system already
    // holds.
    if (!out.flush()) return fail(error, out.errorString());
#ifdef Q_OS_UNIX
    // The data must be on disk before the name points at it.
    if (::fsync(out.handle()) != 0) return fail(error, ErrnoText(errno));
#endif
    // The size was taken at opening, so a source that grew or shrank meanwhile is refused.
    if (copied != size)
        return fail(error, QStringLiteral("%1 of %2 bytes were copied").arg(copied).arg(size));
    out.setPermissions(sourceInfo.permissions());
    // Set after the last write, which would otherwise renew the time.
    out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    const QString temporary = out.fileName();
    out.close();

    std::error_code code;
    std::filesystem::rename(fsPath(temporary), fsPath(target), code);
    if (code) return fail(error, text(code));
    // Only now, since until the rename succeeds the automatic removal is what clears the temporary
    // file.
    out.setAutoRemove(false);
    return true;
}

bool SafeMove(const QString& source, const QString& target, QString* error,
              const std::function<void(int)>& progress) {
    // On POSIX, renaming one hard link onto another of the same file does nothing yet reports
    // success, so the move would seem done with the source still there.
    if (SameFile(source, target)) return fail(error, QStringLiteral("it is the file itself"));
    std::error_code code;
    std::filesystem::rename(fsPath(source), fsPath(target), code);
    if (!code) return true;
    if (code != std::errc::cross_device_link) return fail(error, text(code));

    const qint64 size = QFileInfo(source).size();
    if (!SafeCopy(source, target, error, progress)) return false;
    if (QFileInfo(target).size() != size)
        return fail(error, QStringLiteral("the copy's size differs from the file's; the file "
                                          "was kept"));
    QFile original(source);
    // When this fails the result is false although the target is complete: both files then exist.
    if (!original.remove())
        return fail(error, QStringLiteral("it was copied, but the file itself could not be "
                                          "removed: ") +
                               original.errorString());
    return true;
}

}  // namespace quarrow
