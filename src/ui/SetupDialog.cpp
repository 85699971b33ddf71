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

namespace quarrow {

namespace {

// The setup windows open now, the newest last.
QVector<SetupDialog*> g_open;

constexpr qint16 kLevels[4] = {9, 2, 1, 0};

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter in an entry box must not press APPLY.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMinimumWidth(320);
    return field;
}

QCheckBox* Toggle(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// The rows of the list control that are selected, highest first.
QVector<int> SelectedRowsDescending(QAbstractItemView* view) {
    QVector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

SetupDialog::SetupDialog(AppState& state, Ui& ui, int tab, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    g_open << this;
    connect(this, &QObject::destroyed, [this] { g_open.removeAll(this); });

    nfoAtOpen_ = state_.NfoList;
    shitAtOpen_ = state_.Shitlist;
    favAtOpen_ = state_.Favorites;
    junkAtOpen_ = state_.JunkList;
    keepAtOpen_ = state_.KeepList;

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    buildListTab(NfoFiles);
    buildListTab(CleanFiles);

    // Favorites.
    auto* favPage = new QWidget(tabs_);
    favView_ = new QListWidget(favPage);
    favView_->setObjectName(QStringLiteral("List3"));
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
    profile_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    profile_->setToolTip(QStringLiteral("The rules Check Releases applies to each release folder and "
                                        "archive (the built-in ones and yours from profiles.ini); "
                                        "quarrow-cli check --profile overrides it for one run."));
    profileNote_ = new QLabel(misc);
    profileNote_->setObjectName(QStringLiteral("LbProfileNote"));
    profileNote_->setForegroundRole(QPalette::PlaceholderText);
    profileNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long list of rules is cut, not the window widened.
    profileNote_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    profileNote_->setWordWrap(true);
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
    paths->addLayout(profileRow, row, 1, 1, 2);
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

void SetupDialog::buildListTab(int tab) {
    const bool nfo = tab == NfoFiles;
    auto* page = new QWidget(tabs_);
    auto* view = new QTreeWidget(page);
    view->setObjectName(nfo ? QStringLiteral("ListView1") : QStringLiteral("ListView2"));
    view->setHeaderLabels({QStringLiteral("File Names")});
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (nfo ? nfoView_ : cleanView_) = view;
    view->setToolTip(
        nfo ? QStringLiteral("Names of release NFO files. A previewed archive's first entry of one "
                             "of these names (letter case aside) is shown on the Nfo page; Check "
                             "Releases looks for them too.")
            : QStringLiteral("Names of unwanted files. Process Archive Files removes every entry "
                             "of one of these names (letter case aside) from the archives it "
                             "processes, and Check Releases calls them junk. Whole names: * and ? "
                             "are not patterns here unless the entry starts with \"pattern:\" "
                             "(pattern:*.url)."));

    removeButton_[tab] = Button(nfo ? QStringLiteral("CmdNfoRe") : QStringLiteral("Command2"),
                                QStringLiteral("Remove"), page);
    addButton_[tab] = Button(nfo ? QStringLiteral("CmdNfoAd") : QStringLiteral("Command3"),
                             QStringLiteral("Add"), page);
    entry_[tab] = new QLineEdit(page);
    entry_[tab]->setObjectName(nfo ? QStringLiteral("TxtAddNfo") : QStringLiteral("TxtAddClean"));
    doneButton_[tab] = Button(nfo ? QStringLiteral("CmdDone") : QStringLiteral("CmdAddClean"),
                              QStringLiteral("Add to List"), page);
    removeButton_[tab]->setToolTip(QStringLiteral("Take the highlighted names off the list"));
    addButton_[tab]->setToolTip(QStringLiteral("Type a name to put on the list"));
    entry_[tab]->setToolTip(QStringLiteral("The file name to put on the list; Enter adds it. A name "
                                           "already listed, in any letter case, is not added again."));
    doneButton_[tab]->setToolTip(QStringLiteral("Put the name typed on the list"));
    filler_[tab] = new QWidget(page);
    filler_[tab]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QPushButton* button : {removeButton_[tab], addButton_[tab], doneButton_[tab]})
        button->setMinimumWidth(90);

    connect(addButton_[tab], &QPushButton::clicked, this, [this, tab] { enterEntry(tab); });
    connect(doneButton_[tab], &QPushButton::clicked, this, [this, tab] { addToList(tab); });
    connect(entry_[tab], &QLineEdit::returnPressed, this, [this, tab] { addToList(tab); });
    connect(removeButton_[tab], &QPushButton::clicked, this, [this, tab] { removeSelected(tab); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeButton_[tab]);
    buttons->addWidget(addButton_[tab]);
    buttons->addWidget(entry_[tab], 1);
    buttons->addWidget(filler_[tab], 1);
    buttons->addWidget(doneButton_[tab]);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(view, 1);
    pageLayout->addLayout(buttons);
    if (!nfo) {
        // What else Process removes, and what it never removes, beside the shitlist.
        auto* sides = new QHBoxLayout;
        sides->addLayout(buildSideList(page, SideJunk), 1);
        sides->addLayout(buildSideList(page, SideKeep), 1);
        pageLayout->addSpacing(6);
        pageLayout->addLayout(sides, 1);
    }
    tabs_->addTab(page, nfo ? QStringLiteral("Nfo Files") : QStringLiteral("Clean Files"));
    leaveEntry(tab);
}

QVBoxLayout* SetupDialog::buildSideList(QWidget* page, int side) {
    const bool junk = side == SideJunk;
    auto* caption = new QLabel(junk ? QStringLiteral("Junk list:") : QStringLiteral("Keep anyway:"), page);
    auto* view = new QListWidget(page);
    view->setObjectName(junk ? QStringLiteral("LstJunk") : QStringLiteral("LstKeep"));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setToolTip(junk ? QStringLiteral("More names Process Archive Files removes and Check Releases calls "
                                           "junk: what FTP sites, couriers and file managers leave in "
                                           "releases (a new user starts with the usual ones)")
                          : QStringLiteral("Names never removed nor called junk, whatever the shitlist and "
                                           "the junk list say: your group's NFO, say. Your own NFO file "
                                           "is always kept."));
    caption->setBuddy(view);
    sideView_[side] = view;
    auto* entry = new QLineEdit(page);
    entry->setObjectName(junk ? QStringLiteral("TxtAddJunk") : QStringLiteral("TxtAddKeep"));
    entry->setPlaceholderText(QStringLiteral("name or pattern:*.x"));
    entry->setToolTip(QStringLiteral("A whole name (letter case aside), or pattern: and a pattern with * "
                                     "and ?; Enter adds it"));
    sideEntry_[side] = entry;
    QPushButton* add = Button(junk ? QStringLiteral("CmdAddJunk") : QStringLiteral("CmdAddKeep"),
                              QStringLiteral("Add"), page);
    QPushButton* remove = Button(junk ? QStringLiteral("CmdRemoveJunk") : QStringLiteral("CmdRemoveKeep"),
                                 QStringLiteral("Remove"), page);
    add->setToolTip(QStringLiteral("Put the name typed on the list"));
    remove->setToolTip(QStringLiteral("Take the highlighted names off the list"));
    connect(add, &QPushButton::clicked, this, [this, side] { addToSideList(side); });
    connect(entry, &QLineEdit::returnPressed, this, [this, side] { addToSideList(side); });
    connect(remove, &QPushButton::clicked, this, [this, side] {
        QStringList& list = sideList(side);
        for (int row : SelectedRowsDescending(sideView_[side]))
            if (row < list.size()) list.removeAt(row);
        showLists();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(entry, 1);
    row->addWidget(add);
    row->addWidget(remove);
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(view, 1);
    column->addLayout(row);
    return column;
}

QStringList& SetupDialog::sideList(int side) {
    return side == SideJunk ? state_.JunkList : state_.KeepList;
}

void SetupDialog::addToSideList(int side) {
    QLineEdit* entry = sideEntry_[side];
    const QString text = entry->text().trimmed();
    QStringList& list = sideList(side);
    const bool listed = std::any_of(list.begin(), list.end(), [&](const QString& name) {
        return name.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (!text.isEmpty() && !listed) {
        list << text;
        sideView_[side]->addItem(text);
    }
    entry->clear();
}

void SetupDialog::open(AppState& state, Ui& ui, int tab, QWidget* parent) {
    SetupDialog dialog(state, ui, tab, DialogParent(parent));
    dialog.exec();
}

SetupDialog* SetupDialog::current() {
    return g_open.isEmpty() ? nullptr : g_open.last();
}

void SetupDialog::setTab(int tab) {
    tabs_->setCurrentIndex(std::clamp(tab, 0, 3));
}

QStringList& SetupDialog::listOf(int tab) {
    switch (tab) {
        case NfoFiles:
            return state_.NfoList;
        case CleanFiles:
            return state_.Shitlist;
        default:
            return state_.Favorites;
    }
}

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
    const QSignalBlocker quiet(profile_);
    profile_->clear();
    profile_->addItem(QStringLiteral("(none)"), QString());
    profileErrors_.clear();
    QVector<ReleaseProfile> profiles = UserProfiles(state_, checks, &profileErrors_);
    const qsizetype own = profiles.size();
    profiles += BuiltInProfiles();
    profileRules_.clear();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const ReleaseProfile& p = profiles[i];
        if (profile_->findData(p.name) >= 0) continue;  // the user's own shadows a built-in one
        QStringList rules;
        for (const ProfileRule& r : p.rules) rules << r.name;
        profileRules_.insert(p.name, rules.join(QStringLiteral(", ")));
        profile_->addItem(p.name, p.name);
        profile_->setItemData(profile_->count() - 1,
                              (i < own ? QStringLiteral("Yours, from profiles.ini: ") : QStringLiteral("Built in: ")) +
                                  profileRules_.value(p.name),
                              Qt::ToolTipRole);
    }
    // A chosen profile that is gone stays chosen: its name is shown as it is.
    if (!checks.profile.isEmpty() && profile_->findData(checks.profile, Qt::UserRole, Qt::MatchFixedString) < 0)
        profile_->addItem(checks.profile, checks.profile);
    profile_->setCurrentIndex(
        std::max(0, profile_->findData(checks.profile, Qt::UserRole, Qt::MatchFixedString)));
    showProfileNote();
    // A long path or pattern list shows its start, not its end.
    for (QLineEdit* field : {workPath_, commentFile_, nfoFile_, defaultPath_, archivePatterns_, catalogue_})
        field->setCursorPosition(0);
    catalogue_->setPlaceholderText(CatalogPath(state_, CheckSettings{}));
    safeZip_->setChecked(s.SafeZipMode == 1);
    includeDirs_->setChecked(s.IncludeDirs == 1);
    recurse_->setChecked(s.RecurseDirs == 1);
    randomNfo_->setChecked(s.RandomNfo == 1);
    extDesc_->setChecked(s.ExtDesc == 1);
    jobs_->setValue(std::clamp(state_.BatchJobs, 0, 256));
    // A level the window has no option for shows as normal compression.
    int option = 1;
    for (int i = 0; i < 4; ++i) {
        if (s.CompressLevel == kLevels[i]) option = i;
    }
    level_[option]->setChecked(true);
}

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
    profileNote_->setToolTip(note);
}

void SetupDialog::showLists() {
    for (int tab : {NfoFiles, CleanFiles}) {
        QTreeWidget* view = tab == NfoFiles ? nfoView_ : cleanView_;
        view->clear();
        QList<QTreeWidgetItem*> items;
        for (const QString& name : listOf(tab)) items << new QTreeWidgetItem({name});
        view->addTopLevelItems(items);
    }
    favView_->clear();
    favView_->addItems(state_.Favorites);
    for (int side : {SideJunk, SideKeep}) {
        sideView_[side]->clear();
        sideView_[side]->addItems(sideList(side));
    }
}

void SetupDialog::enterEntry(int tab) {
    addButton_[tab]->hide();
    filler_[tab]->hide();
    removeButton_[tab]->setEnabled(false);
    entry_[tab]->show();
    doneButton_[tab]->show();
    entry_[tab]->setFocus();
    entry_[tab]->selectAll();
}

void SetupDialog::leaveEntry(int tab) {
    entry_[tab]->hide();
    doneButton_[tab]->hide();
    addButton_[tab]->show();
    filler_[tab]->show();
    removeButton_[tab]->setEnabled(true);
}

void SetupDialog::addToList(int tab) {
    QStringList& list = listOf(tab);
    const QString text = entry_[tab]->text();
    const bool listed = std::any_of(list.begin(), list.end(), [&](const QString& name) {
        return name.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (!listed) {
        list << text;
        QTreeWidget* view = tab == NfoFiles ? nfoView_ : cleanView_;
        view->addTopLevelItem(new QTreeWidgetItem({text}));
    }
    leaveEntry(tab);
}

void SetupDialog::removeSelected(int tab) {
    QAbstractItemView* view = tab == NfoFiles     ? static_cast<QAbstractItemView*>(nfoView_)
                              : tab == CleanFiles ? static_cast<QAbstractItemView*>(cleanView_)
                                                  : static_cast<QAbstractItemView*>(favView_);
    const QVector<int> rows = SelectedRowsDescending(view);
    if (rows.isEmpty()) return;
    QStringList& list = listOf(tab);
    for (int row : rows) {
        if (row < list.size()) list.removeAt(row);
    }
    showLists();
}

void SetupDialog::searchWorkPath() {
    state_.AbortFlag = false;
    // The picker reads the favourites from their file when it opens; removals made on the
    // "Favorites" tab must not come back with it.
    if (state_.Favorites != favAtOpen_) WritePaths(state_, ui_);
    PickDirectory(state_, ui_, QString(), QStringLiteral("OK"));
    if (!state_.AbortFlag) workPath_->setText(state_.PickedDir);
    showLists();
}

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

void SetupDialog::apply() {
    Settings& s = state_.settings;
    s.WorkPath = workPath_->text();
    s.CommentFile = commentFile_->text();
    s.NfoFile = nfoFile_->text();
    s.DefaultPath = defaultPath_->text();
    for (int i = 0; i < 4; ++i) {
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
    SaveBatchSettings(state_);
    SaveArchivePatterns(state_, archivePatterns_->text());
    SaveCatalogPath(state_, catalogue_->text());
    SaveProfileChoice(state_, profile_->currentData().toString());
    SaveConfig(state_, ui_);
    SaveCleanupLists(state_, ui_);
    applied_ = true;
    accept();
    LoadConfig(state_, ui_);
    LoadCleanupLists(state_, ui_);
}

void SetupDialog::closedByFrame() {
    // Field edits are dropped; list edits already changed the shared lists and are kept,
    // so they are written now rather than lost to the next re-read of the files.
    if (applied_) return;
    if (state_.JunkList != junkAtOpen_ || state_.KeepList != keepAtOpen_) SaveCleanupLists(state_, ui_);
    if (state_.NfoList == nfoAtOpen_ && state_.Shitlist == shitAtOpen_ &&
        state_.Favorites == favAtOpen_ && state_.JunkList == junkAtOpen_ && state_.KeepList == keepAtOpen_)
        return;
    if (state_.NfoList != nfoAtOpen_ || state_.Shitlist != shitAtOpen_ || state_.Favorites != favAtOpen_)
        SaveConfig(state_, ui_);
    ui_.configChanged();
}

}  // namespace quarrow
