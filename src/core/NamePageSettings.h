#pragma once

// The code pages the user chose for archives' entry names (the preview's Entry Names), kept
// across runs in quarrow.ini, group "names": one row per archive, known by its absolute path,
// the latest choice first, at most kMaxNamePageChoices of them (an area of thousands of
// archives read in CP866 keeps its latest). Choosing CP437, the page every archive starts
// with, forgets the archive's row.

#include <QList>
#include <QPair>
#include <QString>

#include "core/AppState.h"
#include "core/NameEncoding.h"

namespace quarrow {

constexpr int kMaxNamePageChoices = 500;

// The stored choices, latest first (rows without a path or with an unknown page left out).
QList<QPair<QString, NameCodePage>> StoredNamePages(const AppState& state);
// The stored choices become the run's (NameEncoding.h), in place of any it had.
void LoadNamePages(const AppState& state);
// The choice for the run and for the runs after.
void RememberNamePage(const AppState& state, const QString& archive, NameCodePage page);

}  // namespace quarrow
