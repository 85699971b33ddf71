/*
 * Checks the files of a folder against the CRC-32 list in its SFV file, and writes such a list.
 * VerifySfv turns each listed name into a path beside the SFV file, compares checksums, and then
 * adds the files of the folder that the list leaves out; CreateSfv goes the other way, from files
 * to entries. Both take checksums through Crc32OfFile and pass names through InSfvFolder, so a
 * name that leads out of the folder is neither read nor listed. Nothing is remembered between
 * calls.
 */
#include "batch/SfvFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include "core/AppState.h"
#include "core/Sfv.h"
#include "archive/Crc32.h"

namespace quarrow {

// The file is read in 1 MiB blocks and each block's CRC is fed into the next, so memory use does
// not grow with the file. An empty file yields 0, which is a valid result and differs from
// nullopt.
std::optional<quint32> Crc32OfFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    quint32 crc = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A read error in the middle discards the CRC so far; a partial value would look like a
        // real one.
        if (n < 0) {
            if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        if (n == 0) break;
        crc = Crc32(crc, buffer.constData(), size_t(n));
    }
    return crc;
}

QString SfvStatusText(SfvVerdict::Status status) {
    switch (status) {
        case SfvVerdict::Status::Ok: return QStringLiteral("OK");
        case SfvVerdict::Status::Bad: return QStringLiteral("BAD");
        case SfvVerdict::Status::Missing: return QStringLiteral("MISSING");
        case SfvVerdict::Status::Unlisted: return QStringLiteral("not listed");
        case SfvVerdict::Status::Outside: return QStringLiteral("outside the SFV's folder, not read");
    }
    return {};
}

namespace {

// Files that belong with a release but are never listed in its SFV file.
bool isCompanion(const QFileInfo& info) {
    // Only the last suffix counts, in lower case, so "GROUP.NFO" is a companion and
    // "group.nfo.rar" is not.
    const QString suffix = info.suffix().toLower();
    return info.fileName().startsWith(QLatin1Char('.')) || suffix == QLatin1String("sfv") ||
           suffix == QLatin1String("nfo") || suffix == QLatin1String("diz");
}

}  // namespace

// Judges the text of the name alone, without looking at the disk. "sub\..\..\x" becomes
// "sub/../../x", cleans to "../x" and is refused, while "a/../b" cleans to "b" and passes.
bool InSfvFolder(const QString& name) {
    QString relative = name;
    // Must come first: the tests below know only '/', so "\x" and "..\x" would otherwise slip past
    // them.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/'))) return false;
    if (relative.size() >= 2 && relative[1] == QLatin1Char(':')) return false;  // a DOS drive
    const QString clean = QDir::cleanPath(relative);
    // The slash in "../" matters: a file named "..notes" is still inside the folder.
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

QVector<SfvVerdict> VerifySfv(const QString& sfvPath, QString* error,
                              const QHash<QString, quint32>* known) {
    QFile file(sfvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(sfvPath, file.errorString());
        return {};
    }
    const QVector<SfvEntry> entries = ParseSfv(file.readAll());
    file.close();
    const QDir dir = QFileInfo(sfvPath).absoluteDir();
    // Listed once for two uses: finding a name in another case, and finding unlisted files. It
    // holds bare names of this folder only, so files in subfolders are not reported as unlisted.
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);

    QVector<SfvVerdict> verdicts;
    QSet<QString> listed;  // lower case, with '/' between folders
    for (const SfvEntry& entry : entries) {
        SfvVerdict v;
        v.name = entry.name;
        v.expected = entry.crc;
        QString relative = entry.name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // An SFV file speaks for the files beside it: a name that leads elsewhere is not read.
        if (!InSfvFolder(relative)) {
            v.status = SfvVerdict::Status::Outside;
            verdicts << v;
            continue;
        }
        listed.insert(QDir::cleanPath(relative).toLower());
        QString path = dir.filePath(relative);
        // Only a name without a folder gets the second look, since present does not cover
        // subfolders. The first match in the listing wins.
        if (!QFileInfo(path).isFile() && !relative.contains(QLatin1Char('/'))) {
            for (const QString& name : present) {
                if (name.compare(relative, Qt::CaseInsensitive) == 0) {
                    path = dir.filePath(name);
                    break;
                }
            }
        }
        if (!QFileInfo(path).isFile()) {
            v.status = SfvVerdict::Status::Missing;
        } else {
            v.path = path;
            // The keys of known must be spelled as absoluteFilePath gives them, or the file is
            // simply read again. Without known the iterator is a placeholder, and the test of
            // known below comes first so that it is not used.
            const auto taken = known ? known->constFind(QFileInfo(path).absoluteFilePath()) : QHash<QString, quint32>::const_iterator();
            const std::optional<quint32> crc =
                known && taken != known->constEnd() ? std::optional<quint32>(*taken) : Crc32OfFile(path);
            // A file that cannot be read cannot be shown to be good.
            v.actual = crc.value_or(~entry.crc);
            // For an unreadable file actual is the complement of expected, such as 0xFFFF0000 for
            // 0x0000FFFF, so the two values of a Bad verdict differ in this case too.
            v.status = crc && *crc == entry.crc ? SfvVerdict::Status::Ok : SfvVerdict::Status::Bad;
        }
        verdicts << v;
    }
    for (const QString& name : present) {
        const QFileInfo info(dir.filePath(name));
        if (isCompanion(info) || listed.contains(name.toLower())) continue;
        SfvVerdict v;
        v.status = SfvVerdict::Status::Unlisted;
        v.name = name;
        v.path = info.filePath();
        verdicts << v;
    }
    return verdicts;
}

// Every file is read before the SFV file is opened for writing, so the first failure returns with
// an existing SFV file untouched.
bool CreateSfv(const QString& sfvPath, const QStringList& files, QString* error) {
    const QDir dir = QFileInfo(sfvPath).absoluteDir();
    QVector<SfvEntry> entries;
    for (const QString& path : files) {
        // A file outside comes back as "../name", or as an absolute path when it is on another
        // drive; InSfvFolder refuses both.
        const QString relative = dir.relativeFilePath(QFileInfo(path).absoluteFilePath());
        if (!InSfvFolder(relative)) {
            if (error)
                *error = QStringLiteral("%1 is outside the folder of %2: an SFV file lists the files beside it")
                             .arg(path, sfvPath);
            return false;
        }
        const std::optional<quint32> crc = Crc32OfFile(path, error);
        if (!crc) return false;
        entries.append({relative, *crc});
    }
    // The bytes go to a temporary file that commit moves into place; leaving before that drops it
    // and keeps the old file.
    QSaveFile out(sfvPath);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(FormatSfv(entries, QStringLiteral("made by ") + kVersionText)) < 0 || !out.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(sfvPath, out.errorString());
        return false;
    }
    return true;
}

}  // namespace quarrow
