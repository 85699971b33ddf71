#pragma once

#include <QDateTime>
#include <QString>

namespace quarrow {

// One row of the main window's file table.
struct FileRow {
    QString name;           // "FileName": the file name without directory
    QString sizeText;       // "Size": SizeText of the byte size
    QString dateText;       // "Last Accessed": modification date and time
    QString attributeText;  // "File Attributes": AttributeText of the attributes
    qint64 size = 0;        // the row's tag, summed by the selection
    QDateTime modified;     // what dateText shows, for sorting and for seeing a change
};

// One row of the contents table of the viewed archive.
struct ContentsRow {
    QString name;  // "<dir>" for a folder entry
    QString date;
    QString time;
    QString size;
    QString packed;
    QString ratio;
    QString path;  // folder part, no trailing separator
};

// One row of the bad-archive table of the status-of-files window.
struct BadZipRow {
    QString fileName;
    QString size;
    QString date;
    QString status;
    QString fullPath;  // the archive the row describes, for re-testing it
    // The values behind the size and date texts, for sorting: -1 and null when the archive
    // was gone when the row was written.
    qint64 bytes = -1;
    QDateTime modified = {};
};

}  // namespace quarrow
