#include "core/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <array>
#include <optional>

#include "core/ByteText.h"
#include "core/CleanupRules.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

const QString kMainFile = QStringLiteral("quarrow.cfg");
const QString kNfoFile = QStringLiteral("nfo.cfg");
const QString kShitFile = QStringLiteral("shitlist.cfg");
const QString kPathsFile = QStringLiteral("paths.cfg");
const QString kJunkFile = QStringLiteral("junklist.cfg");
const QString kKeepFile = QStringLiteral("keeplist.cfg");

QString ConfigPath(AppState& state, const QString& name) {
    state.WorkFile = JoinPath(state.ConfigDir, name);
    return state.WorkFile;
}

QString Home(const AppState& state) {
    return state.HomeDir.isEmpty() ? QDir::homePath() : state.HomeDir;
}

// A configuration line holds a path or a name: one longer than this is no entry of
// ours, and is refused instead of being held in memory.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

struct ConfigLines {
    QStringList lines;     // a refused line is held as an empty text
    QList<qsizetype> refused;  // indexes of the lines over kMaxLineBytes
};

// Lines end at CR LF or a lone CR; a lone LF is taken as well, since files edited on
// this platform end their lines that way. A last line without an end still counts. The
// bytes are kept as they are (DecodeBytes), whatever their encoding.
void SplitLines(QIODevice& device, ConfigLines& out) {
    QByteArray line;
    bool tooLong = false, pendingCr = false, any = false;
    const auto endLine = [&] {
        if (tooLong) out.refused << out.lines.size();
        out.lines << (tooLong ? QString() : DecodeBytes(line));
        line.clear();
        tooLong = false;
        any = false;
    };
    for (;;) {
        const QByteArray chunk = device.read(64 * 1024);
        if (chunk.isEmpty()) break;
        for (const char c : chunk) {
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') continue;
            }
            if (c == '\r' || c == '\n') {
                pendingCr = c == '\r';
                endLine();
                continue;
            }
            any = true;
            if (tooLong) continue;
            if (line.size() == kMaxLineBytes) {
                tooLong = true;
                line.clear();
            } else {
                line += c;
            }
        }
    }
    if (any) endLine();
}

enum class ReadOutcome { Missing, Read, Failed };

// Remembers a file that could not be written (it stays named until a write of it succeeds)
// and gives its failure a line in the status of files, where it outlasts the status bar.
void NoteWrite(AppState& state, const QString& path, bool ok, const QString& error) {
    const QString name = QFileInfo(path).fileName();
    if (ok) {
        state.UnsavedConfigFiles.removeAll(name);
        return;
    }
    if (!state.UnsavedConfigFiles.contains(name)) state.UnsavedConfigFiles << name;
    state.statusOfFiles.messages
        << path + QStringLiteral("  Could not write the configuration file: ") + error;
}

