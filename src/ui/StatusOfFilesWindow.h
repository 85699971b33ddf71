#pragma once

#include <QString>
#include <QWidget>

#include "core/AppState.h"
#include "core/Ui.h"

class QLabel;
class QListWidget;
class QMenu;
class QTreeWidgetItem;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace quarrow {

// The status-of-files window (FrmBad), a top-level window shown modeless. It shows
// state.statusOfFiles: the caption, the tab "Bad Archives" with the bad-archive table and
// the tab "Misc. Report" with the message lines. "OK" or the window frame hide it and
// discard what it held (state.statusOfFiles.reset()); the owner keeps the one instance and
// calls refresh() and show() again for the next run. After "Check Releases" a third tab,
// "Release Checks", lists the findings per archive and per set.
class StatusOfFilesWindow : public QWidget {
    Q_OBJECT
public:
    // dialogs answers the "Save Log" save dialog; without one a QFileDialog is shown.
    StatusOfFilesWindow(AppState& state, QWidget* parent = nullptr, DialogUi* dialogs = nullptr);

    // Show what state.statusOfFiles holds now.
    void refresh();
    // Refreshed and shown in front, on the page that has content (the bad archives, else
    // the messages), over `over` and wholly on its screen.
    void present(QWidget* over);
    // The tester "Test w/PkZip" runs; tests point it at a program that is not there.
    void setUnzipProgram(const QString& program) { unzipProgram_ = program; }
    // The release-check page's pop-up menu for that row: "Keep One, Trash the Others" when
    // its archive has duplicates; nullptr when the row has no command. The caller owns it.
    QMenu* createChecksMenu(QTreeWidgetItem* item);

signals:
    // The window was closed and its rows and lines discarded.
    void closed();
    // A release-check finding was double-clicked: the archive it is about.
    void archiveChosen(const QString& path);
    // "Keep One, Trash the Others" on an archive's duplicate group: its archives (paths).
    void keepOneRequested(const QStringList& group);

private:
    // Raised and activated (after its own opening, or a dialog of the main window closed).
    void comeBackToFront();
    void saveLog();
    void testWithUnzip();
    void discard();
    // Moved (and, when larger, cut down) so that its frame lies within available.
    void keepWithin(const QRect& available);

    AppState& state_;
    DialogUi* dialogs_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* badZips_ = nullptr;
    QListWidget* messages_ = nullptr;
    QTreeWidget* checks_ = nullptr;
    QPushButton* saveLog_ = nullptr;
    QPushButton* testUnzip_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* note_ = nullptr;
    QString unzipProgram_ = QStringLiteral("unzip");
};

}  // namespace quarrow
