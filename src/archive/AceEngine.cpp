#include "archive/AceEngine.h"


#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <memory>

#include "archive/AceOutput.h"
#include "archive/EntryFacts.h"
#include "archive/EntryProgress.h"
#include "archive/FileSpec.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"
#include "archive/ToolProcess.h"
#include "archive/Workspace.h"

namespace quarrow {

namespace {

// unace's report is small; more than this is not unace talking.
constexpr qint64 kMaxOutput = qint64(64) << 20;
const QString kLinkName = QStringLiteral("a.ace");
const QString kPartName = QStringLiteral("part.ace");
const QString kOutName = QStringLiteral("out");
// Runs of unace over one archive after the entries it stopped at: enough for any archive a
// user made, few enough for one built to stop it at every entry.
constexpr int kMaxRuns = 64;

constexpr quint16 kAddSize = 0x0001;
constexpr quint16 kSolid = 0x8000;
constexpr quint8 kFileBlock = 1;

quint16 Le16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 Le32(const QByteArray& b, qsizetype at) {
    return quint32(Le16(b, at)) | quint32(Le16(b, at + 2)) << 16;
}

EntryFacts FactsOf(const AceEntry& e) {
    EntryFacts f;
    f.index = e.index;
    f.name = e.name;
    f.size = e.size;
    f.packedSize = e.packedSize;
    return f;
}

qint16 CheckArchive(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return ZipResult::ArchiveNotFound;
    if (info.isDir() || !info.isReadable()) return ZipResult::AccessDenied;
    return ZipResult::Success;
}

// In a solid archive every entry before a wanted one is needed to read it.
std::vector<int> EntriesToGive(const std::vector<AceEntry>& entries, const std::vector<int>& wanted,
                               bool solid) {
    if (!solid || wanted.empty()) return wanted;
    std::vector<int> given;
    for (int i = 0; i <= wanted.back(); ++i) {
        const AceEntry& e = entries[size_t(i)];
        if (!e.encrypted && ConfineEntryName(e.name, true).ok) given.push_back(i);
    }
    return given;
}

}  // namespace

// Where the main header and each file's header and data lie in the archive.
struct AceEngine::Layout {
    struct Block {
        qint64 offset = 0, length = 0;
    };
    qint64 mainLength = 0;
    std::vector<Block> files;
    bool solid = false;
    bool cut = false;  // a header or data ends past the end of the file

    // False when the file does not start with an ACE main header.
    bool walk(QFile& f, qint64 maxEntries) {
        const qint64 size = f.size();
        const auto readAt = [&](qint64 at, qint64 n) {
            return f.seek(at) ? f.read(n) : QByteArray();
        };
        QByteArray head = readAt(0, 4);
        if (head.size() < 4) return false;
        const quint16 mainSize = Le16(head, 2);
        const QByteArray main = readAt(4, mainSize);
        if (main.size() < 10 || main.size() < mainSize || main[0] != 0 ||
            main.mid(3, 7) != "**ACE**")
            return false;
        solid = Le16(main, 1) & kSolid;
        mainLength = 4 + mainSize;
        qint64 pos = mainLength;
        while (pos < size) {
            head = readAt(pos, 4);
            const quint16 n = head.size() == 4 ? Le16(head, 2) : 0;
            const QByteArray body = readAt(pos + 4, n);
            if (n < 3 || body.size() < n) {
                // A transfer's padding (XMODEM's ^Z or NUL) after the last entry is no damage.
                const QByteArray rest = readAt(pos, std::min<qint64>(size - pos, 1024));
                cut = size - pos > 1024 ||
                      std::any_of(rest.begin(), rest.end(), [](char c) { return c != 0 && c != 0x1a; });
                return true;
            }
            const quint16 flags = Le16(body, 1);
            qint64 add = 0;
            if (flags & kAddSize) {
                if (n < 7) {
                    cut = true;
                    return true;
                }
                add = Le32(body, 3);
            }
            const qint64 length = 4 + qint64(n) + add;
            if (quint8(body[0]) == kFileBlock) {
                files.push_back({pos, std::min(length, size - pos)});
                if (flags & kSolid) solid = true;
                if (qint64(files.size()) > maxEntries) return true;
            }
            if (pos + length > size) cut = true;
            pos += length;
        }
        return true;
    }

