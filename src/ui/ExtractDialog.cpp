/*
 * Builds a modal dialog that asks where and how to extract archives, and returns the answer
 * without acting on it. The constructor wires a drive list, a favorites box and a directory tree
 * to a target line. A move in the tree rewrites that line, and the line's text decides whether
 * "EXTRACT" can be pressed. Pressing it stores a snapshot of the controls before the dialog
 * closes, and the static entry point hands that snapshot back, or nothing when the dialog was
 * dismissed. The tree must be positioned before its change signal is connected, or the starting
 * directory could land in the target line.
 */
#include "ui/ExtractDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/DialogParent.h"
#include "ui/DirectoryNavigation.h"
#include "ui/DirectoryTree.h"
#include "ui/DriveList.h"

namespace quarrow {

namespace {

// The parent matters beyond ownership: radio buttons exclude each other among siblings, so passing
// the group box keeps the file choice and the overwrite choice independent.
QRadioButton* Option(const QString& name, const QString& caption, QWidget* parent) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

}  // namespace

ExtractDialog::ExtractDialog(AppState& state, StatusUi& ui, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Extract Directory?"));

    drives_ = new DriveList(this);
    drives_->setObjectName(QStringLiteral("Drv1"));
    favorites_ = NewFavoritesBox(this);
    FillFavorites(favorites_, state_.Favorites);
    dirs_ = new DirectoryTree(this);
    dirs_->setObjectName(QStringLiteral("Dir1"));
    dirs_->setMinimumSize(260, 300);

    auto* targetCaption = new QLabel(QStringLiteral("Extract Archive to:"), this);
    target_ = new QLineEdit(this);
    target_->setObjectName(QStringLiteral("TxtExtractTo"));
    target_->setMinimumWidth(300);
    targetCaption->setBuddy(target_);

    auto* files = new QGroupBox(QStringLiteral("Files"), this);
    files->setObjectName(QStringLiteral("Frame1"));
    selectedFiles_ = Option(QStringLiteral("Option1"), QStringLiteral("Selected Files"), files);
    allFiles_ = Option(QStringLiteral("Option2"), QStringLiteral("All Files"), files);
    namedFiles_ = Option(QStringLiteral("Option3"), QStringLiteral("Files"), files);
    namedFilesText_ = new QLineEdit(files);
    namedFilesText_->setObjectName(QStringLiteral("TxtExtractFiles"));
    auto* filesLayout = new QGridLayout(files);
    // The first two options span both columns, while the third shares its row with the text box
    // for its names.
    filesLayout->addWidget(selectedFiles_, 0, 0, 1, 2);
    filesLayout->addWidget(allFiles_, 1, 0, 1, 2);
    filesLayout->addWidget(namedFiles_, 2, 0);
    filesLayout->addWidget(namedFilesText_, 2, 1);
    filesLayout->setColumnStretch(1, 1);
    // The batch extracts the selected archives whole; the other two choices stay shown
    // but unavailable.
    selectedFiles_->setChecked(true);
    // Only the user is kept out here: choice() still reads these controls, so enabling them is
    // enough for their values to reach the caller.
    allFiles_->setEnabled(false);
    namedFiles_->setEnabled(false);
    namedFilesText_->setEnabled(false);

    auto* overwrite = new QGroupBox(QStringLiteral("Overwrite Functions"), this);
    overwrite->setObjectName(QStringLiteral("Frame2"));
    neverOverwrite_ =
        Option(QStringLiteral("Option4"), QStringLiteral("Never Overwrite"), overwrite);
    alwaysAsk_ = Option(QStringLiteral("Option5"), QStringLiteral("Always Ask"), overwrite);
    overwriteAll_ = Option(QStringLiteral("Option6"),
                           QStringLiteral("Never Ask Overwrite if Exists"), overwrite);
    auto* overwriteLayout = new QVBoxLayout(overwrite);
    overwriteLayout->addWidget(neverOverwrite_);
    overwriteLayout->addWidget(alwaysAsk_);
    overwriteLayout->addWidget(overwriteAll_);
    // One button of the group must start checked, since a click can then only move the mark and
    // never clear it.
    neverOverwrite_->setChecked(true);

    fullDirs_ = new QCheckBox(QStringLiteral("Extract With Full Directorys"), this);
    fullDirs_->setObjectName(QStringLiteral("Check1"));
    fullDirs_->setChecked(false);
    folderPerArchive_ = new QCheckBox(QStringLiteral("Each Archive into Its Own Folder"), this);
    folderPerArchive_->setObjectName(QStringLiteral("CheckFolderPerArchive"));
    folderPerArchive_->setToolTip(
        QStringLiteral("Extract each archive into a folder of the target named after it "
                       "(GAME.ZIP into GAME): archives never write over each other's files, "
                       "and the whole batch is extracted on every core."));

    auto* extract = new QPushButton(QStringLiteral("EXTRACT"), this);
    extract->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("CANCLE"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the target box
    // would press one of them. With this off and no default set, Enter there neither extracts nor
    // closes the dialog.
    for (QPushButton* button : {extract, cancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(100);
    }
    connect(extract, &QPushButton::clicked, this, [this] {
        // Taken before accept(), and nowhere else, so result_ stays empty when the dialog is
        // closed by the other button, Escape or the window frame.
        result_ = choice();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing to extract to until a directory is chosen or typed.
    extract->setEnabled(false);
    // Reacts to typing and to setText() from the tree alike. Blanks do not count: "  " keeps the
    // button off, "/tmp" turns it on. The trimming is for this test only; the text itself is left
    // as typed.
    connect(target_, &QLineEdit::textChanged, extract,
            [extract](const QString& text) { extract->setEnabled(!text.trimmed().isEmpty()); });

    auto* left = new QVBoxLayout;
    left->addWidget(drives_);
    left->addWidget(favorites_);
    // The tree alone takes the spare height of this column, so the two boxes above it keep theirs.
    left->addWidget(dirs_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(targetCaption);
    right->addWidget(target_);
    right->addSpacing(6);
    right->addWidget(files);
    right->addWidget(overwrite);
    right->addWidget(fullDirs_);
    right->addWidget(folderPerArchive_);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(extract);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(6);
    layout->addLayout(right);

    // Position the tree first; only the user's moves write the target box, which starts
    // empty.
    const QString start = state_.settings.DefaultPath;
    // The tests run left to right, so the tree is asked only for a non-empty path that is a
    // directory. If it refuses, or the path fails a test, the home directory is tried, then "/".
    // With an empty DefaultPath the first attempt is thus HomeDir.
    if (start.isEmpty() || !QFileInfo(start).isDir() || !dirs_->setCurrentDir(start)) {
        if (!dirs_->setCurrentDir(state_.HomeDir)) dirs_->setCurrentDir(QStringLiteral("/"));
    }
    // Needed once by hand, because the connection that keeps the drive list in step with the tree
    // is made only below.
    drives_->showDriveOf(currentDir());
    // Each move replaces the whole target line, including anything typed there. Through
    // textChanged it also switches "EXTRACT" on.
    connect(dirs_, &DirectoryTree::dirChanged, this, [this](const QString& dir) {
        target_->setText(dir);
        drives_->showDriveOf(dir);
    });
    ConnectNavigation(this, drives_, favorites_, dirs_, false, ui_);
}

// The code returned by exec() is not needed, because result_ holds a value only after "EXTRACT".
// The dialog lives on the stack, so nothing carries over from one opening to the next.
std::optional<ExtractChoice> ExtractDialog::choose(AppState& state, StatusUi& ui, QWidget* parent) {
    ExtractDialog dialog(state, ui, DialogParent(parent));
    dialog.exec();
    return dialog.result();
}

// Reads the controls as they stand, so it can be called before any button is pressed. Each group
// tests two buttons and treats the third as the fallback: with neither "Files" nor "All Files"
// checked the answer is Selected, and with neither "Always Ask" nor "Never Ask Overwrite if
// Exists" it is Never.
ExtractChoice ExtractDialog::choice() const {
    ExtractChoice choice;
    choice.files = namedFiles_->isChecked() ? ExtractChoice::Files::Named
                   : allFiles_->isChecked() ? ExtractChoice::Files::All
                                            : ExtractChoice::Files::Selected;
    // Copied whichever option is checked, so it means something only together with Files::Named.
    choice.namedFiles = namedFilesText_->text();
    choice.overwrite = alwaysAsk_->isChecked()      ? ExtractChoice::Overwrite::Ask
                       : overwriteAll_->isChecked() ? ExtractChoice::Overwrite::Always
                                                    : ExtractChoice::Overwrite::Never;
    choice.fullDirectories = fullDirs_->isChecked();
    choice.folderPerArchive = folderPerArchive_->isChecked();
    // Passed on untrimmed: " /tmp " arrives with its blanks.
    choice.target = target_->text();
    return choice;
}

QString ExtractDialog::currentDir() const {
    return dirs_->currentDir();
}

// Whether the tree accepted the directory is not reported; a caller that needs to know can compare
// currentDir() afterwards.
void ExtractDialog::setCurrentDir(const QString& dir) {
    dirs_->setCurrentDir(dir);
}

}  // namespace quarrow
