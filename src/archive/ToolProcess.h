#pragma once

// The outside programs the read-only engines run (arj, lsar, unar, unace): found on PATH or by
// their path, started without a shell in the engine's private folder, with no input.

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

#include "archive/ConfinedExtract.h"
#include "archive/EntryFacts.h"
#include "archive/FileSpec.h"
#include "archive/Workspace.h"
#include "archive/ZipEngine.h"
#include "core/Handles.h"

namespace quarrow {

class EntryProgress;

// Starts tool (a name looked up on PATH, or a path) with args in workDir under env; false
// when it is not there or does not start.
bool StartTool(const QString& tool, const QStringList& args, const QString& workDir,
               const QProcessEnvironment& env, QProcess& p);

// Kills the program on every way out of a reading before it has finished: nothing more of
// it is wanted then.
struct StopToolOnExit {
    QProcess& p;
    ~StopToolOnExit() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// The file a tool wrote for an entry into outDir, found by the bytes of its stored name (the
// tools write them as they are, a DOS code page's included), following no link; -1 when it
// is not there. The folder that holds it and its name there, when asked for.
int OpenWrittenByTool(const QString& outDir, const QByteArray& rawName, Fd* leafFolder = nullptr,
                      QByteArray* leafName = nullptr);

// The file a tool wrote (fd, reached without following any link, closed here) fed to the
// sink, within budget: past it the extraction stops with 260.
ReadVerdict ReadWrittenFile(int fd, const EntrySink& sink, qint64& budget, EntryProgress& progress,
                            qint16& stop);

// Whether folder's file system has room for bytes more (yes when it cannot be asked).
bool HasRoomFor(const QString& folder, qint64 bytes);

// The private folder (W, made as W(archive, folder, hidden)) a tool unpacks into, hidden in
// engine's TargetDir, so that what it writes is moved into place rather than copied; the
// ones a killed run left there are removed first (told by LeftoverRemoved). Null where the
// target takes no folder of ours: the caller's folder in the temporary directory serves.
template <class W>
std::unique_ptr<W> WorkspaceInTarget(ZipEngine& engine) {
    for (const QString& left : RemoveStaleWorkspaces(engine.TargetDir, true))
        if (engine.LeftoverRemoved) engine.LeftoverRemoved(left);
    auto ws = std::make_unique<W>(engine.ArchivePath, engine.TargetDir, true);
    if (!ws->ok) ws.reset();
    return ws;
}

// What a tool's listing says of one entry, and the row of the contents table made of it (a
// folder's name ends in '/'; no date where the tool gave none; no ratio without a packed size).
struct ToolRow {
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    qint64 packedSize = -1;
    QDateTime modified;
    bool encrypted = false;
    int index = 0;
};
ListingEntry ListingRowOf(const ToolRow& r);

// The rows FileSpec selects of a tool's entries, handed to Listing in order; Abort stops it.
template <class Entry, class RowOf>
qint16 ListToolEntries(ZipEngine& engine, const std::vector<Entry>& entries, RowOf rowOf) {
    const FileSpecMatcher spec(engine.FileSpec);
    for (const Entry& e : entries) {
        if (!spec.matches(e.name)) continue;
        if (engine.Listing) engine.Listing(ListingRowOf(rowOf(e)));
        if (engine.CancelOperation) return ZipResult::Aborted;
    }
    return ZipResult::Success;
}

// Which of a tool's listed entries an extraction takes. Every selected one is told about
// (chosen); only those the tool can write and whose names stay inside their folder reach it
// (wanted), an extreme one only when confirmed (else refused); then the declared total is
// asked once, and declined, nothing is wanted. perEntryBound > 0 counts each entry up to it.
struct ToolChoice {
    std::vector<size_t> chosen, wanted;
    std::vector<bool> refused;
    qint64 declared = 0;
};

template <class Entry, class Writable>
qint16 ChooseToolEntries(ZipEngine& engine, ConfinedExtractor& target,
                         const std::vector<Entry>& entries, Writable writable,
                         qint64 perEntryBound, qint64 maxUnpacked, ToolChoice& c) {
    c.refused.assign(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!target.selects(e.name)) continue;
        c.chosen.push_back(i);
        if (!writable(e) || !ConfineEntryName(e.name, true).ok) continue;
        if (engine.IsExtreme(e.size, e.packedSize) &&
            ConfineEntryName(e.name, engine.KeepPaths).ok) {
            const bool confirmed =
                engine.ExtremeEntry && engine.ExtremeEntry(e.name, e.size, e.packedSize);
            if (engine.CancelOperation) return ZipResult::Aborted;
            if (!confirmed) {
                c.refused[i] = true;
                continue;
            }
            target.extremeConfirmed();
        }
        c.wanted.push_back(i);
        c.declared = SaturatingAdd(c.declared,
                                   perEntryBound > 0 ? std::min(e.size, perEntryBound) : e.size);
    }
    const bool takeAll = target.confirmTotal(c.declared);
    if (engine.CancelOperation) return ZipResult::Aborted;
    if (!takeAll) {
        c.wanted.clear();
        c.declared = 0;
    }
    if (c.declared > maxUnpacked) return ZipResult::OverLimits;
    return ZipResult::Success;
}

// The file a tool wrote and checked for one entry, under outDir. offer hands it to the
// confined writer to be moved into place; where that cannot be done (another file system)
// read gives its data from the same open file.
class ToolWrittenFile {
public:
    ToolWrittenFile(QString outDir, QByteArray rawName)
        : outDir_(std::move(outDir)), rawName_(std::move(rawName)) {}
    // A regular file within budget is offered on e, its size taken from budget.
    void offer(ExtractEntry& e, qint64& budget);
    // The reader of the entry's data (its size given back to budget first when offered).
    ReadVerdict read(const EntrySink& sink, qint64& budget, EntryProgress& progress, qint16& stop);

private:
    QString outDir_;
    QByteArray rawName_;
    Fd file_, folder_;
    QByteArray leaf_;
    qint64 offered_ = 0;
};

}  // namespace quarrow
