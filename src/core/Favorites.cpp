#include "core/Favorites.h"

#include <QDir>
#include <QFileInfo>

#include "core/Config.h"
#include "core/FileHelpers.h"

namespace quarrow {

FavoriteOutcome GoToFavorite(const QString& chosen, const QString& currentDir, bool inPicker,
                             StatusUi& ui) {
    // Compared with one trailing separator on both sides, so that the root directory and
    // an entry typed without the separator are recognised too.
    if (!currentDir.isEmpty() && WithSeparator(chosen) == WithSeparator(currentDir))
        return FavoriteOutcome::Nothing;
    if (FileExists(chosen, &ui)) return FavoriteOutcome::MoveTo;
    // Created on request: the list stays where it is; choosing the entry again goes there.
    if (EnsureDir(chosen, ui)) return FavoriteOutcome::Created;

    if (!AskYesNo(ui, QStringLiteral("Do you wish to remove the ShortCut?"),
                  QStringLiteral("Remove Shortcut?")))
        return FavoriteOutcome::Nothing;
    if (inPicker && chosen.size() <= 1) return FavoriteOutcome::Nothing;
    return FavoriteOutcome::RemoveEntry;
}

void AddFavorite(AppState& state, StatusUi& ui, const QString& path) {
    state.Favorites << WithSeparator(path);
    ui.configChanged();
    SaveConfig(state, ui);
}

void ClearFavorites(AppState& state, StatusUi& ui) {
    state.Favorites.clear();
    ui.configChanged();
    SaveConfig(state, ui);
    ui.SetStatus(QStringLiteral("Favorites Cleared!") + UnsavedConfigNote(state));
}

QString PickerStartDir(const AppState& state) {
    if (!state.settings.DefaultPath.isEmpty()) {
        const QString found = FindExisting(state.settings.DefaultPath);
        if (!found.isEmpty() && QFileInfo(found).isDir()) return WithSeparator(found);
    }
    return WithSeparator(state.HomeDir.isEmpty() ? QDir::homePath() : state.HomeDir);
}

void PickDirectory(AppState& state, Ui& ui, const QString& title, const QString& confirmCaption) {
    // Every opening refills the favourites boxes from the file.
    ReadPaths(state, ui);
    ui.configChanged();
    const std::optional<QString> chosen =
        ui.chooseDirectory(title, confirmCaption, PickerStartDir(state));
    // Closing through the window frame counts as "CANCLE": the caller must not go on with
    // a directory picked earlier.
    if (!chosen) {
        state.AbortFlag = true;
        return;
    }
    state.PickedDir = WithSeparator(*chosen);
    state.settings.DefaultPath = state.PickedDir;
    SaveConfig(state, ui);
}

}  // namespace quarrow
