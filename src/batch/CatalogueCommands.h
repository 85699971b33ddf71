#pragma once

// "Add to catalogue" and the look-up of archives in the catalogue of past releases, for a
// selection: one line per archive, so the window and the console show the same thing.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "archive/ZipEngine.h"

namespace quarrow {

struct CatalogueLine {
    QString path;
    QString text;     // "added to the catalogue", "already released as NAME on DATE", ...
    bool found = false;  // the archive's content was in the catalogue already
    bool failed = false; // the archive could not be read or stored
};

struct CatalogueOutcome {
    QVector<CatalogueLine> lines;
    QString error;  // the catalogue itself could not be used; no line then
};

class Catalogue;

// What the catalogue records of one archive: read on any thread (a batch's worker), recorded
// later on the catalogue's own thread.
struct CatalogueCandidate {
    QString path;  // absolute
    qint64 size = 0;
    QString sha256;
    QString description;  // as text
    QString crc32;        // the file's, eight upper-case hex digits
    QString content;      // ContentIdentity of its entries; empty when they cannot be listed
    QString failure;      // why nothing can be recorded ("no such archive", ...); empty when read
    bool stopped = false; // goOn said no: not read to its end
};

// The archive's size, SHA-256 and description. goOn(done, total) between blocks of the hash.
CatalogueCandidate ReadForCatalogue(ZipEngine& engine, const QString& archive,
                                    const std::function<bool(qint64 done, qint64 total)>& goOn = {});
// Records it (dated now) unless its content is there already. Candidates recorded one after
// another in the same order give the same catalogue, wherever they were read.
CatalogueLine RecordInCatalogue(Catalogue& catalogue, const CatalogueCandidate& candidate);

// Records each archive (name, size, SHA-256, description as text, now); an archive whose
// content is there already is not recorded twice. Creates the catalogue when there is none.
CatalogueOutcome AddToCatalogue(ZipEngine& engine, const QString& catalogPath, const QStringList& archives);
// The catalogue as a plain list that diff and merge tools read: a comment line, then one line
// a release, sorted by SHA-256: SHA-256, CRC-32, size, name and the description's first line,
// separated by tabs (tabs and line breaks inside a name or a line become blanks).
bool ExportCatalogue(const QString& catalogPath, const QString& listPath, QString* error, int* count = nullptr);
// Merges such a list: a release whose SHA-256 is not there yet is added (dated now, its first
// description line as its description); the others are left as they are.
bool ImportCatalogue(const QString& catalogPath, const QString& listPath, QString* error, int* added = nullptr,
                     int* known = nullptr);

// Looks each archive up by its content, whatever it is called now.
// With an engine, an archive whose bytes are new is also looked up by its files.
CatalogueOutcome FindInCatalogue(const QString& catalogPath, const QStringList& archives,
                                 ZipEngine* engine = nullptr);

}  // namespace quarrow
