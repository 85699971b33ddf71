/*
 * Reads ARC, Zoo, LBR, RAR and LHA archives by running lsar for the listing and unar for the data,
 * in a private folder that holds a link to the archive. Testing, verifying, listing and extracting
 * all check the archive, make the Workspace and call list first. Testing then decodes the files in
 * one run through stream, while extraction reads entries one at a time through readOne. unar's
 * output carries no marks between entries, so it is cut up by the listed sizes. An entry's number
 * serves both as unar's index and as its position in the list, and the two must agree.
 */
#include "archive/UnarEngine.h"

#include <sys/statvfs.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/NameEncoding.h"
#include "archive/Crc32.h"
#include "archive/EntryFacts.h"
#include "archive/EntryProgress.h"
#include "archive/FileSpec.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"
#include "archive/UnarOutput.h"
#include "archive/Workspace.h"
#include "archive/ToolProcess.h"

namespace quarrow {

namespace {

// lsar's listing of a million entries is large, but not this large.
constexpr qint64 kMaxOutput = qint64(256) << 20;

// The link's name tells lsar nothing it should rely on; an extension of the format keeps
// the parsers that look at it on the right one.
QString LinkName(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Arc: return QStringLiteral("a.arc");
        case ArchiveKind::Zoo: return QStringLiteral("a.zoo");
        case ArchiveKind::Lbr: return QStringLiteral("a.lbr");
        case ArchiveKind::Rar: return QStringLiteral("a.rar");
        case ArchiveKind::Lha: return QStringLiteral("a.lzh");
        default: return QStringLiteral("a.bin");
    }
}

// The names lsar gives the formats it is asked to read here.
QStringList FormatNames(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Arc: return {QStringLiteral("ARC")};
        case ArchiveKind::Zoo: return {QStringLiteral("Zoo"), QStringLiteral("ZOO")};
        case ArchiveKind::Lbr: return {QStringLiteral("LBR")};
        case ArchiveKind::Rar: return {QStringLiteral("RAR")};
        case ArchiveKind::Lha: return {QStringLiteral("LZH"), QStringLiteral("LHA")};
        default: return {};
    }
}

// The code page of names the archive does not mark as Unicode, as lsar names it.
QString LsarEncoding() {
    // Cp437 leaves the switch for the return at the end, which also serves a value outside the
    // enumeration.
    switch (CurrentNameCodePage()) {
        case NameCodePage::Cp437: break;
        case NameCodePage::Cp850: return QStringLiteral("IBM850");
        case NameCodePage::Cp866: return QStringLiteral("IBM866");
        case NameCodePage::Cp932: return QStringLiteral("Shift_JIS");
        case NameCodePage::Latin1: return QStringLiteral("ISO-8859-1");
    }
    return QStringLiteral("IBM437");
}

// The listing gives a negative packed size when it is unknown; progress gets 0 for it, while 120
// stays 120.
EntryFacts FactsOf(const UnarEntry& e) {
    EntryFacts f;
    f.index = e.index;
    f.name = e.name;
    f.size = e.size;
    f.packedSize = std::max<qint64>(e.packedSize, 0);
    return f;
}

// A missing archive is told apart from one that is there but cannot be read; a folder counts as
// the second.
qint16 CheckArchive(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return ZipResult::ArchiveNotFound;
    if (info.isDir() || !info.isReadable()) return ZipResult::AccessDenied;
    return ZipResult::Success;
}

// Notes the reason and yields the result code together, so that a caller can return a tool's
// failure in one statement.
qint16 ToolFailed(const QString& why) {
    NoteFailureReason(why);
    return ZipResult::Unsupported;
}

}  // namespace

// The private folder the tools work in: the link to the archive, and their HOME.
class UnarEngine::Workspace {
public:
    Workspace(const QString& archive, ArchiveKind kind) : link(LinkName(kind)) {
        if (!dir.isValid()) return;
        // The target must be absolute, because a relative one would be resolved from the private
        // folder. ok stays false when either the folder or the link could not be made, and the
        // callers then give up with TempFile.
        ok = QFile::link(QFileInfo(archive).absoluteFilePath(), dir.filePath(link));
    }
    PrivateWorkspace dir;
    QString link;
    bool ok = false;
};

