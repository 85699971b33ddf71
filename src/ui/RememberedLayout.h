#pragma once

// The window's layout between runs: its size and place, the splitters, the tables' column
// widths and sort orders, the file table's view, the preview page and the text zoom. They
// live in "layout.ini" beside the four configuration files, whose format stays as it is;
// deleting that file gives the first-start layout back.

#include <QList>
#include <QRect>
#include <QString>

#include "core/AppState.h"

class QAbstractItemView;
class QSettings;

namespace quarrow {

QString LayoutSettingsPath(const AppState& state);

// Where a window of that geometry goes on screens with these available areas: unchanged
// while its top strip (where the title bar is grabbed) shows on one of them, else onto the
// screen nearest to it, shrunk to fit that screen. No screens: unchanged.
QRect PlaceOnScreens(const QRect& window, const QList<QRect>& screens);

// A table's heading under key: widths, column order and sort order. Widths and order come
// back only when the table has as many columns as when they were saved (the release checks'
// optional columns change that); the sort order whenever its column exists.
void SaveHeader(QSettings& ini, const QString& key, const QAbstractItemView* table);
void RestoreHeader(const QSettings& ini, const QString& key, QAbstractItemView* table);

}  // namespace quarrow
