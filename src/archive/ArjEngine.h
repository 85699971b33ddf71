#pragma once

// The read-only engine for ARJ archives, through the arj program (libarchive has no ARJ
// reader). arj runs without a shell, with its switches cut off by "--" and the archive
// reached through a link named "a.arj" in a private folder, so no archive name can become a
// switch or lose its extension to arj's ".arj" guess; entries are chosen by number (-#),
// never by name, so no entry name is ever an argument. Its output is parsed strictly
// (ArjOutput.h) and it gets a time limit.
//
// Extraction lets arj write only entries whose names stay inside their folder, into a
// hidden private folder in TargetDir; each checked file is then put in place by the same
// confined writer as the other formats (no link followed, temporary name, rename into
// place), moved where it can be (ToolProcess.h), else copied. Under ExtractLimit
// nothing goes through the private folder: each entry is printed by `arj p`, read from its
// output up to the bound, and arj is stopped there.
//
// Result codes as for libarchive's engine (LibarchiveEngine.h), and: 250 arj is not
// installed; 270 arj did not finish within TimeLimitMs; 110 arj could not list the archive;
// 280 the private folder could not be made.

#include <functional>

#include "archive/ConfinedExtract.h"
#include "archive/ZipEngine.h"

class QProcess;

namespace quarrow {

struct ArjEntry;
class EntryProgress;

class ArjEngine : public ZipEngine {
public:
    QString ArjProgram = QStringLiteral("arj");
    int TimeLimitMs = 10 * 60 * 1000;
    qint64 MaxEntries = 1'000'000;
    qint64 MaxUnpackedBytes = qint64(64) << 30;
    // As for ZIP, an extreme entry (IsExtreme, by the packed size arj lists) is extracted only
    // when ExtremeEntry confirms it, asked before arj starts; else it is skipped with
    // SkipReason::NotConfirmed.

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
    bool start(const Workspace& ws, const QStringList& args, QProcess& p);
    qint16 run(const Workspace& ws, const QStringList& args, QByteArray& out, int& exitCode);
    ReadVerdict print(const Workspace& ws, const ArjEntry& entry,
                      const std::function<bool(const char*, size_t)>& sink, qint64& budget,
                      EntryProgress& progress, qint16& stop);
    qint16 list(const Workspace& ws, std::vector<ArjEntry>& entries);
    void skip(const QString& name, qint16 reason);
};

}  // namespace quarrow