    // A copy of the archive holding only the files of indexes (ascending), byte for byte.
    bool writePart(QFile& from, const std::vector<int>& indexes, const QString& to) const {
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const auto copy = [&](qint64 at, qint64 n) {
            if (!from.seek(at)) return false;
            while (n > 0) {
                const QByteArray chunk = from.read(std::min<qint64>(n, 1 << 20));
                if (chunk.isEmpty() || out.write(chunk) != chunk.size()) return false;
                n -= chunk.size();
            }
            return true;
        };
        if (!copy(0, mainLength)) return false;
        for (const int i : indexes)
            if (!copy(files[size_t(i)].offset, files[size_t(i)].length)) return false;
        return out.flush();
    }
};

// The private folder unace works in: the link to the archive, the part given to it, and the
// folder it extracts into.
class AceEngine::Workspace {
public:
    explicit Workspace(const QString& archive, const QString& tempDir = {}, bool hidden = false)
        : dir(tempDir, hidden), source(archive) {
        if (!dir.isValid()) return;
        ok = QFile::link(QFileInfo(archive).absoluteFilePath(), dir.filePath(kLinkName)) &&
             QDir(dir.path()).mkdir(kOutName) && source.open(QIODevice::ReadOnly);
    }
    PrivateWorkspace dir;
    mutable QFile source;  // read by the walk and for the parts
    bool ok = false;
};

void AceEngine::skip(const QString& name, qint16 reason) {
    if (SkippingFile) SkippingFile(name, reason);
}

qint16 AceEngine::run(const QStringList& args, const QString& dir, QByteArray& out) {
    QProcess p;
    // It says nothing there but a blank line, which would split its tables.
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!StartTool(UnaceProgram, args, dir, QProcessEnvironment::systemEnvironment(), p)) {
        NoteFailureReason(QStringLiteral("unace could not be started; install it (Debian package unace)"));
        return ZipResult::ToolMissing;
    }
    QElapsedTimer clock;
    clock.start();
    StatusInfo info;
    info.FileName = QFileInfo(ArchivePath).fileName();
    qint16 stop = 0;
    while (!p.waitForFinished(200)) {
        if (p.state() == QProcess::NotRunning) break;
        out += p.readAllStandardOutput();
        if (Status) Status(info);
        if (CancelOperation) stop = ZipResult::Aborted;
        else if (clock.elapsed() > TimeLimitMs) stop = ZipResult::ToolTimedOut;
        else if (out.size() > kMaxOutput) stop = ZipResult::OverLimits;
        if (stop) {
            p.kill();
            p.waitForFinished(5000);
            if (stop == ZipResult::ToolTimedOut) NoteFailureReason(QStringLiteral("unace did not finish in time"));
            return stop;
        }
    }
    out += p.readAllStandardOutput();
    if (out.size() > kMaxOutput) return ZipResult::OverLimits;
    // A crashed reader says nothing of the archive's bytes.
    if (p.exitStatus() != QProcess::NormalExit) {
        NoteFailureReason(QStringLiteral("unace crashed on it"));
        return ZipResult::Unsupported;
    }
    return ZipResult::Success;
}

qint16 AceEngine::list(const Workspace& ws, std::vector<AceEntry>& entries, Layout& layout) {
    QFile& f = ws.source;
    if (!layout.walk(f, MaxEntries)) return ZipResult::Corrupted;
    if (qint64(layout.files.size()) > MaxEntries) return ZipResult::OverLimits;
    QByteArray out;
    if (const qint16 code = run({QStringLiteral("v"), kLinkName}, ws.dir.path(), out)) return code;
    // A header unace finds broken ends its listing early: the walk counts on.
    if (!ParseAceListing(out, entries) || entries.size() != layout.files.size())
        return ZipResult::Corrupted;
    return ZipResult::Success;
}

