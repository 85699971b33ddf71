/*
 * Reads and writes the "checks" group of the user settings and works out from it where the
 * catalogue lives and which release profile applies. LoadCheckSettings takes a snapshot that
 * CatalogPath, UserProfiles and ChosenProfile are then given, so a saved change shows there after
 * another load. The three save functions open the settings anew and touch one key, leaving the
 * rest of the group as it was. Relative file names are resolved against state.ConfigDir.
 */
#include "core/CheckSettings.h"

#include <QDir>
#include <QFile>

#include "core/UserSettings.h"

namespace quarrow {

namespace {

// A limit below one column or line would flag every description; such a value is ignored.
int positive(const QVariant& value, int fallback) {
    // A missing key gives an invalid QVariant, for which toInt leaves ok false; so a missing key,
    // "abc", "0" and "-5" all end at the fallback, while "80" gives 80.
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

}  // namespace

const QStringList& ReleaseColumnNames() {
    static const QStringList names = {QStringLiteral("DIZ"), QStringLiteral("NFO"),
                                      QStringLiteral("Set"), QStringLiteral("Dupe")};
    return names;
}

CheckSettings LoadCheckSettings(const AppState& state) {
    CheckSettings out;
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("checks"));
    // Each limit is its own fallback: out still holds the defaults of CheckLimits here.
    out.limits.diz.columns = positive(ini->value(QStringLiteral("dizColumns")), out.limits.diz.columns);
    out.limits.diz.lines = positive(ini->value(QStringLiteral("dizLines")), out.limits.diz.lines);
    out.limits.ans.columns = positive(ini->value(QStringLiteral("ansColumns")), out.limits.ans.columns);
    out.limits.ans.lines = positive(ini->value(QStringLiteral("ansLines")), out.limits.ans.lines);
    out.catalogPath = ini->value(QStringLiteral("catalog")).toString();
    out.profile = ini->value(QStringLiteral("profile")).toString().trimmed();
    out.profilesFile = ini->value(QStringLiteral("profiles")).toString().trimmed();
    // Unknown names and repeats are dropped and the stored order is kept: "NFO", "X", "NFO", "DIZ"
    // gives "NFO", "DIZ". The match is case-sensitive. The empty text SaveCheckColumns stores for
    // no columns is no known name either, so it loads as an empty list.
    for (const QString& column : ini->value(QStringLiteral("columns")).toStringList())
        if (ReleaseColumnNames().contains(column) && !out.columns.contains(column)) out.columns << column;
    ini->endGroup();
    return out;
}

void SaveCheckColumns(const AppState& state, const QStringList& columns) {
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("checks"));
    // An empty list is stored as such, so that switching every column off is remembered.
    ini->setValue(QStringLiteral("columns"), columns.isEmpty() ? QVariant(QString()) : QVariant(columns));
    ini->endGroup();
}

void SaveProfileChoice(const AppState& state, const QString& name) {
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("checks"));
    // A blank name removes the key, which LoadCheckSettings then reads as no profile.
    if (name.trimmed().isEmpty())
        ini->remove(QStringLiteral("profile"));
    else
        ini->setValue(QStringLiteral("profile"), name.trimmed());
    ini->endGroup();
}

void SaveCatalogPath(const AppState& state, const QString& path) {
    const QString given = path.trimmed();
    // Both sides are made absolute and cleaned before comparing, so "./catalogue.sqlite" counts as
    // the default too. The empty CheckSettings makes CatalogPath give the default path, whatever
    // is stored now.
    const bool isDefault = given.isEmpty() || QDir::cleanPath(QDir(state.ConfigDir).absoluteFilePath(given)) ==
                                                  QDir::cleanPath(CatalogPath(state, CheckSettings{}));
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("checks"));
    if (isDefault)
        ini->remove(QStringLiteral("catalog"));
    else
        ini->setValue(QStringLiteral("catalog"), given);
    ini->endGroup();
}

QString CatalogPath(const AppState& state, const CheckSettings& settings) {
    // A server's name is no path.
    if (settings.catalogPath.startsWith(QLatin1String("postgresql://")) ||
        settings.catalogPath.startsWith(QLatin1String("postgres://")))
        return settings.catalogPath;
    // The server addresses had to return before this: cleanPath would fold their "//" into one
    // slash. An absolute path passes absoluteFilePath unchanged.
    if (!settings.catalogPath.isEmpty()) return QDir::cleanPath(QDir(state.ConfigDir).absoluteFilePath(settings.catalogPath));
    return state.ConfigDir + QStringLiteral("/catalogue.sqlite");
}

QVector<ReleaseProfile> UserProfiles(const AppState& state, const CheckSettings& settings, QStringList* errors) {
    const QString path = QDir(state.ConfigDir).absoluteFilePath(
        settings.profilesFile.isEmpty() ? QStringLiteral("profiles.ini") : settings.profilesFile);
    QFile file(path);
    // Having no profile file is normal and adds no error; one that exists but cannot be opened
    // does.
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (errors) *errors << QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    QStringList wrong;
    // Profiles that ParseProfiles returns are passed on even when it also reports mistakes; the
    // caller decides whether errors matter. Messages are appended to errors, which is not cleared
    // first.
    QVector<ReleaseProfile> profiles = ParseProfiles(QString::fromUtf8(file.readAll()), &wrong);
    if (errors)
        for (const QString& w : std::as_const(wrong)) *errors << path + QStringLiteral(", ") + w;
    return profiles;
}

std::optional<ReleaseProfile> ChosenProfile(const AppState& state, const CheckSettings& settings, const QString& name,
                                            QString* error) {
    const QString wanted = name.isEmpty() ? settings.profile : name;
    // Nothing is written to error here, so a caller passes an empty string to tell "no profile
    // wanted" from a failure.
    if (wanted.isEmpty()) return std::nullopt;
    QStringList errors;
    const QVector<ReleaseProfile> own = UserProfiles(state, settings, &errors);
    // One mistake in the profile file refuses every choice, even of a built-in profile, so checks
    // do not run on a half-read set.
    if (!errors.isEmpty()) {
        if (error) *error = QStringLiteral("The release profiles cannot be read: ") + errors.join(QStringLiteral("; "));
        return std::nullopt;
    }
    // The profile is copied out, since found may point into own, which ends with this function.
    if (const ReleaseProfile* found = FindProfile(own, wanted)) return *found;
    QStringList names;
    for (const ReleaseProfile& p : own) names << p.name;
    for (const ReleaseProfile& p : BuiltInProfiles()) names << p.name;
    if (error)
        *error = QStringLiteral("There is no release profile \"%1\"; there are: %2.").arg(wanted, names.join(QStringLiteral(", ")));
    return std::nullopt;
}

}  // namespace quarrow
