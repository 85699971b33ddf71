#pragma once

// The release checks over facts gathered per archive: description rules, missing parts,
// sets and their disk counts, and duplicates. Plain data in, findings out; reading the
// archives is batch/'s work.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>
#include <utility>

#include "core/DescriptionRules.h"
#include "core/ReleaseFindings.h"
#include "core/Sfv.h"

namespace quarrow {

// One file entry of an archive as the checks compare it.
struct ContentEntry {
    qint64 size = 0;
    quint32 crc = 0;  // stored (ZIP) or taken of the decoded bytes (the other formats)
    QString name;     // the entry's path, folders separated by '/'

    bool operator==(const ContentEntry&) const = default;
    bool operator<(const ContentEntry& other) const {
        if (name != other.name) return name < other.name;
        if (size != other.size) return size < other.size;
        return crc < other.crc;
    }
};

// An SFV file found inside an archive: what it lists, by the archive's own paths.
struct InnerSfv {
    QString name;  // the entry's path
    QVector<SfvEntry> entries;
};

struct ReleaseFacts {
    QString path;  // full path
    qint64 size = 0;
    // false: another archive of the directory, read only to compare the checked ones with
    // (sets, duplicates); it gets no findings of its own.
    bool checked = true;
    // The entries could be listed; without that nothing about the contents is known.
    bool listed = false;
    bool tested = false;
    bool bad = false;
    bool unsupported = false;  // its format or a method cannot be read: it was not tested
    QString testDetail;  // why the test failed, or what could not be read
    QString descriptionEntry;  // the entry the description came from; empty when none
    QByteArray description;
    // An entry named *.nfo or as the NFO list names one; a lone .txt is no NFO.
    bool hasNfo = false;
    // The NFO the checks read when there are several: the best of RankNfoEntries among those;
    // its bytes (at most the preview's limit) when they were read: for a volume its name
    // numbers whose description gives no disk count.
    QString nfoEntry;
    QByteArray nfo;
    // Name, size and CRC of every file entry, sorted: two archives holding the same files, in
    // any order, under any comment and in any format, have the same list.
    QVector<ContentEntry> contents;
    // When the entries' CRCs could not be had (a format whose listing gives none and whose
    // entries could not be decoded): the archive file's SHA-256, compared instead of the
    // contents (sizes alone would make look-alikes duplicates).
    QString fileHash;
    QVector<InnerSfv> innerSfvs;
    // Read along with the facts when the catalogue or an SFV file will ask: the archive
    // file's SHA-256 and CRC-32.
    QString sha256;
    std::optional<quint32> crc32;
    QString catalogued;  // "already released as NAME on DATE"; empty when not
};

struct CheckLimits {
    DescriptionLimits diz;               // file_id.diz, DESC.SDI, DESCRIPT.ION
    DescriptionLimits ans{44, 22};       // FILE_ID.ANS art
};

// What the optional file-table columns show for one archive.
struct ReleaseMarks {
    QString diz;   // "OK", "missing" or the rules broken ("too wide", ...)
    QString nfo;   // "yes" or "no"
    // "3/15", "?/15" for a volume not told, "1/3, 2 missing" with a gap in the set, empty
    // outside a set.
    QString set;
    QString dupe;  // the archive it duplicates, empty when none
    // The archive as it was checked; size below 0: not told.
    qint64 size = -1;
    QDateTime modified;
};

struct CheckReport {
    QVector<ArchiveFindings> archives;  // the checked archives, in the order given
    QVector<SetFindings> sets;          // the sets that hold a checked archive
    QHash<QString, ReleaseMarks> marks;  // by path, for every archive of the facts
    // Archives of the same content (paths), two or more with a checked one among them.
    QVector<QStringList> duplicateGroups;
};

CheckReport EvaluateReleases(const QVector<ReleaseFacts>& facts, const CheckLimits& limits);

// What two archives of the same files share, whatever their comment, the entries' order and
// dates, and their format; empty when nothing is known of their contents.
QString ContentKey(const ReleaseFacts& facts);
// The same as a SHA-256 in lower-case hex, as the catalogue keeps it.
QString ContentIdentity(const ReleaseFacts& facts);

// "grp-rel07.zip" -> stem "grp-rel", volume 7, width 2; no volume: nullopt.
struct NameVolume {
    QString stem;
    int volume = 0;
    int width = 0;
};
std::optional<NameVolume> ReadNameVolume(const QString& fileName);

}  // namespace quarrow