void UnarEngine::skip(const QString& name, qint16 reason) {
    if (SkippingFile) SkippingFile(name, reason);
}

bool UnarEngine::start(const Workspace& ws, const QString& tool, const QStringList& args,
                       QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // GNUstep keeps its defaults under HOME: nothing of a run is left behind.
    env.insert(QStringLiteral("HOME"), ws.dir.path());
    // The tools must run in ws.dir, since their arguments name the archive only by its bare link
    // name.
    return StartTool(tool, args, ws.dir.path(), env, p);
}

// Gathers the program's whole standard output in out, waking every 200 ms to report status and
// check the limits. exitCode is set only when Success is returned, so it must not be read after
// another code.
qint16 UnarEngine::run(const Workspace& ws, const QString& tool, const QStringList& args,
                       QByteArray& out, int& exitCode) {
    QProcess p;
    // Its warnings (dates it cannot read) are not the report.
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!start(ws, tool, args, p))
        return ToolFailed(QStringLiteral("lsar could not be started; install it (Debian "
                                         "package unar)"));
    QElapsedTimer clock;
    clock.start();
    StatusInfo info;
    info.FileName = QFileInfo(ArchivePath).fileName();
    while (!p.waitForFinished(200)) {
        // waitForFinished also returns false for a process that has already ended, so its state
        // decides whether to go on.
        if (p.state() == QProcess::NotRunning) break;
        out += p.readAllStandardOutput();
        if (Status) Status(info);
        qint16 stop = 0;
        // Cancelling comes before the size limit, and that before the time limit, when several
        // hold at once.
        if (CancelOperation) stop = ZipResult::Aborted;
        else if (out.size() > kMaxOutput) stop = ZipResult::OverLimits;
        else if (clock.elapsed() > TimeLimitMs) stop = ZipResult::Unsupported;
        if (stop) {
            p.kill();
            p.waitForFinished(5000);
            if (stop == ZipResult::Unsupported)
                return ToolFailed(QStringLiteral("lsar did not finish in time"));
            return stop;
        }
    }
    out += p.readAllStandardOutput();
    // Checked again, because output that came after the last round of the loop has not been
    // measured yet.
    if (out.size() > kMaxOutput) return ZipResult::OverLimits;
    if (p.exitStatus() != QProcess::NormalExit)
        return ToolFailed(QStringLiteral("lsar crashed on it"));
    exitCode = p.exitCode();
    return ZipResult::Success;
}

// After Success the listing was parsed, lsar exited with 0 and there are at most MaxEntries
// entries. The list may still be empty, which TestArchive answers with a code of its own.
qint16 UnarEngine::list(const Workspace& ws, std::vector<UnarEntry>& entries) {
    QByteArray out;
    int exitCode = 0;
    const QStringList args{QStringLiteral("-json"), QStringLiteral("-no-recursion"),
                           QStringLiteral("-encoding"), LsarEncoding(), ws.link};
    if (const qint16 code = run(ws, LsarProgram, args, out, exitCode)) return code;
    QString format;
    if (!ParseLsarListing(out, FormatNames(Kind), entries, &format)) {
        // Read as another format than its signature says: its own is damaged.
        return ZipResult::Corrupted;
    }
    if (exitCode != 0) return ZipResult::Corrupted;
    if (qint64(entries.size()) > MaxEntries) return ZipResult::OverLimits;
    return ZipResult::Success;
}

