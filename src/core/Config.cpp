#include "core/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <array>

#include "core/FileHelpers.h"

namespace quarrow {

namespace {

const QString kMainFile = QStringLiteral("quarrow.cfg");
const QString kNfoFile = QStringLiteral("nfo.cfg");
const QString kShitFile = QStringLiteral("shitlist.cfg");
const QString kPathsFile = QStringLiteral("paths.cfg");

QString ConfigPath(AppState& state, const QString& name) {
    state.WorkFile = JoinPath(state.ConfigDir, name);
    return state.WorkFile;
}

QString Home(const AppState& state) {
    return state.HomeDir.isEmpty() ? QDir::homePath() : state.HomeDir;
}

// Lines end at CR LF or a lone CR; a lone LF is taken as well, since files edited on
// this platform end their lines that way. A last line without an end still counts.
QStringList SplitLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines << QString::fromUtf8(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines << QString::fromUtf8(bytes.mid(start));
    return lines;
}

enum class ReadOutcome { Missing, Read, Failed };

ReadOutcome ReadLines(const QString& path, QStringList& lines, StatusUi& ui) {
    if (!QFileInfo::exists(path)) return ReadOutcome::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui.SetStatus(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return ReadOutcome::Failed;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ui.SetStatus(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return ReadOutcome::Failed;
    }
    lines = SplitLines(bytes);
    return ReadOutcome::Read;
}

// Written to a temporary file beside the target and renamed over it once complete, so
// the old file survives any failure whole.
bool WriteLines(const QString& path, const QStringList& lines, StatusUi& ui) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    QString error;
    if (WriteFileSafely(path, bytes, &error)) return true;
    ui.SetStatus(QStringLiteral("Could not write %1: %2").arg(path, error));
    return false;
}

QString IntegerLine(qint16 value) {
    // The place of the sign is a blank for values that have none.
    const QString digits = QString::number(value);
    return (value < 0 ? digits : QLatin1Char(' ') + digits) + QLatin1Char(' ');
}

std::array<qint16*, 6> IntegerFields(Settings& s) {
    return {&s.SafeZipMode, &s.IncludeDirs,   &s.RecurseDirs,
            &s.RandomNfo,   &s.CompressLevel, &s.ExtDesc};
}

QStringList IntegerLines(Settings& s) {
    QStringList lines;
    for (qint16* field : IntegerFields(s)) lines << IntegerLine(*field);
    return lines;
}

void EnsureWorkDir(const AppState& state, StatusUi& ui) {
    QString dir = state.settings.WorkPath;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return;
    if (!QDir().mkdir(dir))
        ui.SetStatus(QStringLiteral("Could not create the work directory %1").arg(dir));
}

void ReadList(AppState& state, StatusUi& ui, const QString& name, QStringList& list,
              const QString& defaultLine, bool skipEmpty) {
    const QString path = ConfigPath(state, name);
    list.clear();
    QStringList lines;
    switch (ReadLines(path, lines, ui)) {
        case ReadOutcome::Missing:
            // The default entry is on disk only; the list fills at the next read.
            WriteLines(path, {defaultLine}, ui);
            return;
        case ReadOutcome::Failed:
            return;
        case ReadOutcome::Read:
            break;
    }
    for (const QString& line : lines)
        if (!skipEmpty || !line.isEmpty()) list << line;
}

// The directory of an installed program: bin/ without readme.txt, whose help text the
// install step put in ../share/doc/quarrow.
bool IsInstalledProgramDir(const QString& programDir) {
    const QDir dir(programDir);
    if (QFileInfo(dir.filePath(QStringLiteral("readme.txt"))).isFile()) return false;
    return dir.dirName() == QLatin1String("bin") &&
           QFileInfo(dir.filePath(QStringLiteral("../share/doc/quarrow/readme.txt"))).isFile();
}

}  // namespace

void ReadMainConfig(AppState& state, StatusUi& ui) {
    const QString path = ConfigPath(state, kMainFile);
    Settings& s = state.settings;
    QStringList lines;
    switch (ReadLines(path, lines, ui)) {
        case ReadOutcome::Missing: {
            // What is written and what is held differ: the default path is written but
            // not taken, and the integers are written as they stand.
            const QString home = Home(state);
            const QString work = JoinPath(home, QStringLiteral("test"));
            const QString comment = JoinPath(work, QStringLiteral("ugh.nfo"));
            const QString nfo = JoinPath(work, QStringLiteral("ugh.exe"));
            WriteLines(path, QStringList{work, comment, nfo, WithSeparator(home)} + IntegerLines(s),
                       ui);
            s.WorkPath = work;
            s.CommentFile = comment;
            s.NfoFile = nfo;
            break;
        }
        case ReadOutcome::Failed:
            break;
        case ReadOutcome::Read: {
            // A short or damaged file is taken as far as it goes; the rest keep their values.
            const std::array<QString*, 4> texts{&s.WorkPath, &s.CommentFile, &s.NfoFile,
                                                &s.DefaultPath};
            qsizetype line = 0;
            for (QString* field : texts) {
                if (line >= lines.size()) break;
                *field = lines[line++];
            }
            for (qint16* field : IntegerFields(s)) {
                if (line >= lines.size()) break;
                bool ok = false;
                const qint16 value = lines[line].trimmed().toShort(&ok);
                if (!ok) {
                    ui.SetStatus(QStringLiteral("%1: line %2 is not a number; it and the lines "
                                                "after it were not read")
                                     .arg(path)
                                     .arg(line + 1));
                    break;
                }
                *field = value;
                ++line;
            }
            break;
        }
    }
    EnsureWorkDir(state, ui);
}

void ReadNfoList(AppState& state, StatusUi& ui) {
    ReadList(state, ui, kNfoFile, state.NfoList, QStringLiteral("vantry.nfo"), false);
}

void ReadShitlist(AppState& state, StatusUi& ui) {
    ReadList(state, ui, kShitFile, state.Shitlist, QStringLiteral("grelb.nfo"), false);
}

void ReadPaths(AppState& state, StatusUi& ui) {
    ReadList(state, ui, kPathsFile, state.Favorites, QStringLiteral("/media/cd/"), true);
}

void LoadConfig(AppState& state, StatusUi& ui) {
    ui.SetStatus(QStringLiteral("Reading Config Files..."));
    ReadMainConfig(state, ui);
    ReadNfoList(state, ui);
    ReadShitlist(state, ui);
    ReadPaths(state, ui);
    ui.configChanged();
    ui.SetStatus(QStringLiteral("Done.. There are  %1 Nfo,  %2 Trash,  %3 Paths")
                     .arg(state.NfoList.size())
                     .arg(state.Shitlist.size())
                     .arg(state.Favorites.size()));
}

bool WriteMainConfig(AppState& state, StatusUi& ui) {
    const QString path = ConfigPath(state, kMainFile);
    Settings& s = state.settings;
    const bool ok = WriteLines(
        path, QStringList{s.WorkPath, s.CommentFile, s.NfoFile, s.DefaultPath} + IntegerLines(s),
        ui);
    EnsureWorkDir(state, ui);
    return ok;
}

bool WriteNfoList(AppState& state, StatusUi& ui) {
    return WriteLines(ConfigPath(state, kNfoFile), state.NfoList, ui);
}

bool WriteShitlist(AppState& state, StatusUi& ui) {
    return WriteLines(ConfigPath(state, kShitFile), state.Shitlist, ui);
}

bool WritePaths(AppState& state, StatusUi& ui) {
    return WriteLines(ConfigPath(state, kPathsFile), state.Favorites, ui);
}

bool SaveConfig(AppState& state, StatusUi& ui) {
    // Every file is attempted even when an earlier one failed.
    bool ok = WriteMainConfig(state, ui);
    ok = WriteNfoList(state, ui) && ok;
    ok = WriteShitlist(state, ui) && ok;
    ok = WritePaths(state, ui) && ok;
    return ok;
}

QString ResolveConfigDir(const QString& programDir) {
    QString dir = programDir;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    // A bin/ shared with every other installed program is no place of Quarrow's own, even
    // when it can be written (root installed it).
    if (!dir.isEmpty() && QFileInfo(dir).isDir() && !IsInstalledProgramDir(dir)) {
        // Permission bits do not tell (root, read-only mounts); creating a file does.
        QTemporaryFile probe(JoinPath(dir, QStringLiteral(".quarrow-probe-XXXXXX")));
        if (probe.open()) return dir;
    }
    const QString fallback = JoinPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), "quarrow");
    QDir().mkpath(fallback);
    return fallback;
}

}  // namespace quarrow
