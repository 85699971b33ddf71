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

CatalogueOutcome AddToCatalogue(ZipEngine& engine, const QString& catalogPath, const QStringList& archives) {
    CatalogueOutcome outcome;
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(catalogPath, Catalogue::Mode::Create, &outcome.error);
    if (!catalogue) return outcome;
    FactsOptions read;
    read.test = false;
    for (const QString& given : archives) {
        const QString path = QFileInfo(given).absoluteFilePath();
        if (!QFileInfo(path).isFile()) {
            outcome.lines << failedLine(path, QStringLiteral("no such archive"));
            continue;
        }
        QString error;
        const QString hash = Sha256OfFile(path, &error);
        if (hash.isEmpty()) {
            outcome.lines << failedLine(path, QStringLiteral("cannot be read: ") + error);
            continue;
        }
        if (const auto earlier = catalogue->findByHash(hash, &error)) {
            CatalogueLine line{path, AlreadyReleasedText(*earlier), true, false};
            outcome.lines << line;
            continue;
        }
        if (!error.isEmpty()) {
            outcome.lines << failedLine(path, error);
            continue;
        }
        const ReleaseFacts facts = ReadReleaseFacts(engine, path, read);
        CatalogueEntry entry;
        entry.name = QFileInfo(path).fileName();
        entry.size = QFileInfo(path).size();
        entry.sha256 = hash;
        entry.description = facts.description.isEmpty() ? QString() : PlainTextOf(facts.description);
        entry.added = QDateTime::currentDateTime();
        if (!catalogue->add(entry, &error)) {
            outcome.lines << failedLine(path, error);
            continue;
        }
        outcome.lines << CatalogueLine{path, QStringLiteral("added to the catalogue"), false, false};
    }
    return outcome;
}

CatalogueOutcome FindInCatalogue(const QString& catalogPath, const QStringList& archives) {
    CatalogueOutcome outcome;
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(catalogPath, Catalogue::Mode::ReadOnly, &outcome.error);
    if (!catalogue) return outcome;
    for (const QString& given : archives) {
        const QString path = QFileInfo(given).absoluteFilePath();
        QString error;
        const QFileInfo info(path);
        if (info.isFile() && !catalogue->holdsSize(info.size(), &error) && error.isEmpty()) {
            outcome.lines << CatalogueLine{path, QStringLiteral("not in the catalogue"), false, false};
            continue;
        }
        const QString hash = Sha256OfFile(path, &error);
        if (hash.isEmpty()) {
            outcome.lines << failedLine(path, QFileInfo(path).isFile() ? QStringLiteral("cannot be read: ") + error
                                                                      : QStringLiteral("no such archive"));
            continue;
        }
        const auto earlier = catalogue->findByHash(hash, &error);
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
