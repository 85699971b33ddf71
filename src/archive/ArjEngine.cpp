#include "archive/ArjEngine.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <cerrno>
#include <memory>

#include "core/Handles.h"
#include "archive/ArjOutput.h"
#include "archive/ConfinedExtract.h"
#include "archive/Workspace.h"
#include "archive/EntryFacts.h"
#include "archive/EntryProgress.h"
#include "archive/FileSpec.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"
#include "archive/ToolProcess.h"

namespace quarrow {

namespace {

// arj's own report is small; more than this is not arj talking.
constexpr qint64 kMaxOutput = qint64(64) << 20;
const QString kLinkName = QStringLiteral("a.arj");
const QString kOutName = QStringLiteral("out");

// The switches every run gets: -+ ignores ARJ_SW from the environment, -y answers every
// question, -i drops the progress display, -ja1 keeps comments (which could imitate
// listing lines) out of the output.
const QStringList kCommon = {QStringLiteral("-+"), QStringLiteral("-y"), QStringLiteral("-i"),
                             QStringLiteral("-ja1")};

EntryFacts FactsOf(const ArjEntry& e) {
    EntryFacts f;
    f.index = e.number - 1;
    f.name = e.name;
    f.size = e.size;
    f.packedSize = e.packedSize;
    return f;
}

}  // namespace

// The private folder arj works in: the link to the archive and the folder it extracts into.
class ArjEngine::Workspace {
public:
    explicit Workspace(const QString& archive, const QString& tempDir = {}, bool hidden = false)
        : dir(tempDir, hidden) {
        if (!dir.isValid()) return;
        ok = QFile::link(QFileInfo(archive).absoluteFilePath(), dir.filePath(kLinkName)) &&
             QDir(dir.path()).mkdir(kOutName);
    }
    PrivateWorkspace dir;
    bool ok = false;
};

void ArjEngine::skip(const QString& name, qint16 reason) {
    if (SkippingFile) SkippingFile(name, reason);
}

bool ArjEngine::start(const Workspace& ws, const QStringList& args, QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ARJ_SW"));
    return StartTool(ArjProgram, args, ws.dir.path(), env, p);
}

qint16 ArjEngine::run(const Workspace& ws, const QStringList& args, QByteArray& out, int& exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!start(ws, args, p)) return ZipResult::ToolMissing;

    QElapsedTimer clock;
    clock.start();
    StatusInfo info;
    info.FileName = QFileInfo(ArchivePath).fileName();
    qint16 stop = 0;
    while (!p.waitForFinished(200)) {
        if (p.state() == QProcess::NotRunning) break;
        out += p.readAll();
        if (Status) Status(info);
        if (CancelOperation) stop = ZipResult::Aborted;
        else if (clock.elapsed() > TimeLimitMs) stop = ZipResult::ToolTimedOut;
        else if (out.size() > kMaxOutput) stop = ZipResult::OverLimits;
        if (stop) {
            p.kill();
            p.waitForFinished(5000);
            return stop;
        }
    }
    out += p.readAll();
    if (out.size() > kMaxOutput) return ZipResult::OverLimits;
    // A crashed reader says nothing of the archive's bytes.
    if (p.exitStatus() != QProcess::NormalExit) {
        NoteFailureReason(QStringLiteral("the arj program crashed on it"));
        return ZipResult::Unsupported;
    }
    exitCode = p.exitCode();
    return ZipResult::Success;
}

namespace {

// How arj prints an entry: its own lines, "Extracting NAME", spaces, "to STDOUT  ", the
// data, then "OK" or "CRC error!". arj's text before the data is small.
constexpr qsizetype kMaxPrintHeader = 64 * 1024;
const QByteArray kToStdout = QByteArrayLiteral("to STDOUT  ");
const QByteArray kPrintOk = QByteArrayLiteral("OK");
const QByteArray kPrintBadCrc = QByteArrayLiteral("CRC error!");

// Where the data starts in what arj has printed so far: -1 while it may still come, -2 when
// the text cannot be arj printing this entry.
qsizetype PrintedDataStart(const QByteArray& head, const QByteArray& rawName) {
    const QByteArray line = QByteArrayLiteral("\nExtracting ") + rawName;
    const qsizetype at = head.indexOf(line);
    if (at < 0) return head.size() > kMaxPrintHeader ? -2 : -1;
    qsizetype i = at + line.size();
    while (i < head.size() && head[i] == ' ') ++i;
    if (head.size() - i < kToStdout.size()) return -1;
    return head.mid(i, kToStdout.size()) == kToStdout ? i + kToStdout.size() : -2;
}

// The verdict arj prints after an entry's data, from what came after it so far; none while
// it may still come.
std::optional<ReadVerdict> PrintedVerdict(const QByteArray& trailer) {
    if (trailer.startsWith(kPrintOk)) return ReadVerdict::Done;
    if (trailer.startsWith(kPrintBadCrc)) return ReadVerdict::BadCrc;
    if (trailer.size() >= kPrintBadCrc.size() ||
        !(kPrintOk.startsWith(trailer) || kPrintBadCrc.startsWith(trailer)))
        return ReadVerdict::CorruptData;
    return std::nullopt;
}

}  // namespace