namespace {

// Takes the bits from the low end, shifting right. From a crc of 0, the single byte 0x01 gives
// 0xA001 after the first step and 0xC0C1 after the eighth. The result feeds the next call, so the
// data may come in blocks of any length.
quint16 Crc16Arc(quint16 crc, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= quint8(data[i]);
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// Takes the bits from the high end, shifting left. From a crc of 0, the byte 0x01 enters as
// 0x0100, reaches 0x8000 after seven steps and becomes 0x1021 in the eighth.
quint16 Crc16Ccitt(quint16 crc, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= quint16(quint8(data[i]) << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// An entry's data as it goes by, and whether it adds up to what the archive recorded.
class EntryCheck {
public:
    // Only a reference is kept, so the entry must outlive the check and the vector that holds it
    // must not grow meanwhile.
    explicit EntryCheck(const UnarEntry& e) : entry_(e) {}
    void add(const char* data, size_t n) {
        got_ += qint64(n);
        switch (entry_.check) {
            case UnarEntry::Check::Crc16: crc_ = Crc16Arc(quint16(crc_), data, n); break;
            case UnarEntry::Check::Crc16Ccitt: crc_ = Crc16Ccitt(quint16(crc_), data, n); break;
            case UnarEntry::Check::Crc32: crc_ = Crc32(crc_, data, n); break;
            case UnarEntry::Check::None: break;
        }
    }
    // For an entry of size 0 this holds before any data has come.
    bool whole() const { return got_ == entry_.size; }
    // Without a recorded checksum the length alone decides. The crc is complete only once the last
    // block has been added, so this is asked after whole.
    bool matches() const { return entry_.check == UnarEntry::Check::None || crc_ == entry_.crc; }
    qint64 got() const { return got_; }

private:
    const UnarEntry& entry_;
    qint64 got_ = 0;
    quint32 crc_ = 0;
};

}  // namespace

// Decodes the entries named in order in one unar run and passes their bytes to data, with the
// position in order they belong to. order must follow the sequence in which unar writes them.
// Success says only that the run ended or was broken off here: end tells about refused or surplus
// data, and an entry that came out short is found by the caller's EntryCheck.
qint16 UnarEngine::stream(const Workspace& ws, const std::vector<UnarEntry>& entries,
                          const std::vector<int>& order,
                          const std::function<bool(size_t, const char*, size_t)>& data,
                          StreamEnd& end) {
    QProcess p;
    QStringList args{QStringLiteral("-output-directory"), QStringLiteral("-"),
                     QStringLiteral("-no-recursion"), QStringLiteral("-forks"),
                     QStringLiteral("skip"), QStringLiteral("-encoding"), LsarEncoding(),
                     QStringLiteral("-indexes"), ws.link};
    for (const int i : order) args << QString::number(i);
    if (!start(ws, UnarProgram, args, p))
        return ToolFailed(QStringLiteral("unar could not be started; install it (Debian package unar)"));
    // Declared after p, so it is destroyed first and ends the program while p still exists, on
    // each return below.
    const StopToolOnExit stopper{p};
    QElapsedTimer clock;
    clock.start();
    size_t k = 0;
    qint64 left = order.empty() ? 0 : entries[size_t(order[0])].size;
    // Moves past entries that are used up or empty, since no byte will come for them. With sizes
    // 0, 5 and 3 and a chunk of 7 bytes, the first entry is passed over, the second gets 5 bytes,
    // and the third gets 2 and waits for 1 more.
    const auto skipEmpty = [&] {
        while (k < order.size() && left == 0) {
            ++k;
            left = k < order.size() ? entries[size_t(order[k])].size : 0;
        }
    };
    bool finished = false;
    for (;;) {
        // A wait that brings nothing may be just the 200 ms running out, so only the process state
        // ends the run.
        if (!finished && !p.waitForReadyRead(200)) finished = p.state() == QProcess::NotRunning;
        const QByteArray chunk = p.readAllStandardOutput();
        qsizetype at = 0;
        while (at < chunk.size()) {
            skipEmpty();
            if (k >= order.size()) {
                // More than the entries declare: not these entries.
                end.extra = true;
                return ZipResult::Success;
            }
            const qint64 n = std::min<qint64>(left, chunk.size() - at);
            if (!data(k, chunk.constData() + at, size_t(n))) {
                end.refused = true;
                return ZipResult::Success;
            }
            at += n;
            left -= n;
        }
        if (end.stop) return end.stop;
        // Output may still be buffered after the program has ended, so the loop goes on until that
        // is used up too.
        if (finished && p.bytesAvailable() == 0) break;
        if (CancelOperation) return ZipResult::Aborted;
        if (clock.elapsed() > TimeLimitMs)
            return ToolFailed(QStringLiteral("unar did not finish in time"));
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        end.crashed = true;
        return ToolFailed(QStringLiteral("unar crashed on it"));
    }
    end.exitCode = p.exitCode();
    // Only the first 64 KiB of the messages are searched. The two flags are hints, which readOne
    // uses only for an entry whose data did not come out whole.
    const QByteArray said = p.readAllStandardError().left(64 * 1024);
    end.unsupported = said.contains("Unsupported");
    end.password = said.contains("password");
    return ZipResult::Success;
}

// How one entry read alone ended.
ReadVerdict UnarEngine::readOne(const Workspace& ws, const std::vector<UnarEntry>& entries,
                                int index,
                                const std::function<bool(const char*, size_t)>& sink,
                                qint16& stop) {
    const UnarEntry& e = entries[size_t(index)];
    // unar crashes now and then on an ARC or PAK archive that it reads well otherwise (more
    // often with several entries in one run): a crash before any data came is tried again.
    std::optional<EntryCheck> check;
    StreamEnd end;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt starts with a fresh length and checksum. EntryCheck holds a reference and
        // cannot be assigned, hence emplace.
        check.emplace(e);
        end = StreamEnd();
        stop = stream(ws, entries, {index}, [&](size_t, const char* d, size_t n) {
            check->add(d, n);
            return sink(d, n);
        }, end);
        // Once bytes have reached the sink, another attempt would hand them over twice, so a later
        // crash is final.
        if (!end.crashed || check->got() > 0) break;
    }
    // A crash that was not overcome leaves its code in stop, so it ends up here as well.
    if (stop) return ReadVerdict::Stop;
    if (end.refused) return ReadVerdict::WriteFailed;
    if (end.extra) return ReadVerdict::CorruptData;
    // Complete data is judged by its checksum alone, whatever unar said or returned. The reasons
    // below explain only data that fell short: an unsupported method first, then a password, then
    // damage.
    if (check->whole()) return check->matches() ? ReadVerdict::Done : ReadVerdict::BadCrc;
    if (end.unsupported) return ReadVerdict::Unsupported;
    if (end.password || e.encrypted) return ReadVerdict::Encrypted;
    return ReadVerdict::CorruptData;
}

namespace {

using SkipReport = std::function<void(const QString& name, qint16 reason)>;

// Skipped is an entry whose data could not be judged, Failed one whose data is wrong.
enum class Tally { Good, Skipped, Failed };

// The skip report of an entry read alone, and what it makes of the test (Stop is the
// caller's).
Tally TallyAlone(ReadVerdict v, const UnarEntry& e, ArchiveKind kind, const SkipReport& skip) {
    switch (v) {
        case ReadVerdict::Done:
            return Tally::Good;
        case ReadVerdict::Unsupported:
            skip(e.name, SkipReason::UnknownCompression);
            if (!e.method.isEmpty())
                NoteFailureReason(QStringLiteral("%1 method %2").arg(ArchiveKindName(kind), e.method));
            return Tally::Skipped;
        case ReadVerdict::Encrypted:
            skip(e.name, SkipReason::Password);
            return Tally::Skipped;
        case ReadVerdict::BadCrc:
            skip(e.name, SkipReason::BadCrc);
            return Tally::Failed;
        // Stop never gets here, as TestArchive returns on it first, and its sink refuses nothing,
        // so this is damaged data.
        default:
            skip(e.name, SkipReason::CorruptData);
            return Tally::Failed;
    }
}

}  // namespace

// Tests in two passes: one unar run over the unencrypted files, then each file that did not come
// out right read alone. The second pass alone decides what is reported, so an entry upset only by
// a damaged neighbour is not blamed.
qint16 UnarEngine::TestArchive(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath, Kind);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<UnarEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;
    if (entries.empty()) return ZipResult::EmptyArchive;
    qint64 declared = 0;
    std::vector<int> order;  // the files with data, read in one run
    for (const UnarEntry& e : entries) {
        declared = SaturatingAdd(declared, e.size);
        if (!e.isDirectory && !e.isSpecial && !e.encrypted) order.push_back(e.index);
    }
    if (declared > MaxUnpackedBytes) return ZipResult::OverLimits;

    EntryProgress progress(*this, StatusOperation::Testing, int(entries.size()), declared);
    // One check for each entry, also for those outside the run, so that it can be found by the
    // entry's number. entries must not change from here on.
    std::vector<EntryCheck> checks;
    checks.reserve(entries.size());
    for (const UnarEntry& e : entries) checks.emplace_back(e);
    // One past the last position means that no entry has been started yet.
    size_t current = order.size();
    bool aborted = false;
    StreamEnd end;
    const qint16 stop = stream(ws, entries, order, [&](size_t k, const char* d, size_t n) {
        if (k != current) {
            // The assignment yields true, so its negation notes the cancelling and returns the
            // false that ends the run.
            if (current < order.size() && !progress.finish()) return !(aborted = true);
            current = k;
            if (!progress.start(FactsOf(entries[size_t(order[k])]))) return !(aborted = true);
        }
        EntryCheck& c = checks[size_t(order[k])];
        c.add(d, n);
        return progress.chunk(c.got()) || !(aborted = true);
    }, end);
    // Asked before stop, because stream returns Success when its callback refuses data.
    if (aborted) return ZipResult::Aborted;
    // A crash of the one run leaves every entry to be read alone below.
    if (stop && !end.crashed) return stop;
    // The callback finishes an entry when the next one begins, so the last one is left to finish
    // here.
    if (current < order.size() && !progress.finish()) return ZipResult::Aborted;

    bool failed = false, skipped = false;
    const SkipReport report = [this](const QString& name, qint16 reason) { skip(name, reason); };
    for (const UnarEntry& e : entries) {
        if (e.isDirectory || e.isSpecial) continue;
        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
            continue;
        }
        // With sizes 5 and 3 and a first entry that yields only 4 bytes, the second entry's first
        // byte fills the first one, and the second ends a byte short. Both are then read alone,
        // and the second can still prove good.
        const EntryCheck& c = checks[size_t(e.index)];
        if (!end.extra && !end.crashed && c.whole() && c.matches()) continue;
        // Read alone: after a damaged entry, the run's later data no longer lines up.
        qint16 code = 0;
        const ReadVerdict v =
            readOne(ws, entries, e.index, [](const char*, size_t) { return true; }, code);
        if (v == ReadVerdict::Stop) return code;
        const Tally tally = TallyAlone(v, e, Kind, report);
        failed = failed || tally == Tally::Failed;
        skipped = skipped || tally == Tally::Skipped;
    }
    // A damaged entry outweighs skipped ones in the result.
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

// Checks only that the archive can be listed; no entry's data is decoded.
qint16 UnarEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath, Kind);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<UnarEntry> entries;
    return list(ws, entries);
}

