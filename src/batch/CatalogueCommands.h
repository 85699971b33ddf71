#pragma once

// "Add to catalogue" and the look-up of archives in the catalogue of past releases, for a
// selection: one line per archive, so the window and the console show the same thing.

#include <QString>
#include <QStringList>
#include <QVector>

#include "zip/ZipEngine.h"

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

// Records each archive (name, size, SHA-256, description as text, now); an archive whose
// content is there already is not recorded twice. Creates the catalogue when there is none.
CatalogueOutcome AddToCatalogue(ZipEngine& engine, const QString& catalogPath, const QStringList& archives);
// Looks each archive up by its content, whatever it is called now.
CatalogueOutcome FindInCatalogue(const QString& catalogPath, const QStringList& archives);

}  // namespace quarrow
