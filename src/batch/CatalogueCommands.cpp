#include "batch/CatalogueCommands.h"

#include <QDateTime>
#include <QFileInfo>

#include "batch/Catalogue.h"
#include "batch/ReleaseFactsReader.h"
#include "core/ReleaseText.h"

namespace quarrow {

namespace {

CatalogueLine failedLine(const QString& path, const QString& why) {
    CatalogueLine line;
    line.path = path;
    line.text = why;
    line.failed = true;
    return line;
}

}  // namespace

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
    read.sha256 = Sha256OfFile(read.path, &error, goOn);
    if (read.sha256.isEmpty()) {
        if (error.isEmpty())
            read.stopped = true;
        else
            read.failure = QStringLiteral("cannot be read: ") + error;
        return read;
    }
    FactsOptions options;
    options.test = false;
    const ReleaseFacts facts = ReadReleaseFacts(engine, read.path, options);
    if (!facts.description.isEmpty()) read.description = PlainTextOf(facts.description);
    read.content = ContentIdentity(facts);
    return read;
}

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
    entry.added = QDateTime::currentDateTime();
    if (!catalogue.add(entry, &error)) return failedLine(candidate.path, error);
    return CatalogueLine{candidate.path, QStringLiteral("added to the catalogue"), false, false};
}

CatalogueOutcome AddToCatalogue(ZipEngine& engine, const QString& catalogPath, const QStringList& archives) {
    CatalogueOutcome outcome;
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(catalogPath, Catalogue::Mode::Create, &outcome.error);
    if (!catalogue) return outcome;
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
        if (engine && info.isFile()) {
            FactsOptions options;
            options.test = false;
            options.description = false;
            content = ContentIdentity(ReadReleaseFacts(*engine, path, options));
        }
        if (info.isFile() && content.isEmpty() && !catalogue->holdsSize(info.size(), &error) && error.isEmpty()) {
            outcome.lines << CatalogueLine{path, QStringLiteral("not in the catalogue"), false, false};
            continue;
        }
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

}  // namespace quarrow
