#pragma once

// What one archive's step of a batch yields, applied on the window's thread in batch order.

#include <QByteArray>
#include <QVector>
#include <any>
#include <optional>

#include "batch/Verdict.h"
#include "core/Rows.h"
#include "core/StatusOfFiles.h"
#include "core/Ui.h"

namespace quarrow {

// What one archive's step yields.
struct ArchiveRecord {
    // Message lines and bad-archive rows of this archive (its caption is set when a row was
    // added), merged into the status-of-files model when the record is applied.
    StatusOfFiles log;
    int good = 0, bad = 0;    // the good/bad counters
    int unsupported = 0, encrypted = 0;  // counted apart from both
    int written = 0;          // files written (extraction)
    int skipped = 0;          // files left alone: an existing one kept, an entry declined
    int failedFiles = 0;      // entries that could not be extracted (damaged, unreadable)
    int failedSteps = 0;      // steps that did not do what was asked
    // A changing command met an archive of a format it cannot change; it was left alone.
    bool notChangeable = false;
    QVector<MessageBox> notices;  // OK boxes, shown when the record is applied
    // Rows for the contents table, when the step listed for it.
    std::optional<QVector<ContentsRow>> contents;
    // What the operation writes for this archive into one output of the whole batch (the
    // text listing's lines), written in batch order when the record is applied.
    QByteArray output;
    qint16 code = 0;  // the engine result that decided the verdict
    // Unset when the step ended before it judged the archive.
    std::optional<Verdict> verdict;
    // The step's own result for its operation (the facts a check read, what the catalogue
    // will record), taken from the record on the window's thread: no worker writes into
    // anything the plan shares.
    std::any result;
    // False when the step did not run to its end (Abort inside the archive): the record
    // is dropped, the archive counts as not done.
    bool complete = true;
};

}  // namespace quarrow
