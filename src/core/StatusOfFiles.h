#pragma once

#include <QStringList>
#include <QVector>

#include "core/Rows.h"

namespace quarrow {

// The model behind the status-of-files window: its caption, the bad-archive table and
// the message list. It lives until the window is closed; batch operations and the
// result reports append to it whether or not the window is shown.
struct StatusOfFiles {
    static inline const QString kDefaultCaption = QStringLiteral("Status of Files");

    QString caption = kDefaultCaption;
    QVector<BadZipRow> badZips;  // LstBadZips
    QStringList messages;        // List1

    // Closing the window discards everything it held.
    void reset() {
        caption = kDefaultCaption;
        badZips.clear();
        messages.clear();
    }
};

}  // namespace quarrow
