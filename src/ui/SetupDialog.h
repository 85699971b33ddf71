#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

#include "core/AppState.h"
#include "core/Ui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

namespace quarrow {

// The setup window (FrmSetup), the one editor of the settings and the three name lists.
// List edits change the shared lists at once; fields, toggles and the compression option
// reach the settings only through "APPLY", which saves, closes and reloads the
// configuration. Closing through the window frame drops the field edits; list edits made
// since opening are kept and saved.
class SetupDialog : public QDialog {
    Q_OBJECT
public:
    enum Tab { NfoFiles = 0, CleanFiles = 1, FavoritesTab = 2, MiscSettings = 3 };

    // Modal, opened on the given tab (0 "Nfo Files" .. 3 "Misc Settings").
    static void open(AppState& state, Ui& ui, int tab, QWidget* parent);
    // The setup window that is open now, or null.
    static SetupDialog* current();

    SetupDialog(AppState& state, Ui& ui, int tab, QWidget* parent = nullptr);

    void setTab(int tab);
    // Refill the three list controls from the shared lists (after a nested dialog changed
    // them).
    void showLists();

private:
    void buildListTab(int tab);
    // The junk list and the keep list, on the Clean Files page below the shitlist.
    enum Side { SideJunk = 0, SideKeep = 1 };
    QVBoxLayout* buildSideList(QWidget* page, int side);
    QStringList& sideList(int side);
    void addToSideList(int side);
    void showFields();
    void showProfileNote();
    void enterEntry(int tab);
    void leaveEntry(int tab);
    void addToList(int tab);
    void removeSelected(int tab);
    void searchWorkPath();
    void searchCommentFile();
    void searchNfoFile();
    void searchCatalogue();
    void apply();
    void closedByFrame();
    QStringList& listOf(int tab);

    AppState& state_;
    Ui& ui_;
    QStringList nfoAtOpen_, shitAtOpen_, favAtOpen_, junkAtOpen_, keepAtOpen_;
    bool applied_ = false;

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* nfoView_ = nullptr;
    QTreeWidget* cleanView_ = nullptr;
    QListWidget* favView_ = nullptr;
    QListWidget* sideView_[2] = {};
    QLineEdit* sideEntry_[2] = {};
    QPushButton* addButton_[2] = {};
    QPushButton* removeButton_[2] = {};
    QPushButton* doneButton_[2] = {};
    QLineEdit* entry_[2] = {};
    QWidget* filler_[2] = {};
    QLineEdit* workPath_ = nullptr;
    QLineEdit* commentFile_ = nullptr;
    QLineEdit* nfoFile_ = nullptr;
    QLineEdit* defaultPath_ = nullptr;
    QLineEdit* archivePatterns_ = nullptr;
    QComboBox* profile_ = nullptr;  // "checks/profile": the release profile; the first item: none
    QLabel* profileNote_ = nullptr;  // what the chosen profile checks, or why it cannot
    QHash<QString, QString> profileRules_;  // by profile name: its rules' names
    QStringList profileErrors_;             // what is wrong in profiles.ini
    QLineEdit* catalogue_ = nullptr;  // "checks/catalog"; empty: the default beside the settings
    QCheckBox* safeZip_ = nullptr;
    QCheckBox* includeDirs_ = nullptr;
    QCheckBox* recurse_ = nullptr;
    QCheckBox* randomNfo_ = nullptr;
    QCheckBox* extDesc_ = nullptr;
    QRadioButton* level_[4] = {};  // 9, 2, 1, 0
    QSpinBox* jobs_ = nullptr;     // "batch/jobs": 0 one per core
};

}  // namespace quarrow
