// The window's first map, as the program starts: the application, the main window built and
// started up on a directory, shown, until its first paint reaches the screen; then until the
// table is filled. Prints the wall clock (CLOCK_REALTIME, ns) at both, so that a script that
// took the time before it started the driver has the whole start-up, the loading of the
// libraries included:
//
//   bench-firstmap DIR [now]   -> "painted_ns <ns>", "filled_ns <ns>"
//
// "now" fills the table before the window is shown (the start-up as it was), for comparison.
//
// Run it under xvfb-run with QT_QPA_PLATFORM=xcb for a real window system's map.

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/AppState.h"
#include "core/Config.h"
#include "ui/MainWindow.h"
#include "archive/LibzipEngine.h"
#include "archive/ZipEngine.h"

namespace {

void PrintClock(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%s %lld\n", what, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(quarrow::MainWindow* window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == window_ && !painted_) {
            painted_ = true;
            PrintClock("painted_ns");
            waitForFill();
        }
        return false;
    }

private:
    // The table filled: the start-up is over.
    void waitForFill() {
        if (window_->startedUp()) {
            PrintClock("filled_ns");
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return;
        }
        QTimer::singleShot(0, this, [this] { waitForFill(); });
    }

    quarrow::MainWindow* window_;
    bool painted_ = false;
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
    const bool now = argc > 2 && std::strcmp(argv[2], "now") == 0;
    window.startUp({}, now ? quarrow::MainWindow::Fill::Now
                           : quarrow::MainWindow::Fill::AfterFirstPaint);
    window.show();
    return app.exec();
}
