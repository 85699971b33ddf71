#pragma once

#include <QApplication>
#include <QWidget>

namespace quarrow {

// A dialog opened while another modal window is up (the setup window's searches) must sit
// above that window, not above the main window beneath it.
inline QWidget* DialogParent(QWidget* requested) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return requested;
}

}  // namespace quarrow
