#include "batch/StatusLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/ByteText.h"
#include "core/DirectoryScan.h"
#include "core/FileHelpers.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quarrow {

void AddBadZipRow(StatusOfFiles& status, const QString& statusText, const QString& archivePath,
                  const QString& caption) {
    status.caption = caption;
    BadZipRow row;
    row.fileName = FileNameOf(archivePath);
    row.status = statusText;
    row.fullPath = archivePath;
    const QFileInfo info(archivePath);
    if (info.exists()) {
        row.size = SizeText(info.size());
        row.date = ShortDateTimeText(info.lastModified());
        row.bytes = info.size();
        row.modified = info.lastModified();
    } else {
        row.date = kVanishedDate;
    }
    status.badZips << row;
}

bool SaveStatusLog(const StatusOfFiles& status, const QString& path, QString* error) {
    const QByteArray crlf("\r\n");
    // Raw bytes (a CP437 comment in the tester's output) go back out as the bytes they were.
    QByteArray text = EncodeBytes(status.caption) + crlf;
    text += "Bad Archives" + crlf;
    text += "FileName\tSize\tLast Accessed\tFile Attributes" + crlf;
    for (const BadZipRow& row : status.badZips) {
        text += EncodeBytes(row.fileName + QLatin1Char('\t') + row.size + QLatin1Char('\t') +
                            row.date + QLatin1Char('\t') + row.status) +
                crlf;
    }
    text += crlf + "Misc. Report" + crlf;
    for (const QString& line : status.messages) text += EncodeBytes(line) + crlf;
    if (!status.checks.isEmpty()) {
        text += crlf + "Release Checks" + crlf;
        for (const CheckRow& row : status.checks)
            text += EncodeBytes(row.subject + QStringLiteral("  ") + row.finding) + crlf;
    }

    return WriteFileSafely(path, text, error);
}

QStringList BadZipPaths(const StatusOfFiles& status) {
    QStringList paths;
    for (const BadZipRow& row : status.badZips) paths << row.fullPath;
    return paths;
}

namespace {

constexpr int kArchiveTimeoutMs = 300'000;

bool hasWildcard(const QString& path) {
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')) ||
           path.contains(QLatin1Char('['));
}

// unzip prints an archive's comment as its stored bytes, CP437 art as often as not: a line
// that is not UTF-8 keeps its bytes (see RawLine) instead of turning into U+FFFD.
QString TesterText(QByteArray output, const QString& argument, const QString& path) {
    if (argument != path) output.replace(EncodeBytes(argument), EncodeBytes(path));
    QString text;
    for (const QByteArray& line : output.split('\n')) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        const QString decoded = DecodeBytes(line);
        text += HoldsRawBytes(decoded) ? RawLine(line) : decoded;
    }
    return text;
}

// unzip reads wildcards in an archive name and options in a leading '-', so such a name is
// handed over as a link with a plain name.
QString testOne(const QString& program, const QString& path, StatusUi* ui) {
    QString argument = QFileInfo(path).absoluteFilePath();
    QTemporaryDir linkDir;
    if (hasWildcard(argument)) {
        const QString link = linkDir.filePath(QStringLiteral("archive.zip"));
        if (!linkDir.isValid() || !QFile::link(argument, link))
            return path + QStringLiteral(": could not be handed to unzip.\n");
        argument = link;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // Without a controlling terminal unzip skips encrypted entries instead of waiting for a
    // password nobody is asked for.
    process.setChildProcessModifier([] { ::setsid(); });
#endif
    process.start(program, {QStringLiteral("-t"), argument});
    if (!process.waitForStarted())
        return path + QStringLiteral(": unzip could not be started: ") + process.errorString() +
               QLatin1Char('\n');
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(100)) {
        if (ui) ui->processEvents();
        if (clock.elapsed() > kArchiveTimeoutMs) {
            process.kill();
            process.waitForFinished();
            return TesterText(process.readAll(), argument, path) + path +
                   QStringLiteral(": unzip did not finish and was stopped.\n");
        }
    }
    QString output = TesterText(process.readAll(), argument, path);
    if (process.exitStatus() != QProcess::NormalExit)
        output += path + QStringLiteral(": unzip ended abnormally.\n");
    return output;
}

}  // namespace

InfoZipTestResult RunInfoZipTest(const QStringList& paths, StatusUi* ui, const QString& program) {
    InfoZipTestResult result;
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        result.output = kInfoZipMissing;
        return result;
    }
    result.installed = true;
    for (const QString& path : paths) result.output += testOne(executable, path, ui);
    return result;
}

}  // namespace quarrow