ReadOutcome ReadLines(const QString& path, ConfigLines& lines, StatusUi& ui) {
    if (!QFileInfo::exists(path)) return ReadOutcome::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui.SetStatus(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return ReadOutcome::Failed;
    }
    SplitLines(file, lines);
    if (file.error() != QFileDevice::NoError) {
        ui.SetStatus(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return ReadOutcome::Failed;
    }
    for (const qsizetype index : lines.refused)
        ui.SetStatus(QStringLiteral("Line %1 of %2 is longer than %3 bytes; it was not read.")
                         .arg(index + 1)
                         .arg(path)
                         .arg(kMaxLineBytes));
    return ReadOutcome::Read;
}

// Written to a temporary file beside the target and renamed over it once complete, so
// the old file survives any failure whole.
bool WriteLines(AppState& state, const QString& path, const QStringList& lines, StatusUi& ui) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += EncodeBytes(line) + "\r\n";
    QString error;
    const bool ok = WriteFileSafely(path, bytes, &error);
    NoteWrite(state, path, ok, error);
    if (!ok) ui.SetStatus(QStringLiteral("Could not write %1: %2").arg(path, error));
    return ok;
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

ReadOutcome ReadList(AppState& state, StatusUi& ui, const QString& name, QStringList& list,
                     const std::optional<QStringList>& defaultLines, bool skipEmpty) {
    const QString path = ConfigPath(state, name);
    list.clear();
    ConfigLines read;
    const ReadOutcome outcome = ReadLines(path, read, ui);
    switch (outcome) {
        case ReadOutcome::Missing:
            // The default entry is on disk only; the list fills at the next read.
            if (defaultLines) WriteLines(state, path, *defaultLines, ui);
            return outcome;
        case ReadOutcome::Failed:
            return outcome;
        case ReadOutcome::Read:
            break;
    }
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        if (read.refused.contains(i)) continue;
        const QString& line = read.lines[i];
        if (!skipEmpty || !line.isEmpty()) list << line;
    }
    return outcome;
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
    ConfigLines read;
    const QStringList& lines = read.lines;
    switch (ReadLines(path, read, ui)) {
        case ReadOutcome::Missing: {
            // What is written and what is held differ: the default path is written but
            // not taken, and the integers are written as they stand.
            const QString home = Home(state);
            const QString work = JoinPath(home, QStringLiteral("test"));
            const QString comment = JoinPath(work, QStringLiteral("ugh.nfo"));
            const QString nfo = JoinPath(work, QStringLiteral("ugh.exe"));
            WriteLines(state, path,
                       QStringList{work, comment, nfo, WithSeparator(home)} + IntegerLines(s), ui);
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
                // A refused line leaves its field as it was.
                if (!read.refused.contains(line)) *field = lines[line];
                ++line;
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
    ReadList(state, ui, kNfoFile, state.NfoList, QStringList{QStringLiteral("vantry.nfo")}, false);
}

void ReadShitlist(AppState& state, StatusUi& ui) {
    state.ShitlistCreated =
        ReadList(state, ui, kShitFile, state.Shitlist, QStringList{QStringLiteral("grelb.nfo")}, false) ==
        ReadOutcome::Missing;
}

void ReadPaths(AppState& state, StatusUi& ui) {
    ReadList(state, ui, kPathsFile, state.Favorites, QStringList{QStringLiteral("/media/cd/")}, true);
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
                     .arg(state.Favorites.size()) +
                 UnsavedConfigNote(state));
}

bool WriteMainConfig(AppState& state, StatusUi& ui) {
    const QString path = ConfigPath(state, kMainFile);
    Settings& s = state.settings;
    const bool ok = WriteLines(
        state, path,
        QStringList{s.WorkPath, s.CommentFile, s.NfoFile, s.DefaultPath} + IntegerLines(s), ui);
    EnsureWorkDir(state, ui);
    return ok;
}

bool WriteNfoList(AppState& state, StatusUi& ui) {
    return WriteLines(state, ConfigPath(state, kNfoFile), state.NfoList, ui);
}

bool WriteShitlist(AppState& state, StatusUi& ui) {
    return WriteLines(state, ConfigPath(state, kShitFile), state.Shitlist, ui);
}

bool WritePaths(AppState& state, StatusUi& ui) {
    return WriteLines(state, ConfigPath(state, kPathsFile), state.Favorites, ui);
}

bool SaveConfig(AppState& state, StatusUi& ui) {
    // Every file is attempted even when an earlier one failed.
    bool ok = WriteMainConfig(state, ui);
    ok = WriteNfoList(state, ui) && ok;
    ok = WriteShitlist(state, ui) && ok;
    ok = WritePaths(state, ui) && ok;
    return ok;
}

void LoadCleanupLists(AppState& state, StatusUi& ui) {
    // Unlike the shitlist, the defaults are held at once: the first run already cleans with
    // them. A user who had a shitlist before keeps what Process removed then, until they add
    // to the junk list themselves.
    const bool firstStart = state.ShitlistCreated;
    if (ReadList(state, ui, kJunkFile, state.JunkList,
                 firstStart ? std::optional<QStringList>(DefaultJunkList()) : std::nullopt, false) ==
            ReadOutcome::Missing &&
        firstStart)
        state.JunkList = DefaultJunkList();
    ReadList(state, ui, kKeepFile, state.KeepList,
             firstStart ? std::optional<QStringList>(QStringList{}) : std::nullopt, false);
}

bool SaveCleanupLists(AppState& state, StatusUi& ui) {
    bool ok = WriteLines(state, ConfigPath(state, kJunkFile), state.JunkList, ui);
    ok = WriteLines(state, ConfigPath(state, kKeepFile), state.KeepList, ui) && ok;
    return ok;
}

QString UnsavedConfigNote(const AppState& state) {
    if (state.UnsavedConfigFiles.isEmpty()) return {};
    return QStringLiteral(" - NOT SAVED: ") + state.UnsavedConfigFiles.join(QStringLiteral(", ")) +
           QStringLiteral(" could not be written (see the status of files).");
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
