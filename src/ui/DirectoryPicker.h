#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/AppState.h"
#include "core/Ui.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QMenu;

namespace quarrow {

class DriveList;
class DirectoryTree;

// The modal directory picker (FrmDir): drive list, favourites box "Select Favorite!",
// directory list, confirm button and "CANCLE", with a "Favorites" menu (also popped up by a
// right-button press on the directory list). It only shows and answers: reading the
// favourites before it opens, PickedDir, DefaultPath and saving are the caller's
// (PickDirectory).
//
// Favorites > Edit opens the setup window on its "Favorites" tab: through
// editFavoritesHook when the main window set one, otherwise by itself when `ui` is the
// whole window interface. When a setup window is already open beneath the picker (the
// Work Path search), no second one opens: that window turns to its "Favorites" tab.
class DirectoryPicker : public QDialog {
    Q_OBJECT
public:
    // Modal. The directory shown when the user confirmed (without trailing separator
    // unless it is a root), nullopt for "CANCLE" or the window frame. An empty
    // confirmCaption shows "OK"; a startDir that does not exist opens at state.HomeDir.
    static std::optional<QString> choose(AppState& state, StatusUi& ui, const QString& title,
                                         const QString& confirmCaption, const QString& startDir,
                                         QWidget* parent);

    // Replaces what Favorites > Edit does; receives the picker as the parent to use.
    static inline std::function<void(QWidget* parent)> editFavoritesHook;

    DirectoryPicker(AppState& state, StatusUi& ui, const QString& title,
                    const QString& confirmCaption, const QString& startDir,
                    QWidget* parent = nullptr);

    // The directory the list shows.
    QString currentDir() const;
    void setCurrentDir(const QString& dir);
    // Set when the user confirmed.
    std::optional<QString> result() const { return result_; }
    QMenu* favoritesMenu() const { return favMenu_; }
    // The path field's text, typed or pasted: the list goes there when it names a directory.
    bool goToTypedPath();
    // "New Folder": makes the folder in the directory shown and goes into it; false (the
    // status says why) for a name that is no single folder name or could not be made.
    bool makeFolder(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFavorites();
    void editFavorites();

    AppState& state_;
    StatusUi& ui_;
    DriveList* drives_ = nullptr;
    QComboBox* favorites_ = nullptr;
    DirectoryTree* dirs_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QMenu* favMenu_ = nullptr;
    std::optional<QString> result_;
};

}  // namespace quarrow
