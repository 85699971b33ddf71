/*
 * Loads and stores the pattern list in the user settings, passing it through one clean-up on
 * reading as well as on writing, so a value edited by hand is tidied too.
 */
#include "core/FormatSettings.h"

#include <QStringList>

#include "core/UserSettings.h"

namespace quarrow {

namespace {

const QString kGroup = QStringLiteral("formats");
const QString kKey = QStringLiteral("patterns");

// Turns " *.zip ; ;*.arj" into "*.zip;*.arj"; a text of blanks and separators becomes empty, which
// both callers take as no list.
QString Tidy(const QString& patterns) {
    QStringList kept;
    for (const QString& p : patterns.split(QLatin1Char(';'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) kept << t;
    }
    return kept.join(QLatin1Char(';'));
}

}  // namespace

QString ArchivePatterns(const AppState& state) {
    const auto ini = OpenUserSettings(state);
    const QString stored = Tidy(ini->value(kGroup + QLatin1Char('/') + kKey).toString());
    return stored.isEmpty() ? kDefaultArchivePatterns : stored;
}

void SaveArchivePatterns(const AppState& state, const QString& patterns) {
    const auto ini = OpenUserSettings(state);
    const QString tidy = Tidy(patterns);
    if (tidy.isEmpty())
        ini->remove(kGroup + QLatin1Char('/') + kKey);
    else
        ini->setValue(kGroup + QLatin1Char('/') + kKey, tidy);
}

}  // namespace quarrow
