#pragma once

// Settings beyond the four configuration files, whose format stays as it is: batch workers,
// archive patterns and the like, in "quarrow.ini" beside them. Each area keeps its keys under
// a group of its own ("batch", "formats", "checks", "texts"). The window's layout has a file
// of its own, "layout.ini" (ui/RememberedLayout.h), so that deleting it resets only that.

#include <QSettings>
#include <QString>
#include <memory>

#include "core/AppState.h"

namespace quarrow {

inline QString UserSettingsPath(const AppState& state) {
    return state.ConfigDir + QStringLiteral("/quarrow.ini");
}

// A settings object on that file; written back when it is destroyed (or on sync()).
inline std::unique_ptr<QSettings> OpenUserSettings(const AppState& state) {
    return std::make_unique<QSettings>(UserSettingsPath(state), QSettings::IniFormat);
}

}  // namespace quarrow
