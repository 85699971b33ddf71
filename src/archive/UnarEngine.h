#pragma once

// The read-only engine for the DOS-era formats libarchive lacks (ARC and PAK, ZOO, LBR,
// RAR 1.5 to 2.x, LHA with names in 8-bit bytes), through Debian's lsar and unar. They run
// without a shell, on a link with a fixed name in a private folder (so no archive name can
// become a switch) and a private HOME; entries are chosen by index (-indexes), never by
// name. The listing is lsar's JSON, parsed strictly (UnarOutput.h), and every run has a
// time limit.
//
// unar prints an entry's data without checking it (and lsar's own test crashes on ARC
// archives now and then), so the data is checked here against the size and the CRC the
// archive records as it comes from unar's standard output: a test reads all entries in one
// run (an entry that fails is read again alone, since after damage the data no longer lines
// up); extraction reads each entry alone into the same confined writer as the other formats
// (ConfinedExtract.h), which keeps nothing of an entry that fails.
//
// Result codes as for libarchive's engine (LibarchiveEngine.h), and: 450 lsar or unar is
// not installed, crashed, or did not finish within TimeLimitMs (FailureReason says which):
// a reader that fails says nothing of the archive's bytes; 110 lsar could not list it.

#include <functional>

#include "archive/ArchiveKind.h"
#include "archive/ConfinedExtract.h"
#include "archive/ZipEngine.h"

class QProcess;

namespace quarrow {

struct UnarEntry;
class EntryProgress;

class UnarEngine : public ZipEngine {
public:
    QString LsarProgram = QStringLiteral("lsar");
    QString UnarProgram = QStringLiteral("unar");
    int TimeLimitMs = 10 * 60 * 1000;
    qint64 MaxEntries = 1'000'000;
    qint64 MaxUnpackedBytes = qint64(64) << 30;
    // The format the signature named: lsar must read the archive as that format.
    ArchiveKind Kind = ArchiveKind::Arc;

    qint16 setCommentText(const QByteArray&) override { return ZipResult::NotChangeable; }
    QByteArray commentText() const override { return {}; }
    bool CloseBeforeTest() const override { return false; }
    bool MultidiskMode() const override { return false; }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16) override { return ZipResult::NotChangeable; }
    qint16 RemoveFiles() override { return ZipResult::NotChangeable; }

private:
    class Workspace;
    bool start(const Workspace& ws, const QString& tool, const QStringList& args, QProcess& p);
    qint16 run(const Workspace& ws, const QString& tool, const QStringList& args,
               QByteArray& out, int& exitCode);
    qint16 list(const Workspace& ws, std::vector<UnarEntry>& entries);
    // What a run of unar left to know after its data.
    struct StreamEnd {
        bool refused = false;  // the data callback wanted no more
        bool extra = false;    // more data than the entries declare
        bool unsupported = false, password = false;  // what unar said of them
        bool crashed = false;
        int exitCode = 0;
        qint16 stop = 0;
    };
    // Runs unar on the entries of order (ascending indexes) and hands each its data in turn
    // (data(k, bytes, n): k is the place in order); a code that ends the method, else 0.
    qint16 stream(const Workspace& ws, const std::vector<UnarEntry>& entries,
                  const std::vector<int>& order,
                  const std::function<bool(size_t, const char*, size_t)>& data, StreamEnd& end);
    ReadVerdict readOne(const Workspace& ws, const std::vector<UnarEntry>& entries, int index,
                        const std::function<bool(const char*, size_t)>& sink, qint16& stop);
    void skip(const QString& name, qint16 reason);
};

}  // namespace quarrow
