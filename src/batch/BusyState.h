#pragma once

// The busy-state contract every batch operation follows: the empty-batch warning, the
// progress display, the "File Status" frame and the disabled window.

#include <QString>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow {

class BusyState {
public:
    BusyState(AppState& state, Ui& ui) : state_(state), ui_(ui) {}

    // True when the batch holds an entry; otherwise the warning box and false.
    bool CheckSelection();
    void ResetProgress();
    // "ON" in any letter case shows the good/bad counters; any other text hides them.
    void ShowCounters(const QString& mode);
    void ShowStatusFrame();
    void DisableControls();
    void HideStatusFrame();
    void EnableControls();

    // Per-entry updates; these captions carry no leading blank.
    void entryDone(int done, int filesLeft);
    void showGood(int count);
    void showBad(int count);

    // The decimal digits preceded by one blank, as counts are shown after a reset.
    static QString blankNumber(qint64 n);

private:
    AppState& state_;
    Ui& ui_;
};

}  // namespace quarrow