qint16 AceEngine::runOver(const Workspace& ws, const Layout& layout,
                          const std::vector<AceEntry>& entries, const std::vector<int>& wanted,
                          const QString& command, std::vector<AceVerdict>& verdicts) {
    std::vector<int> left = wanted;
    const bool extracting = command == QLatin1String("x");
    for (int runs = 0; !left.empty() && runs < kMaxRuns; ++runs) {
        // The whole archive as it is, when it is all that is wanted.
        const bool whole = left.size() == entries.size();
        const QString part = whole ? kLinkName : kPartName;
        if (!whole && !layout.writePart(ws.source, left, ws.dir.filePath(part)))
            return ZipResult::TempFile;
        std::vector<AceEntry> given;
        for (const int i : left) given.push_back(entries[size_t(i)]);
        QByteArray out;
        const QString dir = extracting ? ws.dir.filePath(kOutName) : ws.dir.path();
        const QString archive = extracting ? QStringLiteral("../") + part : part;
        if (const qint16 code = run({command, QStringLiteral("-y"), archive}, dir, out))
            return code;
        const std::vector<AceVerdict> said = ParseAceReport(out, given);
        size_t k = 0;
        for (; k < given.size(); ++k) {
            verdicts[size_t(left[k])] = said[k];
            if (said[k] != AceVerdict::Ok && said[k] != AceVerdict::BadCrc) break;
        }
        if (k >= given.size()) return ZipResult::Success;
        // unace stopped at left[k]; it said nothing of the rest. It could not tell why: damage.
        if (said[k] == AceVerdict::NotReported) verdicts[size_t(left[k])] = AceVerdict::Failed;
        // In a solid archive the rest cannot be read without it.
        if (layout.solid) {
            for (size_t r = k + 1; r < given.size(); ++r)
                verdicts[size_t(left[r])] = verdicts[size_t(left[k])];
            return ZipResult::Success;
        }
        left.erase(left.begin(), left.begin() + qsizetype(k) + 1);
    }
    return ZipResult::Success;
}

