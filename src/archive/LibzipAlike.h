#pragma once

// Whether libzip 1.7.3, opening an archive with its consistency check (ZIP_CHECKCONS, as the
// test opens it), would take it as the structure reader reads it: told from the end records
// and from each central record with its local header, as the structure walk meets them,
// holding nothing per entry but a hash of its name. Each test says "alike" only where every
// field libzip reads or compares is plain (no Zip64 extra, no Unicode extra, no saturated
// size, local and central headers equal where libzip compares them, nothing around the
// archive); anything else is left to libzip itself. An archive all of whose parts are alike
// opens through libzip without error, with the entries, names, sizes and comment the
// structure reader gives.

#include <QByteArray>
#include <vector>

#include "archive/ZipStructure.h"

namespace quarrow {

// The end records of ends (from ReadEndRecordsOn on fd): the only end record in the file's
// last 64 KiB, its comment ending the file, the central directory right before the end
// records, every count, size and offset agreeing between the end record and the Zip64 one.
bool LibzipReadsEndsAlike(int fd, const ZipLayout& ends);

// One entry of that archive, as the structure walk handed it on (its local header agreed).
bool LibzipReadsEntryAlike(const ZipCentralEntry& entry, const EntryRange& range,
                           const ZipLayout& ends);

// libzip refuses two entries of one name (as it converts them). Names in ascending order
// (as most writers list a folder) cannot meet: only the last is kept. From the first name out
// of that order on, each name's hash is kept (8 bytes a name), the caller hands in the names
// before it too (addEarlier, from firstHashed() on back), and unique() tells at the end
// whether any two meet. A name libzip converts from CP437 in an archive that also has names
// of UTF-8 it keeps could be converted into one of those: add is false for it, as unique()
// is for two names of one hash (the same name, or names crafted to meet).
class LibzipNames {
public:
    explicit LibzipNames(quint64 expected) : expected_(expected) {}
    bool add(const QByteArray& raw);
    // The index of the first name hashed, -1 while all were in order.
    qint64 firstHashed() const { return firstHashed_; }
    void addEarlier(const QByteArray& raw);
    bool unique();

private:
    quint64 expected_;
    qint64 count_ = 0;
    qint64 firstHashed_ = -1;
    QByteArray last_;  // a copy of the last name while all are in order
    std::vector<quint64> hashes_;
    bool converted_ = false;    // a name libzip converts from CP437
    bool keptUnicode_ = false;  // a name of UTF-8 beyond ASCII that libzip keeps
};

}  // namespace quarrow
