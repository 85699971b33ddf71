#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "batch/Session.h"
#include "core/CleanupRules.h"

namespace quarrow {

// Prepares every archive of the batch for release: test, remove the shitlist's entries,
// replace the comment with the comment file's bytes, add the user's NFO (under a random
// name when asked), and show the status-of-files model at the end.
void DoProcess(Session& session);

// The copy name of the user's NFO: the base (the file name of nfoFile without its last four
// characters) filled up to eight characters with the number's digits, zero padded, then
// ".nfo". A base of eight or more characters, or a file name shorter than four characters,
// has no random name: the result is empty.
QString RandomNfoName(const QString& nfoFile, int number);
// The next number for RandomNfoName from the state's fixed-seed generator: 1 to 999999.
int DrawNfoNumber(AppState& state);

struct CleanListResult {
    QString cleanList;    // upper-case names, each followed by CR, in table order
    QStringList refused;  // names that matched but carry wildcard characters
};
// The contents rows whose names equal a shitlist entry without regard to case, compared
// as whole names. A matching name with '*' or '?' is refused: the engine would read it as
// a pattern and remove more than that one entry.
CleanListResult BuildCleanList(const QVector<ContentsRow>& rows, const QStringList& shitlist);
// The same under the whole rules: the shitlist and the junk list, whole names or patterns,
// less what the keep list and the user's own NFO keep.
CleanListResult BuildCleanList(const QVector<ContentsRow>& rows, const CleanupRules& rules);

}  // namespace quarrow