qint16 AceEngine::TestArchive(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<AceEntry> entries;
    Layout layout;
    if (const qint16 code = list(ws, entries, layout)) return code;
    if (entries.empty()) return layout.cut ? ZipResult::Corrupted : ZipResult::EmptyArchive;
    qint64 declared = 0;
    std::vector<int> wanted;
    for (const AceEntry& e : entries) {
        declared = SaturatingAdd(declared, e.size);
        if (!e.encrypted) wanted.push_back(e.index);
    }
    if (declared > MaxUnpackedBytes) return ZipResult::OverLimits;
    if (!HasRoomFor(ws.dir.path(), QFileInfo(ArchivePath).size())) return ZipResult::DiskFull;

    std::vector<AceVerdict> verdicts(entries.size(), AceVerdict::NotReported);
    if (const qint16 code = runOver(ws, layout, entries, wanted, QStringLiteral("t"), verdicts))
        return code;

    EntryProgress progress(*this, StatusOperation::Testing, int(entries.size()), declared);
    bool failed = false, skipped = false;
    for (const AceEntry& e : entries) {
        if (!progress.start(FactsOf(e))) return ZipResult::Aborted;
        AceVerdict v = e.encrypted ? AceVerdict::Encrypted : verdicts[size_t(e.index)];
        // The data of the last entry runs past the end of the file.
        if (v == AceVerdict::Ok && layout.cut && e.index + 1 == int(entries.size()))
            v = AceVerdict::Failed;
        switch (v) {
            case AceVerdict::Ok: break;
            case AceVerdict::BadCrc:
                skip(e.name, SkipReason::BadCrc);
                failed = true;
                break;
            case AceVerdict::Encrypted:
                skip(e.name, SkipReason::Password);
                skipped = true;
                break;
            case AceVerdict::Unsupported:
                skip(e.name, SkipReason::UnknownCompression);
                NoteFailureReason(QStringLiteral("ACE 2.0 method"));
                skipped = true;
                break;
            case AceVerdict::NotReported:
            case AceVerdict::Failed:
                skip(e.name, SkipReason::CorruptData);
                failed = true;
                break;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    // Cut inside a header: unace lists and tests what comes before, and passes it.
    if (layout.cut) failed = true;
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 AceEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<AceEntry> entries;
    Layout layout;
    if (const qint16 code = list(ws, entries, layout)) return code;
    return layout.cut ? ZipResult::Corrupted : ZipResult::Success;
}

qint16 AceEngine::ListContents() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<AceEntry> entries;
    Layout layout;
    if (const qint16 code = list(ws, entries, layout)) return code;
    return ListToolEntries(*this, entries, [](const AceEntry& e) {
        return ToolRow{e.name, e.isDirectory, e.size, e.packedSize, e.modified, e.encrypted, e.index};
    });
}

qint16 AceEngine::Extract(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    ConfinedExtractor target(*this);
    if (const qint16 code = target.checkTarget()) return code;
    const Workspace ws(ArchivePath);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<AceEntry> entries;
    Layout layout;
    if (const qint16 code = list(ws, entries, layout)) return code;

    // Only files whose names stay inside their folder reach unace.
    ToolChoice choice;
    if (const qint16 code = ChooseToolEntries(
            *this, target, entries,
            [](const AceEntry& e) { return !e.isDirectory && !e.encrypted; }, 0,
            MaxUnpackedBytes, choice))
        return code;
    const std::vector<size_t>& chosen = choice.chosen;
    const std::vector<bool>& refused = choice.refused;
    const std::vector<int> wanted(choice.wanted.begin(), choice.wanted.end());
    const qint64 declared = choice.declared;
    // Unbounded, unace writes into a hidden private folder in the target, made only now that
    // nothing is left to ask: the files are then moved into place, not copied. Where the
    // target takes no folder of ours (or a preview reads only the start of each), the one in
    // the system's temporary directory serves and they are copied.
    const bool bounded = ExtractLimit > 0;
    std::unique_ptr<Workspace> inTarget;
    if (!bounded && !wanted.empty()) inTarget = WorkspaceInTarget<Workspace>(*this);
    const Workspace& xws = inTarget ? *inTarget : ws;
    // unace writes each file whole into the private folder first, beside the part it reads.
    const qint64 withPart = SaturatingAdd(declared, QFileInfo(ArchivePath).size());
    if (inTarget ? !HasRoomFor(TargetDir, withPart)
                 : !HasRoomFor(ws.dir.path(), withPart) ||
                       !HasRoomFor(TargetDir, bounded ? std::min(declared, ExtractLimit) : declared))
        return ZipResult::DiskFull;
    const std::vector<int> given = EntriesToGive(entries, wanted, layout.solid);
    std::vector<AceVerdict> verdicts(entries.size(), AceVerdict::NotReported);
    if (const qint16 code = runOver(xws, layout, entries, given, QStringLiteral("x"), verdicts))
        return code;

    const QString outDir = xws.dir.filePath(kOutName);
    EntryProgress progress(*this, StatusOperation::Extracting, int(chosen.size()));
    qint64 budget = MaxUnpackedBytes;
    for (const size_t i : chosen) {
        const AceEntry& a = entries[i];
        if (!progress.start(FactsOf(a))) return ZipResult::Aborted;
        ExtractEntry e;
        e.name = a.name;
        e.size = a.size;
        e.isDirectory = a.isDirectory;
        e.encrypted = a.encrypted || verdicts[size_t(i)] == AceVerdict::Encrypted;
        e.modified = a.modified.isValid() ? time_t(a.modified.toSecsSinceEpoch()) : 0;
        if (refused[size_t(i)]) e.skipReason = SkipReason::NotConfirmed;
        else if (verdicts[size_t(i)] == AceVerdict::Unsupported) e.skipReason = SkipReason::UnknownCompression;
        // A file unace wrote and checked, within the bound, is moved rather than read.
        ToolWrittenFile written(outDir, a.rawName);
        if (!bounded && verdicts[size_t(i)] == AceVerdict::Ok && !a.isDirectory)
            written.offer(e, budget);
        const qint16 code = target.extract(e, [&](const auto& sink, qint16& stop) {
            if (verdicts[size_t(i)] == AceVerdict::BadCrc) return ReadVerdict::BadCrc;
            if (verdicts[size_t(i)] != AceVerdict::Ok) return ReadVerdict::CorruptData;
            return written.read(sink, budget, progress, stop);
        });
        if (code) return code;
        if (!progress.finish()) return ZipResult::Aborted;
    }
    return target.finish();
}

}  // namespace quarrow
