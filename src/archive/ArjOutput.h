#pragma once

// Reading what the arj program prints, strictly: a listing (`arj v`) is taken only when its
// entries are numbered 1, 2, 3, ... without a gap and their count is the one arj's closing
// line gives, so no name or comment can add, hide or reorder an entry; a test or extract
// report line is tied to an entry only when it names that entry, in listing order.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace quarrow {

struct ArjEntry {
    int number = 0;  // 1-based, as arj's -# switch selects it
    QByteArray rawName;
    QString name;
    qint64 size = 0;
    qint64 packedSize = 0;
    QDateTime modified;  // local time
    QString attributes;  // "-rw-r--r--", "drwxr-xr-x", ... as arj shows them
    bool garbled = false;
    bool isDirectory = false;
    bool isSpecial = false;  // a link or another Unix special file
};

// The entries of an `arj v` listing; false when the text is not one whole listing.
bool ParseArjListing(const QByteArray& text, std::vector<ArjEntry>& entries);

// How arj's test or extract report ended one entry.
enum class ArjVerdict { NotReported, Ok, BadCrc, Encrypted, Failed };

// One verdict per entry of the listing, from an `arj t` report ("Testing NAME  OK", "File is
// password encrypted, Skipped NAME") or, given the folder arj extracted into (ending in '/'),
// an `arj x` report ("Extracting NAME to DIR/NAME  CRC error!").
std::vector<ArjVerdict> ParseArjReport(const QByteArray& text, const std::vector<ArjEntry>& entries,
                                       const QByteArray& extractDir = {});

// Bytes of an arj name as text: UTF-8 when they are, else the archive's code page (CP437
// as DOS wrote them, unless another was chosen: NameEncoding.h).
QString ArjNameText(const QByteArray& raw);

}  // namespace quarrow
