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
// Shows favorites with none of them chosen, less the entries dropped from this box: a
// refill after another favourite was added or the configuration saved does not bring a
// dropped entry back. An empty list forgets the dropped ones too.
void FillFavorites(QComboBox* box, const QStringList& favorites);
// Removes the entry at index from this box only ("Do you wish to remove the ShortCut?").
void DropFavorite(QComboBox* box, int index);
// An entry added again is shown again.
void KeepAddedFavorite(QComboBox* box, const QString& entry);

// Wires the drive list and the favourites box to the tree for as long as owner lives.
// inPicker is GoToFavorite's: the directory picker never removes a one-character entry.
void ConnectNavigation(QWidget* owner, DriveList* drives, QComboBox* favorites, DirectoryTree* tree,
                       bool inPicker, StatusUi& ui);

}  // namespace quarrow
