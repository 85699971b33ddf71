#pragma once

// The one line the status bar keeps after a batch: what was done, to how many, and how it
// went, so that the last progress text ("Testing:...") is not the last word.

#include <QString>

namespace quarrow {

struct BatchOutcome {
    // The operation by its toolbar key ("test", "clean", "unzip", "comments", "diz", "add",
    // "list"), file command ("delete", "trash", "copy", "move"), or "entries" for entries
    // extracted from the viewed archive.
    QString operation;
    int archives = 0;  // entries of the batch
    QString source;    // the archive the entries are of, named after their count
    int done = 0;      // entries finished (fewer after an abort)
    bool aborted = false;
    int good = -1;  // test and process: the counters; below 0 when not counted
    int bad = -1;
    int unsupported = 0;  // test and process: named when above 0
    int encrypted = 0;
    int filesWritten = -1;  // extraction: files written and files skipped; below 0: unknown
    int skipped = -1;
    int failed = 0;  // extraction: entries that could not be extracted; named when above 0
    int problems = 0;  // lines and rows the batch added to the status of files
    // Entries left alone as a format the command cannot change (only ZIP archives can be).
    int notChangeable = 0;
    // Entries with a step that did not do what was asked (not those above): a change that
    // failed, a file that could not be copied; process: an archive neither good nor bad.
    int failedEntries = 0;
    int kept = 0;  // copy and move: files not copied or moved, the existing target kept
};

// E.g. "Tested 300 archives: 296 good, 4 bad", "Tested 5 archives: 2 good, 1 bad,
// 1 unsupported, 1 encrypted", "Extracted 4 archives: 16 files written,
// 9 skipped", "Extracted 5 archives: 6 files written, 12 skipped, 2 failed", "Deleted 2 files",
// "Aborted: tested 3 of 10 archives: 3 good, 0 bad", "Extracted 3 entries of r.zip: 1 file
// written, 1 skipped, 1 failed (3 messages in Status of Files)". When not every entry was
// done as asked, the counts name each outcome and add up to the batch: "Processed 1 archive:
// 0 good, 0 bad, 1 with problems", "Copy of 1 file: 0 copied, 1 kept", "Description for 4
// archives: 0 added, 4 skipped: only ZIP archives can be changed".
QString BatchSummaryText(const BatchOutcome& outcome);

}  // namespace quarrow
