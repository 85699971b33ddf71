#include "core/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/Wildcard.h"

namespace quarrow {

namespace {
const QChar kSep = QLatin1Char('/');
}

QString FindExisting(const QString& path) {
    if (path.isEmpty()) return {};
    QString p = path;
    const bool wantDir = p.size() > 1 && p.endsWith(kSep);
    while (p.size() > 1 && p.endsWith(kSep)) p.chop(1);
    if (p == kSep) return p;

    const qsizetype slash = p.lastIndexOf(kSep);
    const QString dirPart = slash < 0 ? QString() : (slash == 0 ? QString(kSep) : p.left(slash));
    const QString name = p.mid(slash + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QFileInfo(p).isDir() ? p : QString();
    // Dot files are this platform's hidden files, which the lookup never finds.
    if (name.startsWith(QLatin1Char('.'))) return {};

    auto accept = [wantDir](const QString& candidate) {
        const QFileInfo info(candidate);
        return info.exists() && (!wantDir || info.isDir());
    };
    if (accept(p)) return p;

    // Not there as written: match the last component without regard to case, wildcards
    // included. Without QDir::Hidden the listing leaves out dot files.
    const QDir dir(dirPart.isEmpty() ? QStringLiteral(".") : dirPart);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (!MatchesWildcard(entry, name)) continue;
        const QString candidate = dirPart.isEmpty() ? entry : JoinPath(dirPart, entry);
        if (accept(candidate)) return candidate;
    }
    return {};
}

bool FileExists(const QString& path, StatusUi* ui) {
    if (path.isEmpty()) return false;
    if (ui) ui->processEvents();
    const bool found = !FindExisting(path).isEmpty();
    if (ui) ui->processEvents();
    return found;
}

bool AskYesNo(StatusUi& ui, const QString& text, const QString& title) {
    MessageBox ask;
    ask.text = text;
    ask.title = title;
    ask.buttons = MsgButtons::YesNo;
    ask.icon = MsgIcon::Critical;
    ask.defaultButton = MsgAnswer::No;
    return ui.messageBox(ask) == MsgAnswer::Yes;
}

bool EnsureDir(const QString& path, StatusUi& ui) {
    if (FileExists(path, &ui)) return true;
    if (!AskYesNo(ui, QStringLiteral("Directory Not Found Do You Want to Create it?"),
                  QStringLiteral("Create Directory")))
        return false;

    QString dir = path;
    while (dir.size() > 1 && dir.endsWith(kSep)) dir.chop(1);
    // A hidden directory of that name exists already though the lookup skipped it.
    if (!dir.isEmpty() && (QDir().mkdir(dir) || QFileInfo(dir).isDir())) return true;

    MessageBox failed;
    failed.text = QStringLiteral("Could Not Create the Directory %1").arg(path);
    failed.title = QStringLiteral("Create Directory");
    failed.buttons = MsgButtons::Ok;
    failed.icon = MsgIcon::Critical;
    ui.messageBox(failed);
    return false;
}

QString FileNameOf(const QString& path) {
    // The last character is never the separator looked for, so "dir/" gives "dir/".
    for (qsizetype i = path.size() - 2; i >= 0; --i)
        if (path[i] == kSep) return path.mid(i + 1);
    return path;
}

bool ClearAttributes(const QString& path, StatusUi* ui) {
    if (path.isEmpty()) return true;
    if (ui) ui->processEvents();
    const QString found = FindExisting(path);
    if (ui) ui->processEvents();
    // A link's mode cannot be changed here; changing its target's would reach outside.
    if (found.isEmpty() || QFileInfo(found).isSymLink()) return true;
    return QFile::setPermissions(found, QFile::permissions(found) | QFileDevice::WriteOwner);
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The explicit flush: commit does not see a buffer that failed to reach the disk (a short
    // write: disk full, file size limit) and would put the cut-off file in place.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                         file.flush() && file.error() == QFileDevice::NoError;
    if (written && file.commit()) return true;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
}

QString JoinPath(const QString& dir, const QString& name) {
    if (dir.isEmpty()) return name;
    qsizetype start = 0;
    while (start < name.size() && name[start] == kSep) ++start;
    const QString rest = name.mid(start);
    return dir.endsWith(kSep) ? dir + rest : dir + kSep + rest;
}

QString WithSeparator(const QString& path) {
    return path.endsWith(kSep) ? path : path + kSep;
}

}  // namespace quarrow
