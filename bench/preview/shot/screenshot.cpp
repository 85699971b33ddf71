// Pictures of the main window after the start-up preview of one archive: the description
// page and the NFO page, each saved as PNG.

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "core/AppState.h"
#include "core/Config.h"
#include "ui/MainWindow.h"
#include "archive/LibzipEngine.h"

// Starts the real window on one archive, lets the event loop run for 600 ms, then grabs two tab
// pages from a timer callback. The callback ends the loop with the count of failed saves, so after
// a normal run the exit status is 0 only when both pictures were written.
int main(int argc, char** argv) {
    quarrow::PrepareTimeZone();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE CONFIGDIR OUTPREFIX\n", argv[0]);
        return 2;
    }
    quarrow::AppState state;
    state.ProgramDir = args[2];
    state.ConfigDir = args[2];
    state.HomeDir = QDir::homePath();
    auto engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    window.startUp({args[1]});
    window.resize(1100, 860);
    window.show();
    const QString prefix = args[3];
    int failures = 0;
    QTimer::singleShot(600, &window, [&] {
        window.tabs()->setCurrentIndex(0);
        // Lets the layout and paint events of the page switch run before the picture is taken.
        QCoreApplication::processEvents();
        if (!window.grab().save(prefix + "-diz.png")) ++failures;
        window.tabs()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        if (!window.grab().save(prefix + "-nfo.png")) ++failures;
        QCoreApplication::exit(failures);
    });
    return app.exec();
}