ReadVerdict ArjEngine::print(const Workspace& ws, const ArjEntry& entry,
                             const std::function<bool(const char*, size_t)>& sink,
                             qint64& budget, EntryProgress& progress, qint16& stop) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    const QStringList args = QStringList{QStringLiteral("p")} + kCommon +
                             QStringList{QStringLiteral("-#"), "--", kLinkName,
                                         QString::number(entry.number)};
    if (!start(ws, args, p)) {
        stop = ZipResult::ToolMissing;
        return ReadVerdict::Stop;
    }
    const StopToolOnExit stopper{p};

    QElapsedTimer clock;
    clock.start();
    QByteArray pending;  // the header, then the trailer after the data
    bool inData = false, dataDone = entry.size == 0;
    qint64 left = entry.size, done = 0;
    bool finished = false;
    for (;;) {
        if (!finished && !p.waitForReadyRead(200)) finished = p.state() == QProcess::NotRunning;
        QByteArray chunk = p.readAll();
        if (!inData) {
            pending += chunk;
            chunk.clear();
            const qsizetype start = PrintedDataStart(pending, entry.rawName);
            if (start == -2) return ReadVerdict::CorruptData;
            if (start >= 0) {
                inData = true;
                chunk = pending.mid(start);
                pending.clear();
            }
        }
        if (inData && !dataDone && !chunk.isEmpty()) {
            const qint64 n = std::min<qint64>(left, chunk.size());
            if (n > budget) {
                stop = ZipResult::OverLimits;
                return ReadVerdict::Stop;
            }
            budget -= n;
            // The sink refuses more at ExtractLimit: arj is stopped there.
            if (!sink(chunk.constData(), size_t(n))) return ReadVerdict::WriteFailed;
            left -= n;
            done += n;
            dataDone = left == 0;
            pending += chunk.mid(qsizetype(n));
            if (!progress.chunk(done)) {
                stop = ZipResult::Aborted;
                return ReadVerdict::Stop;
            }
        } else if (inData) {
            pending += chunk;
        }
        if (inData && dataDone) {
            if (const std::optional<ReadVerdict> verdict = PrintedVerdict(pending)) return *verdict;
        }
        if (finished && p.bytesAvailable() == 0) {
            // arj ended before the data it declared, or without its verdict.
            return ReadVerdict::CorruptData;
        }
        if (CancelOperation) {
            stop = ZipResult::Aborted;
            return ReadVerdict::Stop;
        }
        if (clock.elapsed() > TimeLimitMs) {
            stop = ZipResult::ToolTimedOut;
            return ReadVerdict::Stop;
        }
    }
}

qint16 ArjEngine::list(const Workspace& ws, std::vector<ArjEntry>& entries) {
    QByteArray out;
    int exitCode = 0;
    if (const qint16 code =
            run(ws, QStringList{QStringLiteral("v")} + kCommon + QStringList{"--", kLinkName},
                out, exitCode))
        return code;
    if (!ParseArjListing(out, entries)) return ZipResult::Corrupted;
    if (qint64(entries.size()) > MaxEntries) return ZipResult::OverLimits;
    return ZipResult::Success;
}

namespace {

qint16 CheckArchive(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return ZipResult::ArchiveNotFound;
    if (info.isDir() || !info.isReadable()) return ZipResult::AccessDenied;
    return ZipResult::Success;
}

}  // namespace

qint16 ArjEngine::TestArchive(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<ArjEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;
    if (entries.empty()) return ZipResult::EmptyArchive;
    qint64 declared = 0;
    for (const ArjEntry& e : entries) declared = SaturatingAdd(declared, e.size);
    if (declared > MaxUnpackedBytes) return ZipResult::OverLimits;
    // They pass through the private folder on their way to the target: both must hold them.
    for (const QString& folder : {ws.dir.path(), TargetDir}) {
        struct statvfs space {};
        if (::statvfs(QFile::encodeName(folder).constData(), &space) == 0 &&
            quint64(declared) > quint64(space.f_bavail) * quint64(space.f_frsize))
            return ZipResult::DiskFull;
    }

    QByteArray out;
    int exitCode = 0;
    if (const qint16 code = run(
            ws, QStringList{QStringLiteral("t")} + kCommon + QStringList{"--", kLinkName}, out,
            exitCode))
        return code;
    const std::vector<ArjVerdict> verdicts = ParseArjReport(out, entries);

    EntryProgress progress(*this, StatusOperation::Testing, int(entries.size()), declared);
    bool failed = false, skipped = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArjEntry& e = entries[i];
        if (!progress.start(FactsOf(e))) return ZipResult::Aborted;
        switch (verdicts[i]) {
            case ArjVerdict::Ok: break;
            case ArjVerdict::BadCrc:
                skip(e.name, SkipReason::BadCrc);
                failed = true;
                break;
            case ArjVerdict::Encrypted:
                skip(e.name, SkipReason::Password);
                skipped = true;
                break;
            case ArjVerdict::NotReported:
                // arj tests files only.
                if (e.isDirectory || e.isSpecial) break;
                [[fallthrough]];
            case ArjVerdict::Failed:
                skip(e.name, SkipReason::CorruptData);
                failed = true;
                break;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    if (failed) return ZipResult::TestFailed;
    if (exitCode != 0 && !skipped) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 ArjEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<ArjEntry> entries;
    return list(ws, entries);
}

qint16 ArjEngine::ListContents() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<ArjEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;
    return ListToolEntries(*this, entries, [](const ArjEntry& e) {
        return ToolRow{e.name, e.isDirectory, e.size, e.packedSize, e.modified, e.garbled, e.number - 1};
    });
}


