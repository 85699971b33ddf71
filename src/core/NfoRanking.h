#pragma once

// Which of an archive's texts is its NFO when it holds several (or none of the NFO list's
// names): the one at the archive's own folder level, then the one named like the archive or
// its group, then by extension (.nfo before a .txt), then by the NFO list's order, then by
// the archive's order.

#include <QString>
#include <QStringList>

namespace quarrow {

// Whether an entry (its path in the archive, '/' or '\' between folders) could be the NFO
// at all: *.nfo or *.txt.
bool IsNfoCandidate(const QString& entryName);

// The entries that could be the NFO, best first. Those whose file name matches a name of
// the NFO list (without regard to case, * and ? as wildcards) when there are any, else every
// *.nfo, else (no .nfo at all) every *.txt. entryNames are the archive's files in archive order; leave out folders
// and empty files. archiveName is the archive's file name or path.
QStringList RankNfoEntries(const QStringList& entryNames, const QString& archiveName,
                           const QStringList& nfoList = {});

// The release group an archive's name carries ("Tool.v1.0-GRP.zip": GRP), empty when it has
// none.
QString ReleaseGroupOf(const QString& archiveName);

}  // namespace quarrow
