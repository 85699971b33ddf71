#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTimer>
#include <memory>

#include "batch/Preview.h"
#include "core/AppState.h"
#include "core/Config.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"
#include "zip/LibzipEngine.h"
#include "zip/ZipEngine.h"

namespace {

// Hidden option for the documentation: "--screenshot=FILE" lists the current directory,
// previews its first archive as a click would, writes a picture of the window to FILE and
// ends.
const QString kScreenshotOption = QStringLiteral("--screenshot=");

void takeScreenshot(quarrow::MainWindow& window, const QString& file) {
    window.directoryChanged();
    quarrow::FileTable* table = window.fileTable();
    if (table->model()->rowCount() > 0) {
        const QModelIndex first = table->model()->index(0, 0);
        table->selectionModel()->setCurrentIndex(
            first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (window.session())
            quarrow::ClickPreview(*window.session());
        else
            window.rebuildSelection();
    }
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

    QStringList arguments = app.arguments().mid(1);
    QString screenshot;
    if (!arguments.isEmpty() && arguments.first().startsWith(kScreenshotOption))
        screenshot = arguments.takeFirst().mid(kScreenshotOption.size());

    quarrow::AppState state;
    state.ProgramDir = QCoreApplication::applicationDirPath();
    state.ConfigDir = quarrow::ResolveConfigDir(state.ProgramDir);
    state.HomeDir = QDir::homePath();

    // The engine outlives the window, whose session holds its event handlers.
    std::unique_ptr<quarrow::ZipEngine> engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    QObject::connect(&window, &quarrow::MainWindow::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.startUp(arguments);
    window.show();
    if (!screenshot.isEmpty())
        QTimer::singleShot(300, &window,
                           [&window, screenshot] { takeScreenshot(window, screenshot); });
    return app.exec();
}
