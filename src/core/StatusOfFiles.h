#pragma once

#include <QStringList>
#include <QVector>

#include "core/Rows.h"

namespace quarrow {

// One line of the release checks' page: the archive or set, what was found, and the archive
// a double-click selects (a set's first volume).
struct CheckRow {
    QString subject;
    QString finding;
    QString archive;
    bool note = false;  // worth knowing, no fault
};

// The model behind the status-of-files window: its caption, the bad-archive table and
// the message list. It lives until the window is closed; batch operations and the
// result reports append to it whether or not the window is shown.
struct StatusOfFiles {
    static inline const QString kDefaultCaption = QStringLiteral("Status of Files");

    QString caption = kDefaultCaption;
    QVector<BadZipRow> badZips;  // LstBadZips
    QStringList messages;        // List1
    QVector<CheckRow> checks;    // the release checks' findings
    // The release checks' archives of the same content (paths), for "Keep One, Trash the
    // Others".
    QVector<QStringList> duplicateGroups;
    // How many of the lines tell of something tidied up (a stale temporary file removed)
    // rather than of a failure.
    int notices = 0;

    // Closing the window discards everything it held.
    void reset() {
        caption = kDefaultCaption;
        badZips.clear();
        messages.clear();
        checks.clear();
        duplicateGroups.clear();
        notices = 0;
    }
    // The lines that tell of a failure.
    qsizetype failureLines() const { return messages.size() - notices; }
};

}  // namespace quarrow
