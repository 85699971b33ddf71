#pragma once

#include <QString>
#include <QStringList>

namespace quarrow {

// The settings record, one line each of "quarrow.cfg". Flags hold 1 (on) or 0 (off)
// and count as on only when they equal 1.
struct Settings {
    QString WorkPath;
    QString CommentFile;
    QString NfoFile;
    QString DefaultPath;
    qint16 SafeZipMode = 0;
    qint16 IncludeDirs = 0;
    qint16 RecurseDirs = 0;
    qint16 RandomNfo = 0;
    qint16 CompressLevel = 0;
    qint16 ExtDesc = 0;

    bool operator==(const Settings&) const = default;
};

}  // namespace quarrow
