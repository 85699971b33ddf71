/*
 * Keeps the display settings of release texts in the user's settings file; without a configuration
 * directory, loading gives the defaults and saving does nothing.
 */
#include "core/TextSettings.h"

#include "core/TextPicture.h"
#include "core/UserSettings.h"

namespace quarrow {

TextSettings LoadTextSettings(const AppState& state) {
    TextSettings out;
    if (state.ConfigDir.isEmpty()) return out;
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("texts"));
    // Each default passed is the struct's own initial value, so a missing dosAspect key stays
    // true.
    out.blink = ini->value(QStringLiteral("blink"), out.blink).toBool();
    out.dosAspect = ini->value(QStringLiteral("dosAspect"), out.dosAspect).toBool();
    out.transparent = ini->value(QStringLiteral("transparent"), out.transparent).toBool();
    bool ok = false;
    const int scale = ini->value(QStringLiteral("scale"), out.scale).toInt(&ok);
    // Text that is no number gives 1; numbers are clamped, so 0 becomes 1 and 20 becomes 8.
    out.scale = ok ? qBound(1, scale, kMaxPictureScale) : 1;
    ini->endGroup();
    return out;
}

void SaveTextSettings(const AppState& state, const TextSettings& settings) {
    if (state.ConfigDir.isEmpty()) return;
    const auto ini = OpenUserSettings(state);
    ini->beginGroup(QStringLiteral("texts"));
    ini->setValue(QStringLiteral("blink"), settings.blink);
    ini->setValue(QStringLiteral("dosAspect"), settings.dosAspect);
    ini->setValue(QStringLiteral("transparent"), settings.transparent);
    // Stored as given, since the range is applied on loading.
    ini->setValue(QStringLiteral("scale"), settings.scale);
    ini->endGroup();
}

}  // namespace quarrow
