#pragma once

#include <QString>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow {

// What a window does after an entry of its favourites box was chosen.
enum class FavoriteOutcome {
    Nothing,      // the entry names the current directory, or the user kept it
    MoveTo,       // move the directory list (and drive list) to the entry
    Created,      // the directory was created; the list stays where it was
    RemoveEntry,  // drop the entry from this box only
};

FavoriteOutcome GoToFavorite(const QString& chosen, const QString& currentDir, bool inPicker,
                             StatusUi& ui);
void AddFavorite(AppState& state, StatusUi& ui, const QString& path);
void ClearFavorites(AppState& state, StatusUi& ui);

// The directory picker: sets AbortFlag when cancelled; when confirmed sets PickedDir
// and DefaultPath to the directory with a trailing separator and saves the configuration.
// Callers clear AbortFlag first.
void PickDirectory(AppState& state, Ui& ui, const QString& title, const QString& confirmCaption);
// Where the picker opens: DefaultPath when it exists, else the home directory.
QString PickerStartDir(const AppState& state);

}  // namespace quarrow