qint16 UnarEngine::ListContents() {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    const Workspace ws(ArchivePath, Kind);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<UnarEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;
    return ListToolEntries(*this, entries, [](const UnarEntry& e) {
        // The values are matched to ToolRow's fields by position, so a change to their order there
        // must be made here too.
        return ToolRow{e.name, e.isDirectory, e.size, e.packedSize, e.modified, e.encrypted, e.index};
    });
}

namespace {

enum class ExtremeAnswer { NotExtreme, Taken, Refused, Aborted };

// The extreme-entry question for an entry that would be written, asked before anything of it
// is; without a handler an extreme entry is refused.
ExtremeAnswer AskIfExtreme(const ZipEngine& engine, const UnarEntry& e, qint64 packed) {
    // An entry whose name would be refused is not asked about, since nothing of it would be
    // written.
    if (!engine.IsExtreme(e.size, packed) || !ConfineEntryName(e.name, engine.KeepPaths).ok)
        return ExtremeAnswer::NotExtreme;
    const bool confirmed = engine.ExtremeEntry && engine.ExtremeEntry(e.name, e.size, packed);
    // Read after the handler has run, which may have cancelled while the question was open.
    // Cancelling then counts over either answer.
    if (engine.CancelOperation) return ExtremeAnswer::Aborted;
    return confirmed ? ExtremeAnswer::Taken : ExtremeAnswer::Refused;
}

// Whether the file system of dir has room for bytes more (true when it cannot tell).
bool RoomFor(const QString& dir, qint64 bytes) {
    struct statvfs space {};
    // A failed query counts as room enough, leaving a full disk to show itself in the writing.
    return ::statvfs(QFile::encodeName(dir).constData(), &space) != 0 ||
           quint64(bytes) <= quint64(space.f_bavail) * quint64(space.f_frsize);
}

ExtractEntry ExtractEntryOf(const UnarEntry& u) {
    ExtractEntry e;
    e.name = u.name;
    e.size = u.size;
    e.isDirectory = u.isDirectory;
    e.isSpecial = u.isSpecial;
    e.encrypted = u.encrypted;
    // 0 stands for no date; ConfinedFile::commit sets only a time above 0.
    e.modified = u.modified.isValid() ? time_t(u.modified.toSecsSinceEpoch()) : 0;
    return e;
}

}  // namespace

