// The window's first map, as the program starts: the application, the main window built and
// started up on a directory, shown, until its first paint reaches the screen. Prints the wall
// clock (CLOCK_REALTIME, ns) at that paint, so that a script that took the time before it
// started the driver has the whole start-up, the loading of the libraries included:
//
//   bench-firstmap DIR   -> "painted_ns <ns>"
//
// Run it under xvfb-run with QT_QPA_PLATFORM=xcb for a real window system's map.

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/AppState.h"
#include "core/Config.h"
#include "ui/MainWindow.h"
#include "archive/LibzipEngine.h"
#include "archive/ZipEngine.h"

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == window_ && !done_) {
            done_ = true;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("painted_ns %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    quarrow::PrepareTimeZone();
    QApplication app(argc, argv);
    app.setApplicationName(quarrow::kProgramTitle);
    if (argc > 1) QDir::setCurrent(QString::fromLocal8Bit(argv[1]));

    quarrow::AppState state;
    state.ProgramDir = QCoreApplication::applicationDirPath();
    state.ConfigDir = quarrow::ResolveConfigDir(state.ProgramDir);
    state.HomeDir = QDir::homePath();
    std::unique_ptr<quarrow::ZipEngine> engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    FirstPaint clock(&window);
    window.installEventFilter(&clock);
    window.startUp({});
    window.show();
    return app.exec();
}
