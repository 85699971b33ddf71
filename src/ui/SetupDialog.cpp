/*
 * Builds the setup window and moves settings between its controls and the shared AppState. Fields
 * and lists follow different rules: showFields() copies the fields in and apply() copies them
 * back, while the lists are edited in the shared state directly. The constructor therefore keeps
 * copies of the lists, and closedByFrame() compares against them to see what must be written when
 * the window closes without APPLY. The search methods put a picked path into its field, where it
 * waits for APPLY like typed text.
 */
#include "ui/SetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "batch/BatchRunner.h"
#include "batch/FileDialogs.h"
#include "core/CheckSettings.h"
#include "core/Config.h"
#include "core/Favorites.h"
#include "core/FormatSettings.h"
#include "ui/DialogParent.h"
#include "ui/SetupWidgets.h"

namespace quarrow {

using namespace setupui;

namespace {

// The setup windows open now, the newest last.
QVector<SetupDialog*> g_open;

// The CompressLevel stored for each radio button, in the order of level_, its captions and its
// tips; all four must stay in step. These are not deflate levels throughout: normal compression is
// stored as 2, while its tip names level 6.
constexpr qint16 kLevels[4] = {9, 2, 1, 0};

}  // namespace

// Creates every control first, then fills them with showFields() and showLists(), which use the
// pointers set here without checking them.
SetupDialog::SetupDialog(AppState& state, Ui& ui, int tab, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    g_open << this;
    // destroyed is emitted from QObject's destructor, when the SetupDialog part is already gone.
    // The lambda may therefore compare the pointer but must not call through it.
    connect(this, &QObject::destroyed, [this] { g_open.removeAll(this); });

    // The lists as they were on opening. They are compared by content, so a list that was changed
    // and then put back counts as unchanged.
    nfoAtOpen_ = state_.NfoList;
    shitAtOpen_ = state_.Shitlist;
    favAtOpen_ = state_.Favorites;
    junkAtOpen_ = state_.JunkList;
    keepAtOpen_ = state_.KeepList;

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // The order in which pages are added decides their index, and setTab() selects by that index.
    // A page inserted between the others would shift the numbers callers pass.
    buildListTab(NfoFiles);
    buildListTab(CleanFiles);

    // Favorites.
    auto* favPage = new QWidget(tabs_);
    favView_ = new QListWidget(favPage);
    favView_->setObjectName(QStringLiteral("List3"));
    // Several directories can be highlighted and taken off with one click.
    favView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    favView_->setToolTip(QStringLiteral("Favourite directories, offered in the quick-directory "
                                        "box, the extract dialog and the directory picker"));
    QPushButton* favRemove = Button(QStringLiteral("Command14"), QStringLiteral("Remove"), favPage);
    favRemove->setToolTip(QStringLiteral("Take the highlighted directories off the favourites"));
    connect(favRemove, &QPushButton::clicked, this, [this] { removeSelected(FavoritesTab); });
    auto* favButtons = new QHBoxLayout;
    favButtons->addStretch();
    favButtons->addWidget(favRemove);
    auto* favLayout = new QVBoxLayout(favPage);
    favLayout->addWidget(favView_, 1);
    favLayout->addLayout(favButtons);
    tabs_->addTab(favPage, QStringLiteral("Favorites"));

    // Misc Settings.
    auto* misc = new QWidget(tabs_);
    auto* paths = new QGridLayout;
    workPath_ = Field(QStringLiteral("TxtTempPath"), misc);
    commentFile_ = Field(QStringLiteral("TxtNfoFile"), misc);
    nfoFile_ = Field(QStringLiteral("TxtNfoPath"), misc);
    defaultPath_ = Field(QStringLiteral("TxtSavePath"), misc);
    archivePatterns_ = Field(QStringLiteral("TxtArchivePatterns"), misc);
    workPath_->setToolTip(
        QStringLiteral("Folder for temporary files: the previewed archive's description and NFO, "
                       "the numbered NFO copies of Process Archive Files and the entries opened "
                       "from the View Zip page. Made when missing; the preview removes only its "
                       "*.nfo files and file_id.diz from it."));
    commentFile_->setToolTip(
        QStringLiteral("Text file whose lines become the zip comment of the archives that Process "
                       "Archive Files and Change Archive Comments work on"));
    nfoFile_->setToolTip(
        QStringLiteral("Your own NFO file, added to every archive Process Archive Files processes"));
    defaultPath_->setToolTip(QStringLiteral("The folder the directory picker opens in; the picker "
                                            "keeps the folder last chosen in it here"));
    archivePatterns_->setToolTip(
        QStringLiteral("The files the file table lists, separated by ';'. Each is read by its "
                       "contents, whatever its name; only ZIP archives can be changed."));
    catalogue_ = Field(QStringLiteral("TxtCatalogue"), misc);
    catalogue_->setToolTip(
        QStringLiteral("The catalogue of past releases that Check Releases looks archives up in "
                       "and Add to Catalogue adds to; empty: the one beside the settings."));
    QPushButton* searchCat = Button(QStringLiteral("CmdSearchCatalogue"), QStringLiteral("SEARCH"), misc);
    searchCat->setToolTip(QStringLiteral("Pick the catalogue file, an existing one or a new name"));
    connect(searchCat, &QPushButton::clicked, this, [this] { searchCatalogue(); });
    QPushButton* searchWork = Button(QStringLiteral("CmdSearch"), QStringLiteral("SEARCH"), misc);
    QPushButton* searchComment = Button(QStringLiteral("Command4"), QStringLiteral("SEARCH"), misc);
    QPushButton* searchNfo = Button(QStringLiteral("Command1"), QStringLiteral("SEARCH"), misc);
    searchWork->setToolTip(QStringLiteral("Pick the work folder (it becomes the Default Path too)"));
    searchComment->setToolTip(QStringLiteral("Pick the zip comment file"));
    searchNfo->setToolTip(QStringLiteral("Pick your NFO file"));
    connect(searchWork, &QPushButton::clicked, this, [this] { searchWorkPath(); });
    connect(searchComment, &QPushButton::clicked, this, [this] { searchCommentFile(); });
    connect(searchNfo, &QPushButton::clicked, this, [this] { searchNfoFile(); });
    // One line of the grid per entry. A null search button leaves the third column of that line
    // empty.
    const struct {
        const char* caption;
        QLineEdit* field;
        QPushButton* search;
    } rows[] = {{"Work Path:", workPath_, searchWork},
                {"Zip-Comment:", commentFile_, searchComment},
                {"Your NFO File:", nfoFile_, searchNfo},
                {"Default Path:", defaultPath_, nullptr},
                {"Archives:", archivePatterns_, nullptr},
                {"Catalogue:", catalogue_, searchCat}};
    // What a release folder and its archives must hold, for Check Releases: with the other
    // settings of the checks, and a note of what the chosen profile asks.
    profile_ = new QComboBox(misc);
    profile_->setObjectName(QStringLiteral("CboProfile"));
    // The names arrive later, in showFields(), so the width has to follow the contents.
    profile_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    profile_->setToolTip(QStringLiteral("The rules Check Releases applies to each release folder and "
                                        "archive (the built-in ones and yours from profiles.ini); "
                                        "quarrow-cli check --profile overrides it for one run."));
    profileNote_ = new QLabel(misc);
    profileNote_->setObjectName(QStringLiteral("LbProfileNote"));
    profileNote_->setForegroundRole(QPalette::PlaceholderText);
    // Lets the user copy an error message or a rule list out of the note.
    profileNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long list of rules is cut, not the window widened.
    profileNote_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    profileNote_->setWordWrap(true);
    // Runs for the user's choices; showFields() blocks this signal while it fills the box and
    // calls showProfileNote() itself.
    connect(profile_, &QComboBox::currentIndexChanged, this, [this] { showProfileNote(); });
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.caption), misc);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(r.field);
        paths->addWidget(label, row, 0);
        paths->addWidget(r.field, row, 1);
        if (r.search) paths->addWidget(r.search, row, 2);
        ++row;
    }
    auto* profileLabel = new QLabel(QStringLiteral("Release profile:"), misc);
    profileLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    profileLabel->setBuddy(profile_);
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profile_);
    profileRow->addWidget(profileNote_, 1);
    paths->addWidget(profileLabel, row, 0);
    // Spans the field and button columns, as this line has no search button and the note needs the
    // room.
    paths->addLayout(profileRow, row, 1, 1, 2);
    // Extra width goes to the fields; labels and buttons keep theirs.
    paths->setColumnStretch(1, 1);

    auto* toggles = new QGroupBox(QStringLiteral("Toggles"), misc);
    toggles->setObjectName(QStringLiteral("Frame1"));
    safeZip_ = Toggle(QStringLiteral("ChkSafeZip"), QStringLiteral("Use SafeZip Mode"), toggles);
    includeDirs_ = Toggle(QStringLiteral("ChkIncludDir"),
                          QStringLiteral("Include Sub Directorys in Zip Files"), toggles);
    recurse_ = Toggle(QStringLiteral("ChkRecurse"), QStringLiteral("Recurse Directorys"), toggles);
    randomNfo_ =
        Toggle(QStringLiteral("ChkRandom"), QStringLiteral("Make Random # Nfo files"), toggles);
    extDesc_ = Toggle(QStringLiteral("ChkExtDesc"),
                      QStringLiteral("Add Extend Desc. To Text Listings"), toggles);
    safeZip_->setToolTip(
        QStringLiteral("Process Archive Files and Add Files to Archives always write a changed "
                       "archive to a new file that replaces the old one only once it is whole. "
                       "With SafeZip Mode the new file and its folder are also forced to the disk "
                       "before that, so that a crash or a power cut cannot leave a damaged "
                       "archive behind. Slower on large batches."));
    includeDirs_->setToolTip(
        QStringLiteral("Store folders as entries, with their names, when a folder is added. Add "
                       "Files to Archives and Process Archive Files add single files under their "
                       "bare names, so this changes nothing they do."));
    recurse_->setToolTip(
        QStringLiteral("When a folder or a name with * or ? is added (quarrow-cli add --file), "
                       "take the files of its sub-folders as well. The files picked in Add Files "
                       "to Archives are added as they are."));
    randomNfo_->setToolTip(
        QStringLiteral("Process Archive Files adds your NFO under a numbered name: its name "
                       "filled with random digits to eight characters (ugh.nfo becomes "
                       "ugh04711.nfo), copied into the Work Path first. A name of eight or more "
                       "characters before its extension is added as it is."));
    extDesc_->setToolTip(
        QStringLiteral("Create Filelist w/Disz (MAKE LIST) writes every line of each description, "
                       "the lines after the first indented; without it, the first line only."));
    auto* toggleLayout = new QVBoxLayout(toggles);
    for (QCheckBox* box : {safeZip_, includeDirs_, recurse_, randomNfo_, extDesc_})
        toggleLayout->addWidget(box);
    toggleLayout->addStretch();

    auto* compression = new QGroupBox(QStringLiteral("Compression Type"), misc);
    compression->setObjectName(QStringLiteral("Frame2"));
    auto* compressionLayout = new QVBoxLayout(compression);
    compression->setToolTip(QStringLiteral("How the files that Process Archive Files and Add Files "
                                           "to Archives add are packed"));
    const char* levelCaptions[4] = {"Best Compression", "Normal Compression", "Fastest Compression",
                                    "Store With No Compression"};
    const char* levelTips[4] = {"Deflated at level 9: the smallest, the slowest",
                                "Deflated at level 6", "Deflated at level 1: the fastest, larger",
                                "Stored as they are, not compressed"};
    for (int i = 0; i < 4; ++i) {
        level_[i] = new QRadioButton(QString::fromLatin1(levelCaptions[i]), compression);
        level_[i]->setToolTip(QString::fromLatin1(levelTips[i]));
        // The object names count from 1: index 0 is "Option1", index 3 is "Option4".
        level_[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        compressionLayout->addWidget(level_[i]);
    }
    compressionLayout->addStretch();

    auto* frames = new QHBoxLayout;
    frames->addWidget(toggles, 3);
    frames->addWidget(compression, 2);
    // How many archives a batch works on at once; the results are the same for any count.
    auto* workers = new QHBoxLayout;
    auto* jobsLabel = new QLabel(QStringLiteral("Archives worked on at once:"), misc);
    jobs_ = new QSpinBox(misc);
    jobs_->setObjectName(QStringLiteral("SpinJobs"));
    jobs_->setRange(0, 256);
    // A spin box shows this text in place of its minimum, so 0 reads as one worker per core. The
    // number in brackets is what WorkerCount() makes of 0 on this machine.
    jobs_->setSpecialValueText(QStringLiteral("One per core (%1)").arg(WorkerCount(0)));
    jobsLabel->setBuddy(jobs_);
    jobs_->setToolTip(QStringLiteral("How many archives a batch works on at the same time; the "
                                     "results are the same for any count. quarrow-cli --jobs "
                                     "overrides it for one run."));
    workers->addWidget(jobsLabel);
    workers->addWidget(jobs_);
    workers->addStretch();
    auto* miscLayout = new QVBoxLayout(misc);
    miscLayout->addLayout(paths);
    miscLayout->addSpacing(6);
    miscLayout->addLayout(frames, 1);
    miscLayout->addLayout(workers);
    tabs_->addTab(misc, QStringLiteral("Misc Settings"));

    QPushButton* apply = Button(QStringLiteral("CmdExitConfig"), QStringLiteral("APPLY"), this);
    apply->setMinimumWidth(100);
    apply->setToolTip(QStringLiteral("Keep the fields and toggles, write the configuration files "
                                     "and close"));
    // The local button named apply hides the method of the same name, so the call needs "this->".
    connect(apply, &QPushButton::clicked, this, [this] { this->apply(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bottom);
    setMinimumSize(640, 440);

    // The window frame (and Escape) close without APPLY.
    connect(this, &QDialog::rejected, this, [this] { closedByFrame(); });

    showFields();
    showLists();
    setTab(tab);
}

// Runs modally on the stack: the window and its entry in g_open are gone when this returns.
void SetupDialog::open(AppState& state, Ui& ui, int tab, QWidget* parent) {
    SetupDialog dialog(state, ui, tab, DialogParent(parent));
    dialog.exec();
}

// Null while no setup window is open. With several open, it is the one created last.
SetupDialog* SetupDialog::current() {
    return g_open.isEmpty() ? nullptr : g_open.last();
}

void SetupDialog::setTab(int tab) {
    // A number out of range selects the nearest page: -1 gives 0 and 7 gives 3.
    tabs_->setCurrentIndex(std::clamp(tab, 0, 3));
}

// Overwrites all fields with the stored values; anything typed and not yet applied is lost.
void SetupDialog::showFields() {
    const Settings& s = state_.settings;
    workPath_->setText(s.WorkPath);
    commentFile_->setText(s.CommentFile);
    nfoFile_->setText(s.NfoFile);
    defaultPath_->setText(s.DefaultPath);
    archivePatterns_->setText(ArchivePatterns(state_));
    // An empty field shows where the default catalogue is.
    const CheckSettings checks = LoadCheckSettings(state_);
    catalogue_->setText(checks.catalogPath);
    // Clearing and filling the box changes its current index, which would run showProfileNote()
    // while the rules are half loaded. The block lasts until this method returns.
    const QSignalBlocker quiet(profile_);
    profile_->clear();
    // Its data is an empty string, which showProfileNote() and apply() take to mean that no
    // profile is chosen.
    profile_->addItem(QStringLiteral("(none)"), QString());
    profileErrors_.clear();
    QVector<ReleaseProfile> profiles = UserProfiles(state_, checks, &profileErrors_);
    // The user's profiles stand first in the joined list, so an index below own marks one of
    // theirs. With two own profiles, indexes 0 and 1 are theirs and 2 is the first built-in one.
    // This order also lets the user's profile win when names are equal.
    const qsizetype own = profiles.size();
    profiles += BuiltInProfiles();
    profileRules_.clear();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const ReleaseProfile& p = profiles[i];
        if (profile_->findData(p.name) >= 0) continue;  // the user's own shadows a built-in one
        QStringList rules;
        for (const ProfileRule& r : p.rules) rules << r.name;
        profileRules_.insert(p.name, rules.join(QStringLiteral(", ")));
        // The name is both the text and the data. The lookups here and the value apply() saves use
        // the data.
        profile_->addItem(p.name, p.name);
        profile_->setItemData(profile_->count() - 1,
                              (i < own ? QStringLiteral("Yours, from profiles.ini: ") : QStringLiteral("Built in: ")) +
                                  profileRules_.value(p.name),
                              Qt::ToolTipRole);
    }
    // A chosen profile that is gone stays chosen: its name is shown as it is.
    if (!checks.profile.isEmpty() && profile_->findData(checks.profile, Qt::UserRole, Qt::MatchFixedString) < 0)
        profile_->addItem(checks.profile, checks.profile);
    // MatchFixedString ignores case, so a stored "abc" selects an item "ABC", and the next APPLY
    // saves the item's spelling. A lookup that finds nothing gives -1, which becomes 0, the
    // "(none)" item.
    profile_->setCurrentIndex(
        std::max(0, profile_->findData(checks.profile, Qt::UserRole, Qt::MatchFixedString)));
    // Called by hand because the box's signals are still blocked.
    showProfileNote();
    // A long path or pattern list shows its start, not its end.
    for (QLineEdit* field : {workPath_, commentFile_, nfoFile_, defaultPath_, archivePatterns_, catalogue_})
        field->setCursorPosition(0);
    // Default CheckSettings carry none of the user's choices, so the hint shows the path used when
    // the field is left empty, whatever the field holds now.
    catalogue_->setPlaceholderText(CatalogPath(state_, CheckSettings{}));
    // The flags are stored as numbers and only 1 counts as on. Any other value shows as off and is
    // written back as 0 by APPLY.
    safeZip_->setChecked(s.SafeZipMode == 1);
    includeDirs_->setChecked(s.IncludeDirs == 1);
    recurse_->setChecked(s.RecurseDirs == 1);
    randomNfo_->setChecked(s.RandomNfo == 1);
    extDesc_->setChecked(s.ExtDesc == 1);
    // Matches the spin box's range: -1 shows as 0 and 500 as 256. APPLY then stores the value
    // shown.
    jobs_->setValue(std::clamp(state_.BatchJobs, 0, 256));
    // A level the window has no option for shows as normal compression.
    int option = 1;
    // A stored 1 matches index 2, the fastest compression. A stored 6 matches nothing and leaves
    // option at 1, so a later APPLY replaces the 6 with 2.
    for (int i = 0; i < 4; ++i) {
        if (s.CompressLevel == kLevels[i]) option = i;
    }
    level_[option]->setChecked(true);
}

// The first case that holds decides the text. Errors in profiles.ini come first and show whichever
// profile is selected, since the list may then lack some of the user's profiles.
void SetupDialog::showProfileNote() {
    const QString name = profile_->currentData().toString();
    QString note;
    if (!profileErrors_.isEmpty())
        note = QStringLiteral("profiles.ini cannot be read: ") + profileErrors_.join(QStringLiteral("; "));
    else if (name.isEmpty())
        note = QStringLiteral("no rules: Check Releases checks descriptions, sets and duplicates only");
    else if (!profileRules_.contains(name))
        note = QStringLiteral("not in profiles.ini or among the built-in ones: Check Releases will say so");
    else
        note = profileRules_.value(name);
    profileNote_->setText(note);
    // The label may be cut to the space it has, so the tooltip repeats the whole text.
    profileNote_->setToolTip(note);
}

void SetupDialog::searchWorkPath() {
    // The flag is shared state and is read after the pick to decide whether PickedDir counts.
    // Cleared first, it cannot carry over an earlier cancellation.
    state_.AbortFlag = false;
    // The picker reads the favourites from their file when it opens; removals made on the
    // "Favorites" tab must not come back with it.
    if (state_.Favorites != favAtOpen_) WritePaths(state_, ui_);
    PickDirectory(state_, ui_, QString(), QStringLiteral("OK"));
    // The pick changes the field alone; the Work Path in the settings follows on APPLY.
    if (!state_.AbortFlag) workPath_->setText(state_.PickedDir);
    // Done after a cancelled pick too, because the picker may have changed the favourites in the
    // shared state and the page must show the same list.
    showLists();
}

// An empty result leaves the field as it was. The same holds for the NFO file and the catalogue.
void SetupDialog::searchCommentFile() {
    const QString path = PickFile(ui_, QStringLiteral("Select A Zip-Comment"));
    if (!path.isEmpty()) commentFile_->setText(path);
}

void SetupDialog::searchNfoFile() {
    const QString path = PickFile(ui_, QStringLiteral("Select A Temp Directory"));
    if (!path.isEmpty()) nfoFile_->setText(path);
}

void SetupDialog::searchCatalogue() {
    // A file that is not there yet is made by the first "Add to Catalogue".
    const QString path = ui_.chooseAppendFile(QStringLiteral("Select A Catalogue"),
                                              QStringLiteral("Catalogue|*.sqlite;*.db|All Files|*"));
    if (!path.isEmpty()) catalogue_->setText(path);
}

// Copies the controls into the shared state, writes everything out, closes the window and reads
// the files back. The copying must be complete before SaveConfig(), which is handed the state and
// not the controls.
void SetupDialog::apply() {
    Settings& s = state_.settings;
    s.WorkPath = workPath_->text();
    s.CommentFile = commentFile_->text();
    s.NfoFile = nfoFile_->text();
    s.DefaultPath = defaultPath_->text();
    for (int i = 0; i < 4; ++i) {
        // showFields() has checked one button and the group allows no second, so the first hit is
        // the answer.
        if (level_[i]->isChecked()) {
            s.CompressLevel = kLevels[i];
            break;
        }
    }
    s.SafeZipMode = safeZip_->isChecked() ? 1 : 0;
    s.IncludeDirs = includeDirs_->isChecked() ? 1 : 0;
    s.RecurseDirs = recurse_->isChecked() ? 1 : 0;
    s.RandomNfo = randomNfo_->isChecked() ? 1 : 0;
    s.ExtDesc = extDesc_->isChecked() ? 1 : 0;
    state_.BatchJobs = jobs_->value();
    // The job count, archive patterns, catalogue path and profile each have a save call of their
    // own, apart from SaveConfig(). A new setting of this kind needs its own call here as well.
    SaveBatchSettings(state_);
    SaveArchivePatterns(state_, archivePatterns_->text());
    SaveCatalogPath(state_, catalogue_->text());
    // For "(none)" this passes an empty string.
    SaveProfileChoice(state_, profile_->currentData().toString());
    SaveConfig(state_, ui_);
    SaveCleanupLists(state_, ui_);
    // Set before the window closes, so that closedByFrame() would return at once and not write the
    // lists again.
    applied_ = true;
    accept();
    // The dialog object still exists after accept(), as exec() returns to open() only when this
    // method is done. Reading the files back leaves the state as a fresh load would give it.
    LoadConfig(state_, ui_);
    LoadCleanupLists(state_, ui_);
}

// Writes only the group of lists that changed. Removing one favourite, for example, leads to
// SaveConfig() and configChanged() but not to SaveCleanupLists().
void SetupDialog::closedByFrame() {
    // Field edits are dropped; list edits already changed the shared lists and are kept,
    // so they are written now rather than lost to the next re-read of the files.
    if (applied_) return;
    // JunkList and KeepList are saved by their own function, apart from the three lists that
    // SaveConfig() is called for below.
    if (state_.JunkList != junkAtOpen_ || state_.KeepList != keepAtOpen_) SaveCleanupLists(state_, ui_);
    // With all five lists as they were on opening, nothing is written and nobody is told of a
    // change.
    if (state_.NfoList == nfoAtOpen_ && state_.Shitlist == shitAtOpen_ &&
        state_.Favorites == favAtOpen_ && state_.JunkList == junkAtOpen_ && state_.KeepList == keepAtOpen_)
        return;
    if (state_.NfoList != nfoAtOpen_ || state_.Shitlist != shitAtOpen_ || state_.Favorites != favAtOpen_)
        SaveConfig(state_, ui_);
    // Reached after a change in either group, once the writing is done, so a listener that reads
    // the files again finds the new lists.
    ui_.configChanged();
}

}  // namespace quarrow
