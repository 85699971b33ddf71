#pragma once

// The drive list, favourites box and directory tree that the directory dialogs share: a
// drive or favourite chosen moves the tree, and the drive list follows.

#include <QStringList>

#include "core/Ui.h"

class QComboBox;
class QWidget;

namespace quarrow {

class DriveList;
class DirectoryTree;

// The favourites box "Select Favorite!", empty, nothing chosen.
QComboBox* NewFavoritesBox(QWidget* parent);
// Shows favorites with none of them chosen.
void FillFavorites(QComboBox* box, const QStringList& favorites);

// Wires the drive list and the favourites box to the tree for as long as owner lives.
// inPicker is GoToFavorite's: the directory picker never removes a one-character entry.
void ConnectNavigation(QWidget* owner, DriveList* drives, QComboBox* favorites, DirectoryTree* tree,
                       bool inPicker, StatusUi& ui);

}  // namespace quarrow
