#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "batch/Preview.h"
#include "core/AppState.h"
#include "core/Config.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"
#include "archive/LibzipEngine.h"
#include "archive/ZipEngine.h"
#include "archive/Workspace.h"

namespace {

// Hidden options for the documentation: "--screenshot=FILE" lists the current directory,
// clicks the row of the archive named on the command line (or else the first row; an archive
// outside the listing keeps its start-up preview), writes a picture of the window to FILE and
// ends; "--tab=N" first brings the preview's tab page N (0 description, 1 contents, 2 NFO) to
// the front.
const QString kScreenshotOption = QStringLiteral("--screenshot=");
const QString kTabOption = QStringLiteral("--tab=");

void takeScreenshot(quarrow::MainWindow& window, const QString& file, int tab) {
    window.directoryChanged();
    quarrow::FileTable* table = window.fileTable();
    const QVector<quarrow::FileRow>& rows = table->model()->rows();
    int row = rows.isEmpty() ? -1 : 0;
    if (window.state().CmdArgCount > 0) {
        const QString named = QFileInfo(window.state().CmdArgs[1]).fileName();
        row = -1;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].name == named) row = i;
    }
    if (row >= 0) {
        table->selectionModel()->setCurrentIndex(
            table->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (window.session())
            quarrow::ClickPreview(*window.session());
        else
            window.rebuildSelection();
    }
    if (tab >= 0) window.tabs()->setCurrentIndex(tab);
    QTimer::singleShot(700, &window, [&window, file] {
        const bool saved = window.grab().save(file);
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace

int main(int argc, char** argv) {
    quarrow::PrepareTimeZone();
    QApplication app(argc, argv);
    app.setApplicationName(quarrow::kProgramTitle);
    // The private folders of runs that were killed while arj or unar worked in them.
    quarrow::RemoveStaleWorkspaces();

    QStringList arguments = app.arguments().mid(1);
    QString screenshot;
    int tab = -1;
    while (!arguments.isEmpty()) {
        if (arguments.first().startsWith(kScreenshotOption))
            screenshot = arguments.takeFirst().mid(kScreenshotOption.size());
        else if (arguments.first().startsWith(kTabOption))
            tab = arguments.takeFirst().mid(kTabOption.size()).toInt();
        else
            break;
    }

    quarrow::AppState state;
    state.ProgramDir = QCoreApplication::applicationDirPath();
    state.ConfigDir = quarrow::ResolveConfigDir(state.ProgramDir);
    state.HomeDir = QDir::homePath();

    // The engine outlives the window, whose session holds its event handlers.
    std::unique_ptr<quarrow::ZipEngine> engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    QObject::connect(&window, &quarrow::MainWindow::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Where the user left, or on a first start the sample file area; a screenshot run shows
    // what it was given.
    window.startWhereLeft = screenshot.isEmpty();
    window.startUp(arguments, quarrow::MainWindow::Fill::AfterFirstPaint);
    window.show();
    if (!screenshot.isEmpty())
        QTimer::singleShot(300, &window,
                           [&window, screenshot, tab] { takeScreenshot(window, screenshot, tab); });
    return app.exec();
}
