#include "batch/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Handles.h"
#endif

namespace quarrow {

namespace {

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
QString errnoText() {
    return ErrnoText(errno);
}

// The device of path, or of the nearest folder above it that exists.
bool deviceOf(QString path, dev_t* device) {
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path || path.isEmpty()) return false;
        path = parent;
    }
}

// A folder of the trash, made for the user alone when missing.
bool makeTrashFolder(const QString& path, QString* error) {
    if (QFileInfo(path).isDir()) return true;
    if (!QDir().mkpath(path)) return fail(error, QStringLiteral("cannot make ") + path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    return true;
}

// Into the home trash: the information file is made first and exclusively, which takes
// the name in the trash; the file is renamed after it.
bool moveToHomeTrash(const QString& source, const QString& trash, QString* error) {
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    if (!makeTrashFolder(trash, error) || !makeTrashFolder(files, error) ||
        !makeTrashFolder(info, error))
        return false;

    const QFileInfo sourceInfo(source);
    const QString base = sourceInfo.completeBaseName();
    const QString suffix = sourceInfo.suffix();
    const QByteArray text =
        "[Trash Info]\nPath=" +
        QUrl::toPercentEncoding(sourceInfo.absoluteFilePath(), "/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    for (int n = 1; n < 10000; ++n) {
        QString name = sourceInfo.fileName();
        if (n > 1) {
            name = base + QStringLiteral(" (%1)").arg(n);
            if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
        }
        const QString infoPath = info + QLatin1Char('/') + name + QStringLiteral(".trashinfo");
        const QString target = files + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(infoPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(error, errnoText());
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            const QString why = errnoText();
            QFile::remove(infoPath);
            return fail(error, why);
        }
        // A file of that name left in files/ without its information is not replaced.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
            QFile::remove(infoPath);
            continue;
        }
        if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
            const QString why = errnoText();
            QFile::remove(infoPath);
            return fail(error, why);
        }
        return true;
    }
    return fail(error, QStringLiteral("no free name in the trash"));
}
#endif

}  // namespace

QString HomeTrashDir() {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory rules: a relative path is no path.
    const QString base = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
                             ? dataHome
                             : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Trash");
}

bool MoveToTrash(const QString& path, QString* error) {
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return fail(error, QStringLiteral("the file no longer exists"));
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt 6.4 puts files/ and info/ into the current directory when it cannot make a missing
    // home trash; the home trash of the file's own file system is therefore done here.
    const QString trash = HomeTrashDir();
    dev_t fileDevice = 0, trashDevice = 0;
    if (deviceOf(QFileInfo(path).absolutePath(), &fileDevice) &&
        deviceOf(trash, &trashDevice) && fileDevice == trashDevice)
        return moveToHomeTrash(path, trash, error);
    // Elsewhere Qt looks for the trash of that file system first; the home trash it falls
    // back to must be there for it.
    if (!makeTrashFolder(trash, error)) return false;
#endif
    QFile file(path);
    if (!file.moveToTrash()) return fail(error, file.errorString());
    return true;
}

}  // namespace quarrow