// Settles the questions, the size limit and the disk space for the whole selection before the
// first entry is written, then takes the chosen entries in listing order, with a separate unar run
// for each one that is read.
qint16 UnarEngine::Extract(qint16) {
    CancelOperation = false;
    if (const qint16 code = CheckArchive(ArchivePath)) return code;
    ConfinedExtractor target(*this);
    if (const qint16 code = target.checkTarget()) return code;
    const Workspace ws(ArchivePath, Kind);
    if (!ws.ok) return ZipResult::TempFile;
    std::vector<UnarEntry> entries;
    if (const qint16 code = list(ws, entries)) return code;

    const bool bounded = ExtractLimit > 0;
    std::vector<int> chosen;
    std::vector<bool> refused(entries.size(), false);
    qint64 declared = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const UnarEntry& e = entries[i];
        if (!target.selects(e.name)) continue;
        chosen.push_back(int(i));
        // These stay in chosen, so that each is still passed on and accounted for, but they add
        // nothing to the space needed.
        if (e.isDirectory || e.isSpecial || e.encrypted || !ConfineEntryName(e.name, true).ok)
            continue;
        // Without a packed size of its own, the entry is measured against the whole archive: 1000
        // bytes unpacked from an archive of 100 are weighed as 1000 to 100.
        const qint64 packed = e.packedSize >= 0 ? e.packedSize : QFileInfo(ArchivePath).size();
        const ExtremeAnswer answer = AskIfExtreme(*this, e, packed);
        if (answer == ExtremeAnswer::Aborted) return ZipResult::Aborted;
        if (answer == ExtremeAnswer::Refused) {
            refused[i] = true;
            continue;
        }
        // Under a limit of 1000 bytes, an entry of 5000 counts as 1000 and one of 300 as 300.
        declared = SaturatingAdd(declared, bounded ? std::min(e.size, ExtractLimit) : e.size);
    }
    if (declared > MaxUnpackedBytes) return ZipResult::OverLimits;
    if (!RoomFor(TargetDir, declared)) return ZipResult::DiskFull;
    EntryProgress progress(*this, StatusOperation::Extracting, int(chosen.size()));
    qint64 budget = MaxUnpackedBytes;
    for (const int i : chosen) {
        const UnarEntry& u = entries[size_t(i)];
        if (!progress.start(FactsOf(u))) return ZipResult::Aborted;
        // A refused entry still starts and finishes its progress, because the total was set from
        // every chosen entry.
        if (refused[size_t(i)]) {
            target.skip(u.name, SkipReason::NotConfirmed);
            if (!progress.finish()) return ZipResult::Aborted;
            continue;
        }
        // Reading each entry in its own run keeps a damaged one from shifting the data of those
        // after it. The position i is passed as unar's index.
        const qint16 code = target.extract(ExtractEntryOf(u), [&](const auto& sink, qint16& stop) {
            qint64 done = 0;
            return readOne(ws, entries, i, [&](const char* d, size_t n) {
                if (qint64(n) > budget) return false;
                budget -= qint64(n);
                done += qint64(n);
                return sink(d, n) && progress.chunk(done);
            }, stop);
        });
        if (code) return code;
        if (!progress.finish()) return ZipResult::Aborted;
    }
    return target.finish();
}

}  // namespace quarrow