qint16 ArjEngine::Extract(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    ConfinedExtractor target(*this);
    if (const qint16 code = target.checkTarget()) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<ArjEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;

    // Only files whose names stay inside their folder reach arj's command line, by number.
    // Unbounded, arj writes each chosen file whole into a private folder first; their
    // declared sizes (which arj's decoder keeps to) must fit the bound before it starts.
    // Bounded, each is printed and read no further than ExtractLimit.
    const bool bounded = ExtractLimit > 0;
    ToolChoice choice;
    if (const qint16 code = ChooseToolEntries(
            *this, target, entries,
            [](const ArjEntry& e) { return !e.isDirectory && !e.isSpecial && !e.garbled; },
            bounded ? ExtractLimit : 0, MaxUnpackedBytes, choice))
        return code;
    const std::vector<size_t>& chosen = choice.chosen;
    const std::vector<bool>& refused = choice.refused;
    const qint64 declared = choice.declared;
    QStringList numbers;
    for (const size_t i : choice.wanted) numbers << QString::number(entries[i].number);
    // Unbounded, arj writes into a hidden private folder in the target, made only now that
    // nothing is left to ask: the files are then moved into place, not copied. Where the
    // target takes no folder of ours, the one in the system's temporary directory serves
    // and they are copied.
    std::unique_ptr<Workspace> inTarget;
    if (!bounded && !numbers.isEmpty()) inTarget = WorkspaceInTarget<Workspace>(*this);
    const Workspace& xws = inTarget ? *inTarget : ws;
    // Unbounded, they pass through the private folder on their way to the target: both must
    // hold them (each once, when they are the same file system).
    const QStringList folders =
        bounded || inTarget ? QStringList{TargetDir} : QStringList{ws.dir.path(), TargetDir};
    for (const QString& folder : folders)
        if (!HasRoomFor(folder, declared)) return ZipResult::DiskFull;
    std::vector<ArjVerdict> verdicts(entries.size(), ArjVerdict::NotReported);
    if (!bounded && !numbers.isEmpty()) {
        QByteArray out;
        int exitCode = 0;
        const QStringList args = QStringList{QStringLiteral("x")} + kCommon +
                                 QStringList{QStringLiteral("-#"), "--", kLinkName,
                                             kOutName + QLatin1Char('/')} +
                                 numbers;
        if (const qint16 code = run(xws, args, out, exitCode)) return code;
        verdicts = ParseArjReport(out, entries, (kOutName + QLatin1Char('/')).toUtf8());
    }

    const QString outDir = xws.dir.filePath(kOutName);
    EntryProgress progress(*this, StatusOperation::Extracting, int(chosen.size()));
    qint64 budget = MaxUnpackedBytes;
    for (const size_t i : chosen) {
        const ArjEntry& a = entries[i];
        if (!progress.start(FactsOf(a))) return ZipResult::Aborted;
        ExtractEntry e;
        e.name = a.name;
        e.size = a.size;
        e.isDirectory = a.isDirectory;
        e.isSpecial = a.isSpecial;
        e.encrypted = a.garbled || verdicts[i] == ArjVerdict::Encrypted;
        e.modified = time_t(a.modified.toSecsSinceEpoch());
        if (refused[i]) e.skipReason = SkipReason::NotConfirmed;
        // A file arj wrote and checked, within the bound, is moved rather than read.
        ToolWrittenFile written(outDir, a.rawName);
        if (!bounded && verdicts[i] == ArjVerdict::Ok && !a.isDirectory) written.offer(e, budget);
        const qint16 code = target.extract(e, [&](const auto& sink, qint16& stop) {
            if (bounded) return print(ws, a, sink, budget, progress, stop);
            if (verdicts[i] == ArjVerdict::BadCrc) return ReadVerdict::BadCrc;
            if (verdicts[i] != ArjVerdict::Ok) return ReadVerdict::CorruptData;
            return written.read(sink, budget, progress, stop);
        });
        if (code) return code;
        if (!progress.finish()) return ZipResult::Aborted;
    }
    return target.finish();
}

}  // namespace quarrow
