// The dialogs and windows the main window opens for the algorithms and for its menus.

#include "ui/MainWindow.h"

namespace quarrow {

std::optional<QString> MainWindow::chooseDirectory(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

std::optional<ExtractChoice> MainWindow::chooseExtract() {
    return std::nullopt;
}

int MainWindow::askFileExists(const FileFacts&, const FileFacts&) {
    return 0;
}

void MainWindow::showStatusOfFiles() {}

void MainWindow::openSetup(int) {}

void MainWindow::showAbout() {}

void MainWindow::showAboutModal() {}

void MainWindow::showHelp() {}

}  // namespace quarrow
