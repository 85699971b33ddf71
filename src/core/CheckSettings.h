#pragma once

// The release checks' own settings in quarrow.ini, group "checks": the description limits,
// where the catalogue lives, and which optional file-table columns are shown.

#include <QString>
#include <QStringList>

#include "core/AppState.h"
#include "core/ReleaseChecks.h"
#include "core/ReleaseProfile.h"

#include <optional>

namespace quarrow {

struct CheckSettings {
    CheckLimits limits;
    QString catalogPath;  // empty: "catalogue.sqlite" beside the settings
    QStringList columns;  // of "DIZ", "NFO", "Set", "Dupe"
    QString profile;       // the release profile the checks apply; empty: none
    QString profilesFile;  // the user's own profiles; empty: "profiles.ini" beside the settings
};

// The optional columns, in their order in the file table.
const QStringList& ReleaseColumnNames();

CheckSettings LoadCheckSettings(const AppState& state);
void SaveCheckColumns(const AppState& state, const QStringList& columns);
// The catalogue's path as the user gave it; empty (or the default's own path) keeps the
// default beside the settings, which moves with them.
void SaveCatalogPath(const AppState& state, const QString& path);
// The release profile of that name (the settings' choice when name is empty): the user's own
// (from the profile file) or a built-in one. No name and no choice: nullopt, *error empty;
// an unknown name or a damaged profile file: nullopt and *error says why.
std::optional<ReleaseProfile> ChosenProfile(const AppState& state, const CheckSettings& settings, const QString& name,
                                            QString* error);
// The user's own profiles (those of the profile file), with what is wrong in it.
QVector<ReleaseProfile> UserProfiles(const AppState& state, const CheckSettings& settings, QStringList* errors);

// The release profile the checks apply; empty: none.
void SaveProfileChoice(const AppState& state, const QString& name);

// The catalogue file the settings name, or the default beside the settings.
QString CatalogPath(const AppState& state, const CheckSettings& settings);

}  // namespace quarrow
