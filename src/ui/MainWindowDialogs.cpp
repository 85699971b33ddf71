// The dialogs and windows the main window opens for the algorithms and for its menus.

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <functional>

#include "batch/Help.h"
#include "ui/AboutDialog.h"
#include "ui/DirectoryPicker.h"
#include "ui/ExtractDialog.h"
#include "ui/PictureDialog.h"
#include "ui/FileExistsDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "core/FormatSettings.h"
#include "ui/SetupDialog.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow {

std::optional<QString> MainWindow::chooseDirectory(const QString& title,
                                                   const QString& confirmCaption,
                                                   const QString& startDir) {
    return DirectoryPicker::choose(state_, *this, title, confirmCaption, startDir, this);
}

std::optional<ExtractChoice> MainWindow::chooseExtract() {
    return ExtractDialog::choose(state_, *this, this);
}

std::optional<PictureChoice> MainWindow::choosePicture(const PictureChoice& start, bool bothTexts) {
    return PictureDialog::choose(*this, start, bothTexts, this);
}

int MainWindow::askFileExists(const FileFacts& existing, const FileFacts& incoming) {
    return FileExistsDialog::ask(existing, incoming, this);
}

void MainWindow::showStatusOfFiles() {
    // One window for the whole run; each batch shows what the model holds now.
    if (!statusOfFiles_) {
        statusOfFiles_ = new StatusOfFilesWindow(state_, this, this);
        connect(statusOfFiles_, &StatusOfFilesWindow::archiveChosen, this, &MainWindow::selectArchive);
        connect(statusOfFiles_, &StatusOfFilesWindow::keepOneRequested, this, &MainWindow::keepOneOf);
        restoreBadTableLayout();
    }
    // At the end of a batch the main window takes the focus back as it leaves the busy
    // state; the window opens after that, so that it is not left behind the main window.
    if (busy_)
        statusOfFilesPending_ = true;
    else
        statusOfFiles_->present(this);
}

void MainWindow::openSetup(int tab) {
    const QString patterns = ArchivePatterns(state_);
    SetupDialog::open(state_, *this, tab, this);
    // Other archive patterns list other files.
    if (ArchivePatterns(state_) != patterns) directoryChanged();
}

void MainWindow::showAbout() {
    AboutDialog::showModeless(state_, this);
}

void MainWindow::showAboutModal() {
    AboutDialog::showModal(state_, this);
}

void MainWindow::showHelp() {
    // One help window for the run, beside the main window; F1 brings it to the front.
    if (!help_) {
        QList<QAction*> commands;
        std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& list) {
            for (QAction* a : list) {
                if (a->menu()) walk(a->menu()->actions());
                else if (!a->isSeparator() && !commands.contains(a)) commands << a;
            }
        };
        walk(menuBar()->actions());
        walk(toolbar_->actions());
        walk(zipMenu_->actions());
        // The window's own keys that no menu shows (the zoom of the text boxes).
        for (QAction* a : findChildren<QAction*>())
            if (!a->shortcuts().isEmpty() && !a->text().isEmpty() && !commands.contains(a))
                commands << a;
        help_ = new HelpWindow(HelpWindow::programPages(commands), this);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::refreshSetupLists() {
    if (SetupDialog* setup = SetupDialog::current()) setup->showLists();
}

}  // namespace quarrow
