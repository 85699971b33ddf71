#pragma once

// What the engine needs to know of one archive entry, read through libzip: the name decoded
// by its UTF-8 flag (else as CP437), sizes, dates and attributes, and the texts the listing
// shows.

#include <QByteArray>
#include <QString>
#include <ctime>
#include <vector>

struct zip;

namespace quarrow {

struct EntryFacts {
    int index = 0;
    QByteArray rawName;
    QString name;  // '/' between folders, as stored
    QString comment;
    qint64 size = 0;
    qint64 packedSize = 0;
    quint32 crc = 0;
    quint16 method = 0;
    // General-purpose bits; only the central record reader knows them (libzip does not tell).
    quint16 flags = 0;
    bool encrypted = false;
    bool isDirectory = false;
    bool isSymlink = false;  // a Unix symbolic link: never created on extraction
    time_t modified = 0;
    quint8 madeBy = 0;  // host system
    quint32 attributes = 0;

    // Unix permission bits when the entry carries them, else 0.
    unsigned unixMode() const;
};

// Fills facts for entry index; false with *zipError set when libzip cannot stat it.
bool ReadEntryFacts(zip* archive, quint64 index, EntryFacts& facts, int* zipError);

// The general-purpose bits of the entries of the archive at path, which libzip does not
// tell, for the entries whose method needs them: the central directory is read once, at the
// first such entry. An entry it cannot find keeps 0.
class CentralFlags {
public:
    explicit CentralFlags(QString path) : path_(std::move(path)) {}
    void fill(EntryFacts& facts);

private:
    QString path_;
    std::vector<quint16> flags_;
    bool read_ = false;
};

struct ZipCentralEntry;
// The same facts from a central record read by this folder's reader, for archives too large
// to open through libzip (which holds every entry in memory): names and comments decoded as
// libzip 1.7.3 reads them (its Unicode extra fields, its UTF-8 check), its DOS time. False
// where libzip would read the record otherwise or refuse it (WinZip AES, a name or comment
// flagged UTF-8 that is not): only libzip can then say.
bool CentralEntryFacts(const ZipCentralEntry& entry, int index, EntryFacts& facts);

// The name alone of CentralEntryFacts, for a record it takes.
bool CentralEntryName(const ZipCentralEntry& entry, QString& name);

// libzip's test of text it is told is UTF-8: tab, CR, LF and printable ASCII, or lead bytes
// of two to four with their continuation bytes. And of text it never converts: printable
// ASCII, tab, CR and LF only.
bool LibzipUtf8(const QByteArray& text);
bool LibzipAscii(const QByteArray& text);

// Text stored raw and the same text as libzip reads it strictly (CP437 converted unless the
// UTF-8 flag is set): equal means ASCII or flagged UTF-8, different means CP437.
QString DecodeStoredText(const QByteArray& raw, const QByteArray& strict);

// "MM-DD-YY HH:MM" in local time, as DOS stored it.
QString DosDateTimeText(time_t when);

// Percent saved by compression; negative when the entry grew, 0 for an empty entry.
qint16 PercentSaved(qint64 size, qint64 packedSize);

// done as a percentage of total, 0 to 100 (100 when total is 0 or less). Declared sizes may
// reach the largest qint64, so no product may overflow.
qint16 PercentOf(qint64 done, qint64 total);
// a + b for sizes that are never negative, held at the largest qint64 instead of overflowing.
qint64 SaturatingAdd(qint64 a, qint64 b);

}  // namespace quarrow
