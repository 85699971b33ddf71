#pragma once

#include <QDialog>

#include "core/AppState.h"

class QLabel;

namespace quarrow {

// The About window (FrmAbout): the picture, the frame "About Quarrow!" with the version
// text and the home page, and "&OK". It reads the state every time it is shown.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // At Exit: waits until "&OK" or the window frame closes it.
    static void showModal(const AppState& state, QWidget* parent);
    // From the menu: the window stays open beside the main window; a second call brings
    // the open one forward with fresh texts. Returns the window shown.
    static AboutDialog* showModeless(const AppState& state, QWidget* parent);

    explicit AboutDialog(const AppState& state, QWidget* parent = nullptr);
    // Take the version text and home page from the state again.
    void showTexts(const AppState& state);

private:
    QLabel* version_ = nullptr;
    QLabel* homePage_ = nullptr;
};

}  // namespace quarrow
