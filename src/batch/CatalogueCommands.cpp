/*
 * Carries out the user's commands on the catalogue: adding archives, looking them up, and
 * exchanging catalogues as text lists. An archive is first read into a candidate with its hashes,
 * description and content identity, which RecordInCatalogue then compares with the catalogue and
 * stores if new. A look-up opens the catalogue read-only and avoids hashing where the file size
 * already settles the answer. Export writes one tab-separated line a release, and import checks
 * such a list in full before it opens the catalogue.
 */
#include "batch/CatalogueCommands.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <tuple>

#include "batch/Catalogue.h"
#include "batch/ReleaseFactsReader.h"
#include "core/ReleaseText.h"
#include "archive/FileDigest.h"

namespace quarrow {

namespace {

// A problem with one archive becomes its line in the outcome, so the batch goes on with the next;
// outcome.error is for a catalogue that cannot be opened.
CatalogueLine failedLine(const QString& path, const QString& why) {
    CatalogueLine line;
    line.path = path;
    line.text = why;
    line.failed = true;
    return line;
}

}  // namespace

// Touches no catalogue. The result is one of three: failure holds a text, stopped is set, or the
// hashes are filled in.
CatalogueCandidate ReadForCatalogue(ZipEngine& engine, const QString& archive,
                                    const std::function<bool(qint64 done, qint64 total)>& goOn) {
    CatalogueCandidate read;
    read.path = QFileInfo(archive).absoluteFilePath();
    const QFileInfo info(read.path);
    if (!info.isFile()) {
        read.failure = QStringLiteral("no such archive");
        return read;
    }
    read.size = info.size();
    QString error;
    // The SHA-256 and the CRC-32 in one read of the file.
    if (const auto digests = DigestFile(read.path, true, true, &error, goOn)) {
        read.sha256 = digests->sha256;
        // Padded to eight upper-case digits, the form ImportCatalogue insists on: 0xBEEF becomes
        // "0000BEEF".
        read.crc32 = QString::number(*digests->crc32, 16).toUpper().rightJustified(8, u'0');
    }
    // No hash and no error text either means that the reading was broken off, which is not
    // reported as a failure.
    if (read.sha256.isEmpty()) {
        if (error.isEmpty())
            read.stopped = true;
        else
            read.failure = QStringLiteral("cannot be read: ") + error;
        return read;
    }
    FactsOptions options;
    // Only the description and the content identity are used from the facts, so no test of the
    // archive is asked for.
    options.test = false;
    const ReleaseFacts facts = ReadReleaseFacts(engine, read.path, options);
    if (!facts.description.isEmpty()) read.description = PlainTextOf(facts.description);
    read.content = ContentIdentity(facts);
    return read;
}

// Expects a candidate that was read to its end or that carries a failure. It searches before it
// adds, because a local catalogue does not itself refuse a second row with the same hash.
CatalogueLine RecordInCatalogue(Catalogue& catalogue, const CatalogueCandidate& candidate) {
    if (!candidate.failure.isEmpty()) return failedLine(candidate.path, candidate.failure);
    QString error;
    if (const auto earlier = catalogue.find(candidate.sha256, candidate.content, &error))
        return CatalogueLine{candidate.path, AlreadyReleasedText(*earlier), true, false};
    if (!error.isEmpty()) return failedLine(candidate.path, error);
    CatalogueEntry entry;
    entry.name = QFileInfo(candidate.path).fileName();
    entry.size = candidate.size;
    entry.sha256 = candidate.sha256;
    entry.description = candidate.description;
    entry.content = candidate.content;
    entry.crc32 = candidate.crc32;
    entry.added = QDateTime::currentDateTime();
    // Stays true unless add reports that the server had this SHA-256 already, which can happen
    // between the search above and the insert.
    bool inserted = true;
    if (!catalogue.add(entry, &error, &inserted)) return failedLine(candidate.path, error);
    // Another program added it a moment ago.
    if (!inserted)
        if (const auto other = catalogue.findByHash(candidate.sha256, &error))
            return CatalogueLine{candidate.path, AlreadyReleasedText(*other), true, false};
    return CatalogueLine{candidate.path, QStringLiteral("added to the catalogue"), false, false};
}

CatalogueOutcome AddToCatalogue(ZipEngine& engine, const QString& catalogPath, const QStringList& archives) {
    CatalogueOutcome outcome;
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(catalogPath, Catalogue::Mode::Create, &outcome.error);
    if (!catalogue) return outcome;
    // Each archive is read and recorded before the next, without a common transaction: those added
    // stay when a later one fails, and a file given twice is "already released" the second time.
    for (const QString& given : archives)
        outcome.lines << RecordInCatalogue(*catalogue, ReadForCatalogue(engine, given));
    return outcome;
}

CatalogueOutcome FindInCatalogue(const QString& catalogPath, const QStringList& archives, ZipEngine* engine) {
    CatalogueOutcome outcome;
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(catalogPath, Catalogue::Mode::ReadOnly, &outcome.error);
    if (!catalogue) return outcome;
    for (const QString& given : archives) {
        const QString path = QFileInfo(given).absoluteFilePath();
        QString error;
        const QFileInfo info(path);
        QString content;
        // Without an engine the content stays empty, and the search goes by the file's hash alone.
        if (engine && info.isFile()) {
            FactsOptions options;
            options.test = false;
            options.description = false;
            content = ContentIdentity(ReadReleaseFacts(*engine, path, options));
        }
        // An archive whose size is not recorded cannot have a recorded hash, so the file need not
        // be read. This holds only without a content identity: a release of 1000 bytes packed
        // again to 980 misses by size but can still match by its files. When the sizes cannot be
        // read, holdsSize returns true and the hash is taken.
        if (info.isFile() && content.isEmpty() && !catalogue->holdsSize(info.size(), &error) && error.isEmpty()) {
            outcome.lines << CatalogueLine{path, QStringLiteral("not in the catalogue"), false, false};
            continue;
        }
        // A path that is no file also arrives here, and the missing hash is then reported as "no
        // such archive".
        const QString hash = Sha256OfFile(path, &error);
        if (hash.isEmpty()) {
            outcome.lines << failedLine(path, QFileInfo(path).isFile() ? QStringLiteral("cannot be read: ") + error
                                                                      : QStringLiteral("no such archive"));
            continue;
        }
        const auto earlier = catalogue->find(hash, content, &error);
        if (!error.isEmpty()) {
            outcome.lines << failedLine(path, error);
        } else if (earlier) {
            outcome.lines << CatalogueLine{path, AlreadyReleasedText(*earlier), true, false};
        } else {
            outcome.lines << CatalogueLine{path, QStringLiteral("not in the catalogue"), false, false};
        }
    }
    return outcome;
}

namespace {

// Tabs part the fields and line breaks the releases, so neither may occur inside a field:
// "a<tab>b" is written as "a b".
QString listField(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text.trimmed();
}

// Lines of nothing but blanks are passed over, and a description without any text gives an empty
// field.
QString firstLine(const QString& description) {
    for (const QString& line : description.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!line.trimmed().isEmpty()) return listField(line);
    return {};
}

// The leading # makes ImportCatalogue skip this line.
const QString kListHeader = QStringLiteral("# Quarrow catalogue: sha256, crc32, size, name, first description line");

}  // namespace

bool ExportCatalogue(const QString& catalogPath, const QString& listPath, QString* error, int* count) {
    const auto catalogue = Catalogue::open(catalogPath, Catalogue::Mode::ReadOnly, error);
    if (!catalogue) return false;
    auto entries = catalogue->all(error);
    if (!entries) return false;
    // Sorted by hash and not by date of adding, so catalogues with the same releases give lists in
    // the same order. Where a hash occurs twice, the name that sorts first is the one written.
    std::sort(entries->begin(), entries->end(), [](const CatalogueEntry& a, const CatalogueEntry& b) {
        return std::tie(a.sha256, a.name) < std::tie(b.sha256, b.name);
    });
    QByteArray out = kListHeader.toUtf8() + '\n';
    QSet<QString> written;
    for (const CatalogueEntry& e : std::as_const(*entries)) {
        if (written.contains(e.sha256)) continue;  // one line a release
        written.insert(e.sha256);
        // The dash marks an unknown CRC, which import turns back into an empty text.
        out += QStringList{e.sha256, e.crc32.isEmpty() ? QStringLiteral("-") : e.crc32, QString::number(e.size),
                           listField(e.name), firstLine(e.description)}
                   .join(QLatin1Char('\t'))
                   .toUtf8() +
               '\n';
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a list already there
    // survives a failed export.
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(listPath, file.errorString());
        return false;
    }
    // Counts the lines written, which are fewer than the rows when a hash is recorded twice.
    if (count) *count = int(written.size());
    return true;
}

bool ImportCatalogue(const QString& catalogPath, const QString& listPath, QString* error, int* added, int* known) {
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(listPath, file.errorString());
        return false;
    }
    QVector<CatalogueEntry> entries;
    // Counts blank and comment lines too, so the number in the message is the one an editor shows.
    int number = 0;
    // Lower case only, as the look-up compares hashes as text and would miss the same hash in
    // capitals.
    static const QRegularExpression sha(QStringLiteral("^[0-9a-f]{64}$"));
    static const QRegularExpression crc(QStringLiteral("^([0-9A-F]{8}|-)$"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool sizeOk = false;
        // value(2) gives an empty text on a line with too few fields, where [2] would be out of
        // range. The conversion then fails and the line is refused.
        const qint64 size = fields.value(2).toLongLong(&sizeOk);
        if (fields.size() != 5 || !sha.match(fields[0]).hasMatch() || !crc.match(fields[1]).hasMatch() || !sizeOk ||
            size < 0 || fields[3].isEmpty()) {
            if (error) *error = QStringLiteral("%1, line %2: not a line of a catalogue list").arg(listPath).arg(number);
            return false;
        }
        // The list has neither content identity nor date: a release from it is found by its file
        // hash only, and its date is that of the import.
        CatalogueEntry e;
        e.sha256 = fields[0];
        e.crc32 = fields[1] == QLatin1String("-") ? QString() : fields[1];
        e.size = size;
        e.name = fields[3];
        e.description = fields[4];
        e.added = QDateTime::currentDateTime();
        entries << e;
    }
    // Opened only now that the whole list is read, so a bad line neither creates nor changes a
    // catalogue.
    const auto catalogue = Catalogue::open(catalogPath, Catalogue::Mode::Create, error);
    if (!catalogue || !catalogue->begin(error)) return false;
    int newOnes = 0, old = 0;
    for (const CatalogueEntry& e : std::as_const(entries)) {
        QString failed;
        // The search also sees what this loop has added, so a release listed twice counts once as
        // new and once as known.
        const bool there = catalogue->findByHash(e.sha256, &failed).has_value();
        if (!failed.isEmpty() || (!there && !catalogue->add(e, &failed))) {
            if (error) *error = failed;
            return false;  // the transaction is never committed: nothing of the list is merged
        }
        there ? ++old : ++newOnes;
    }
    if (!catalogue->commit(error)) return false;
    // The counts are handed over only after the commit; after a failure the caller's values are as
    // they were.
    if (added) *added = newOnes;
    if (known) *known = old;
    return true;
}

}  // namespace quarrow
