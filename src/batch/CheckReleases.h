#pragma once

// "Check Releases": the archives are tested and read one by one, the other archives of their
// directories read for comparison, the catalogue and the directories' SFV files consulted,
// and the findings gathered per archive and per set.

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/CleanupRules.h"
#include "core/FormatSettings.h"

#include "core/ReleaseChecks.h"
#include "core/ReleaseProfile.h"
#include <optional>
#include "batch/ReleaseFactsReader.h"
#include "archive/ZipEngine.h"

namespace quarrow {

struct CheckOptions {
    CheckLimits limits;
    QStringList nfoList;
    // The catalogue to look each archive up in; empty: none.
    QString catalogPath;
    // The catalogue must be there (a path the user named); otherwise a missing file just
    // means nothing was released yet.
    bool catalogRequired = false;
    // Compare with the other archives of the checked ones' directories.
    bool directoryPeers = true;
    // Which files of those directories are archives: the patterns the file table lists.
    QString archivePatterns = kDefaultArchivePatterns;
    // The release profile whose rules each checked archive and its folder must keep.
    std::optional<ReleaseProfile> profile;
    // What Process removes: each checked archive's entries it would take are junk.
    CleanupRules cleanup;
};

struct CheckOutcome {
    CheckReport report;
    QStringList errors;  // the catalogue or an SFV file could not be used
    bool aborted = false;
};

// The other archives of the checked ones' directories that they are compared with: every
// file there that the patterns list (what the file table shows), in directory order, the
// checked ones left out.
QStringList PeerArchives(const QStringList& checked, const QString& patterns);

// The hashes a check's batch takes along with the facts, so that its end only looks them up:
// the SHA-256 of a checked archive whose size the catalogue holds, the CRC-32 of an archive in
// a directory with an SFV file.
struct CheckHashes {
    QSet<qint64> catalogSizes;
    QSet<QString> sfvDirs;
};
// Reads the catalogue's sizes (when it is there; its troubles are told at the end) and finds
// the directories with an SFV file.
CheckHashes PrepareCheckHashes(const CheckOptions& options, const QStringList& checked);
// On a batch's worker, before the archive is tested: the engine is asked to take the hashes
// the end will need in the test's own read of the file.
void AskCheckHashes(const CheckHashes& hashes, ZipEngine& engine, const QString& path, qint64 size, bool checked);
// On a batch's worker, after the facts were read: what the test took, the rest read from the
// file; stop says Abort came (no CRC then).
void TakeCheckHashes(const CheckHashes& hashes, ReleaseFacts& facts, const std::function<bool()>& stop,
                     const FileDigests& taken = {});

// progress(done, total) after each checked archive; returning false stops before the next.
CheckOutcome CheckReleases(ZipEngine& engine, const QStringList& archives, const CheckOptions& options,
                           const std::function<bool(int, int)>& progress = {});

// The part after the checked archives were read (by one engine or by a batch's workers):
// the catalogue looked up, the other archives of their directories read, the findings
// evaluated, the directories' SFV files verified. Facts with an empty path were not reached.
CheckOutcome FinishCheck(ZipEngine& engine, QVector<ReleaseFacts> facts, const CheckOptions& options,
                         bool aborted);

// One line per finding: the archive's path or the set's name, two blanks, the finding.
QStringList CheckTextLines(const CheckReport& report);
// One JSON object per archive, then one per set, as compact single lines.
QStringList CheckJsonLines(const CheckReport& report);
QJsonObject ArchiveJson(const ArchiveFindings& archive);
QJsonObject SetJson(const SetFindings& set);
// Whether anything but notes was found.
bool HasFindings(const CheckReport& report);

}  // namespace quarrow
