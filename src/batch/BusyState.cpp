/*
 * Drives the window through a batch by passing texts, ranges and visibility to the Ui, with the
 * list and the last row read from the shared AppState. No progress is stored here: callers supply
 * the running numbers, and ResetProgress takes its starting total from the list.
 */
#include "batch/BusyState.h"

namespace quarrow {

// Reports an empty list to the user itself, so a caller only has to stop on false.
bool BusyState::CheckSelection() {
    if (!state_.Dolist.isEmpty()) return true;
    ui_.messageBox({QStringLiteral("You Need to Select Some Files Befor Picking This!"),
                    QStringLiteral("Hello?!?! U Forgot Something!"), MsgButtons::Ok,
                    MsgIcon::None, MsgAnswer::Ok});
    return false;
}

void BusyState::ResetProgress() {
    const int size = int(state_.Dolist.size());
    ui_.setOverallRange(size);
    ui_.setProgressBarsVisible(true);
    ui_.setOverallValue(0);
    ui_.setFileProgress(0);
    ui_.setTotalText(blankNumber(size));
    ui_.setFilesLeftText(blankNumber(size));
}

void BusyState::ShowCounters(const QString& mode) {
    ui_.setCountersVisible(mode.toUpper() == QStringLiteral("ON"));
}

void BusyState::ShowStatusFrame() { ui_.setStatusFrameVisible(true); }

void BusyState::DisableControls() { ui_.setControlsEnabled(false); }

void BusyState::HideStatusFrame() { ui_.setStatusFrameVisible(false); }

void BusyState::EnableControls() {
    ui_.setControlsEnabled(true);
    // Row 0 and negative values cause no scrolling.
    if (state_.LastIndex > 0) ui_.scrollToFileRow(state_.LastIndex);
}

void BusyState::entryDone(int done, int filesLeft) {
    ui_.setOverallValue(done);
    ui_.setFilesLeftText(QString::number(filesLeft));
}

void BusyState::showGood(int count) { ui_.setGoodText(QString::number(count)); }

void BusyState::showBad(int count) { ui_.setBadText(QString::number(count)); }

QString BusyState::blankNumber(qint64 n) {
    // A minus sign takes the place of the blank: 5 becomes " 5", 0 becomes " 0" and -3 stays "-3".
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

}  // namespace quarrow
