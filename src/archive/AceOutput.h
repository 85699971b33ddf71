#pragma once

// Reading what Debian's unace 1.2 prints, strictly: a listing (`unace v`) is taken only when
// it is the whole table, its rows counted and summed by unace's own closing line, so no name
// can add, hide or reorder an entry; a test or extract report is tied to the entries one by
// one, in listing order, each by its name.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace quarrow {

struct AceEntry {
    int index = 0;       // its place among the archive's file headers
    QByteArray rawName;  // as unace prints it: the stored bytes, '/' between folders
    QString name;
    qint64 size = 0;
    qint64 packedSize = 0;
    QDateTime modified;  // local time
    bool encrypted = false;
    bool isDirectory = false;  // unace does not say: an empty entry another lies inside
};

// The entries of an `unace v` listing; false when the text is not one whole listing, or
// unace found the archive broken.
bool ParseAceListing(const QByteArray& text, std::vector<AceEntry>& entries);

// How unace's test or extraction ended an entry. unace stops at the first entry it cannot
// read (a password, an unknown method, damage it cannot pass): the ones after are
// NotReported.
enum class AceVerdict { NotReported, Ok, BadCrc, Encrypted, Unsupported, Failed };

// One verdict per entry of entries (those unace was given, in order), from an `unace t` or
// `unace x` report.
std::vector<AceVerdict> ParseAceReport(const QByteArray& text, const std::vector<AceEntry>& entries);

}  // namespace quarrow
