#pragma once

#include <QDialog>
#include <optional>

#include "core/AppState.h"
#include "core/Ui.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace quarrow {

class DriveList;
class DirectoryTree;

// The extract dialog "Extract Directory?" (Form2). Built afresh at every opening: target
// empty, "Selected Files" chosen with "All Files" and "Files" disabled, "Never Overwrite"
// chosen, "Extract With Full Directorys" clear. Every change of the directory tree writes
// its path into "Extract Archive to:"; "EXTRACT" is available once that box holds a
// directory. It returns the raw choice; acting on it (file spec,
// target separator, creating the target) is the extract operation's.
class ExtractDialog : public QDialog {
    Q_OBJECT
public:
    // Modal; nullopt for "CANCLE" or the window frame. The tree starts at
    // state.settings.DefaultPath when it exists, else at state.HomeDir.
    static std::optional<ExtractChoice> choose(AppState& state, StatusUi& ui, QWidget* parent);

    ExtractDialog(AppState& state, StatusUi& ui, QWidget* parent = nullptr);

    // What the controls say now.
    ExtractChoice choice() const;
    // Set when the user pressed "EXTRACT".
    std::optional<ExtractChoice> result() const { return result_; }
    QString currentDir() const;
    void setCurrentDir(const QString& dir);

private:
    AppState& state_;
    StatusUi& ui_;
    DriveList* drives_ = nullptr;
    QComboBox* favorites_ = nullptr;
    DirectoryTree* dirs_ = nullptr;
    QLineEdit* target_ = nullptr;
    QRadioButton* selectedFiles_ = nullptr;
    QRadioButton* allFiles_ = nullptr;
    QRadioButton* namedFiles_ = nullptr;
    QLineEdit* namedFilesText_ = nullptr;
    QRadioButton* neverOverwrite_ = nullptr;
    QRadioButton* alwaysAsk_ = nullptr;
    QRadioButton* overwriteAll_ = nullptr;
    QCheckBox* fullDirs_ = nullptr;
    QCheckBox* folderPerArchive_ = nullptr;
    std::optional<ExtractChoice> result_;
};

}  // namespace quarrow
