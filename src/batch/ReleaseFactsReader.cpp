#include "batch/ReleaseFactsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "batch/Preview.h"
#include "core/DescriptionRules.h"
#include "core/DiskCount.h"
#include "core/ReleaseText.h"
#include "core/NfoRanking.h"
#include "core/Sfv.h"
#include "core/Wildcard.h"
#include "archive/ArchiveKind.h"
#include "archive/Crc32.h"
#include "archive/FileDigest.h"
#include "archive/ResultMessages.h"

namespace quarrow {

namespace {

// "docs/info.nfo" gives "info.nfo" and "docs/" gives "docs". Without a slash lastIndexOf is -1, so
// mid(0) keeps the whole name.
QString lastComponent(const QString& entryName) {
    QString name = entryName;
    while (name.endsWith(QLatin1Char('/'))) name.chop(1);
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Hands the engine's events back however the read ends.
class EventsTaken {
public:
    // Copies the handlers as they stand, so it must be constructed before the first of them is
    // replaced.
    explicit EventsTaken(ZipEngine& engine)
        : engine_(engine), listing_(engine.Listing), skipping_(engine.SkippingFile),
          replace_(engine.Replace) {}
    ~EventsTaken() {
        // The Listing handler set during the read refers to a local vector there; putting the old
        // one back keeps the engine from calling into a vector that is gone.
        engine_.Listing = listing_;
        engine_.SkippingFile = skipping_;
        engine_.Replace = replace_;
    }

private:
    ZipEngine& engine_;
    decltype(ZipEngine::Listing) listing_;
    decltype(ZipEngine::SkippingFile) skipping_;
    decltype(ZipEngine::Replace) replace_;
};

// The description entry: the first of the description names that the archive holds, in
// any folder and any letter case; a top-level one wins over one in a folder.
int descriptionEntry(const QVector<ListingEntry>& entries) {
    // The order of the names outranks the place in the archive: the first name found in a folder
    // wins over the second name at the top level.
    for (const QString& wanted : DescriptionNames()) {
        int found = -1;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].IsDirectory) continue;
            if (lastComponent(entries[i].EntryName).compare(wanted, Qt::CaseInsensitive) != 0) continue;
            if (!entries[i].EntryName.contains(QLatin1Char('/'))) return i;
            // Only the first match in a folder is remembered; the scan goes on because a top-level
            // one may still follow.
            if (found < 0) found = i;
        }
        if (found >= 0) return found;
    }
    return -1;
}

// An NFO as the preview takes one: *.nfo, or a name of the NFO list (its * and ? as the
// preview reads them); a read-me .txt is none.
bool isNfo(const QString& entryName, const QStringList& nfoList) {
    const QString name = lastComponent(entryName);
    if (name.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive)) return true;
    for (const QString& listed : nfoList)
        if (!listed.isEmpty() && MatchesWildcard(name, lastComponent(QString(listed).replace(QLatin1Char('\\'), QLatin1Char('/')))))
            return true;
    return false;
}

bool holdsNfo(const QVector<ListingEntry>& entries, const QStringList& nfoList) {
    for (const ListingEntry& e : entries)
        if (!e.IsDirectory && isNfo(e.EntryName, nfoList)) return true;
    return false;
}

// The NFO the checks read: the one the preview shows first (RankNfoEntries) of those that
// count as an NFO at all, so a .txt the ranking falls back to is never read as one.
QString rankedNfo(const QVector<ListingEntry>& entries, const QString& path, const QStringList& nfoList) {
    QStringList names;
    for (const ListingEntry& e : entries)
        if (!e.IsDirectory && e.EntrySize > 0) names << e.EntryName;
    for (const QString& entry : RankNfoEntries(names, QFileInfo(path).fileName(), nfoList))
        if (isNfo(entry, nfoList)) return entry;
    return {};
}

// Beyond these the entries are not decoded for their CRCs: the archive's own hash then
// stands for its contents (a copy in another format is not found).
constexpr int kMostDecodedEntries = 256;
constexpr qint64 kMostDecodedBytes = qint64(256) << 20;

// The NFO the checks read is kept on the way, so that a format read through a program of
// its own is not opened once more for it.
bool decodedCrcs(ZipEngine& engine, const QString& path, ReleaseFacts& facts, bool keepNfo) {
    qint64 bytes = 0;
    for (const ContentEntry& e : std::as_const(facts.contents)) bytes += e.size;
    if (facts.contents.size() > kMostDecodedEntries || bytes > kMostDecodedBytes) return false;
    for (ContentEntry& e : facts.contents) {
        QByteArray data;
        engine.ArchivePath = path;
        if (engine.ReadEntry(e.name, 0, data) != ZipResult::Success || data.size() != e.size) return false;
        e.crc = Crc32(0, data.constData(), size_t(data.size()));
        if (keepNfo && e.name == facts.nfoEntry) facts.nfo = data.left(kPreviewLimit);
    }
    return true;
}

