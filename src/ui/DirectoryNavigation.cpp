/*
 * Ties a drive list and a box of favorites to a directory tree. A choice in either box can move
 * the tree, and the drive list is then set from the folder the tree is in. Entries dropped from a
 * favorites box are remembered on the box itself, so that FillFavorites leaves them out until
 * KeepAddedFavorite releases them.
 */
#include "ui/DirectoryNavigation.h"

#include <QComboBox>

#include "core/Favorites.h"
#include "core/FileHelpers.h"
#include "ui/DirectoryTree.h"
#include "ui/DriveList.h"

namespace quarrow {

namespace {

void FollowFavorite(QComboBox* favorites, int index, DriveList* drives, DirectoryTree* tree,
                    bool inPicker, StatusUi& ui) {
    if (index < 0) return;
    const QString chosen = favorites->itemText(index);
    switch (GoToFavorite(chosen, WithSeparator(tree->currentDir()), inPicker, ui)) {
        case FavoriteOutcome::MoveTo:
            // The drive list follows only if setCurrentDir() returns true, and it takes the tree's
            // own folder, not the chosen text.
            if (tree->setCurrentDir(chosen)) drives->showDriveOf(tree->currentDir());
            break;
        case FavoriteOutcome::RemoveEntry:
            DropFavorite(favorites, index);
            break;
        case FavoriteOutcome::Nothing:
        case FavoriteOutcome::Created:
            break;
    }
}

void FollowDrive(DriveList* drives, int index, DirectoryTree* tree) {
    const QString drive = drives->itemText(index);
    // A drive that cannot be read changes nothing; the list goes back to the tree's drive.
    if (DriveList::readable(drive)) tree->setCurrentDir(drive);
    drives->showDriveOf(tree->currentDir());
}

}  // namespace

QComboBox* NewFavoritesBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("Combo1"));
    box->setPlaceholderText(QStringLiteral("Select Favorite!"));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(18);
    return box;
}

namespace {
// Name of the dynamic property with the dropped entries; each box has its own list.
const char* const kDropped = "droppedFavorites";
}  // namespace

void FillFavorites(QComboBox* box, const QStringList& favorites) {
    QStringList dropped = box->property(kDropped).toStringList();
    if (favorites.isEmpty()) dropped.clear();
    QStringList shown;
    // A working copy, used up one match at a time: with favorites A, B, A and one dropped A, the
    // box shows B, A. The stored list stays whole for the next refill.
    QStringList left = dropped;
    for (const QString& entry : favorites)
        if (!left.removeOne(entry)) shown << entry;
    box->setProperty(kDropped, dropped);
    box->clear();
    box->addItems(shown);
    box->setCurrentIndex(-1);
}

void DropFavorite(QComboBox* box, int index) {
    if (index < 0 || index >= box->count()) return;
    QStringList dropped = box->property(kDropped).toStringList();
    dropped << box->itemText(index);
    box->setProperty(kDropped, dropped);
    box->removeItem(index);
    box->setCurrentIndex(-1);
}

void KeepAddedFavorite(QComboBox* box, const QString& entry) {
    QStringList dropped = box->property(kDropped).toStringList();
    dropped.removeOne(entry);
    box->setProperty(kDropped, dropped);
}

void ConnectNavigation(QWidget* owner, DriveList* drives, QComboBox* favorites, DirectoryTree* tree,
                       bool inPicker, StatusUi& ui) {
    // activated comes only from the user's choice, so showDriveOf() and the index resets do not
    // call back into these handlers. The second one holds ui by reference, so ui must outlive the
    // connection.
    QObject::connect(drives, &QComboBox::activated, owner,
                     [drives, tree](int index) { FollowDrive(drives, index, tree); });
    QObject::connect(favorites, &QComboBox::activated, owner,
                     [favorites, drives, tree, inPicker, &ui](int index) {
                         FollowFavorite(favorites, index, drives, tree, inPicker, ui);
                     });
}

}  // namespace quarrow
