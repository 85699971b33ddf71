#pragma once

// The release checks' own settings in quarrow.ini, group "checks": the description limits,
// where the catalogue lives, and which optional file-table columns are shown.

#include <QString>
#include <QStringList>

#include "core/AppState.h"
#include "core/ReleaseChecks.h"

namespace quarrow {

struct CheckSettings {
    CheckLimits limits;
    QString catalogPath;  // empty: "catalogue.sqlite" beside the settings
    QStringList columns;  // of "DIZ", "NFO", "Set", "Dupe"
};

// The optional columns, in their order in the file table.
const QStringList& ReleaseColumnNames();

CheckSettings LoadCheckSettings(const AppState& state);
void SaveCheckColumns(const AppState& state, const QStringList& columns);
// The catalogue's path as the user gave it; empty (or the default's own path) keeps the
// default beside the settings, which moves with them.
void SaveCatalogPath(const AppState& state, const QString& path);
// The catalogue file the settings name, or the default beside the settings.
QString CatalogPath(const AppState& state, const CheckSettings& settings);

}  // namespace quarrow