void readInnerSfvs(ZipEngine& engine, const QString& path, ReleaseFacts& facts) {
    for (const ContentEntry& e : std::as_const(facts.contents)) {
        if (!e.name.endsWith(QStringLiteral(".sfv"), Qt::CaseInsensitive)) continue;
        QByteArray bytes;
        engine.ArchivePath = path;
        if (engine.ReadEntry(e.name, kPreviewLimit, bytes) != ZipResult::Success) continue;
        InnerSfv sfv{e.name, ParseSfv(bytes)};
        if (!sfv.entries.isEmpty()) facts.innerSfvs << sfv;
    }
}

}  // namespace

ReleaseFacts ReadReleaseFacts(ZipEngine& engine, const QString& path, const FactsOptions& options) {
    ReleaseFacts facts;
    facts.path = path;
    facts.size = QFileInfo(path).size();
    EventsTaken taken(engine);
    // Skipped entries show in the test's verdict; here they are no message of their own.
    engine.SkippingFile = nullptr;
    engine.Replace = [](const QString&) { return ReplaceReply::Replace; };

    if (options.test) {
        engine.ArchivePath = path;
        const qint16 code = engine.TestArchive(0);
        qint16 verify = 0;
        if (code == ZipResult::Success) {
            engine.ArchivePath = path;
            engine.FileSpec = QStringLiteral("*.*");
            verify = engine.VerifyArchive();
        }
        SetTestOutcome(facts, code, verify);
    }

    QVector<ListingEntry> entries;
    engine.Listing = [&entries](const ListingEntry& e) { entries << e; };
    engine.ArchivePath = path;
    engine.FileSpec = QStringLiteral("*.*");
    const qint16 listed = engine.ListContents();
    facts.listed = listed == ZipResult::Success || (listed == ZipResult::EmptyArchive && entries.isEmpty());
    if (!facts.listed) return facts;

    for (const ListingEntry& e : entries)
        if (!e.IsDirectory) facts.contents.append({e.EntrySize, e.Crc, e.EntryName});
    // Only ZIP listings carry the entries' CRCs; of the other formats they are taken of the
    // decoded bytes, so that the same files compare equal in any format.
    facts.hasNfo = holdsNfo(entries, options.nfoList);
    if (facts.hasNfo) facts.nfoEntry = rankedNfo(entries, path, options.nfoList);
    if (!facts.contents.isEmpty() && DetectArchiveKind(path) != ArchiveKind::Zip &&
        !decodedCrcs(engine, path, facts, options.nfo))
        facts.fileHash = Sha256OfFile(path);
    std::sort(facts.contents.begin(), facts.contents.end());
    readInnerSfvs(engine, path, facts);

    const int diz = descriptionEntry(entries);
    if (diz >= 0) {
        facts.descriptionEntry = lastComponent(entries[diz].EntryName);
        if (options.description) {
            engine.ArchivePath = path;
            engine.ReadEntry(entries[diz].EntryName, kPreviewLimit, facts.description);
        }
    }
    // The checks read the NFO for a set's disk count, which a description's count outweighs:
    // opening the archive once more for it is left to the volumes its name numbers whose
    // description gives none.
    const bool countNeeded = ReadNameVolume(QFileInfo(path).fileName()).has_value() &&
                             !ReadDiskCount(PlainTextOf(facts.description)).has_value();
    if (options.nfo && !facts.nfoEntry.isEmpty() && facts.nfo.isEmpty() && countNeeded) {
        engine.ArchivePath = path;
        engine.ReadEntry(facts.nfoEntry, kPreviewLimit, facts.nfo);
    }
    return facts;
}

void SetTestOutcome(ReleaseFacts& facts, qint16 testCode, qint16 verifyCode) {
    facts.tested = true;
    // A reader that cannot read the archive says nothing of its bytes.
    if (testCode == ZipResult::Unsupported || testCode == ZipResult::ToolMissing ||
        testCode == ZipResult::ToolTimedOut) {
        facts.unsupported = true;
        facts.testDetail = ResultMessage(testCode, QStringLiteral("testing"));
    } else if (testCode != ZipResult::Success && testCode != ZipResult::FilesSkipped) {
        facts.bad = true;
        facts.testDetail = ResultMessage(testCode, QStringLiteral("testing"));
        if (facts.testDetail.isEmpty()) facts.testDetail = QStringLiteral("failed the test (code %1)").arg(testCode);
    } else if (testCode == ZipResult::Success && verifyCode >= 1) {
        facts.bad = true;
        facts.testDetail = QStringLiteral("failed the structure check");
    }
}

QString Sha256OfFile(const QString& path, QString* error,
                     const std::function<bool(qint64 done, qint64 total)>& goOn) {
    QString failure;
    const std::optional<FileDigests> digests = DigestFile(path, true, false, &failure, goOn);
    if (!digests) {
        if (error) *error = failure;
        return {};
    }
    return digests->sha256;
}

}  // namespace quarrow
