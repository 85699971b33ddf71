#pragma once

// Reading what Debian's lsar prints, strictly: a listing (`lsar -json`) is taken only when it
// is one whole JSON object whose entries carry the indexes 0, 1, 2, ... in order and whose
// format is one the caller expects, so no name can add, hide or reorder an entry.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace quarrow {

struct UnarEntry {
    int index = 0;  // as lsar's and unar's -indexes select it
    QString name;   // '/' between folders
    qint64 size = 0;
    qint64 packedSize = -1;  // -1 when lsar does not tell it
    QDateTime modified;      // local time; invalid when not told
    QString method;          // lsar's name of the compression method
    bool isDirectory = false;
    bool isSpecial = false;  // a link or a resource fork: never created
    bool encrypted = false;
    // The check the archive keeps of the entry's data, when lsar tells it.
    enum class Check { None, Crc16, Crc16Ccitt, Crc32 };
    Check check = Check::None;
    quint32 crc = 0;
};

// The entries of a listing whose "lsarFormatName" is one of formats; false when the text is
// not one whole listing of such a format. format is set to the name lsar gave.
bool ParseLsarListing(const QByteArray& json, const QStringList& formats,
                      std::vector<UnarEntry>& entries, QString* format = nullptr);

}  // namespace quarrow
