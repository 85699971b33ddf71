// The TEST command in the real main window (offscreen), as a user starts it: every archive
// of a directory selected, the toolbar's TEST clicked, until the window is idle again.
// Prints the time, the longest gap between two paints of the window while the batch ran,
// and the longest stall of a 10 ms timer (the event loop held up):
//
//   bench-window DIR [RUNS]
//   -> "run N: <ms> ms, longest paint gap <ms> ms, longest timer stall <ms> ms, <paints> paints"
//      and finally "median_ms <ms> paint_gap_ms <ms> stall_ms <ms>" (gaps: the largest of the runs)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/AppState.h"
#include "ui/DirectoryPane.h"
#include "ui/MainWindow.h"
#include "zip/LibzipEngine.h"

namespace {

// Records when any widget of the main window was painted.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget* window) : window_(window) { clock_.start(); }
    bool recording = false;
    std::vector<qint64> paints;  // ms

    bool eventFilter(QObject* object, QEvent* event) override {
        if (recording && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->window() == window_) paints.push_back(clock_.elapsed());
        }
        return false;
    }
    qint64 now() const { return clock_.elapsed(); }

private:
    QWidget* window_;
    QElapsedTimer clock_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quarrow::PrepareTimeZone();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-window DIR [RUNS]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir config;
    quarrow::AppState state;
    state.ProgramDir = state.ConfigDir = state.HomeDir = config.path();
    auto engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    window.startUp({});
    window.resize(1000, 700);
    window.show();
    window.directoryPane()->setPath(dir);
    QCoreApplication::processEvents();

    PaintClock clock(&window);
    app.installEventFilter(&clock);
    qint64 lastTick = -1, stall = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 t = clock.now();
        if (lastTick >= 0) stall = std::max(stall, t - lastTick);
        lastTick = t;
    });

    std::vector<double> ms;
    qint64 worstGap = 0, worstStall = 0;
    for (int i = 0; i < runs; ++i) {
        window.selectAllFiles();
        clock.paints.clear();
        lastTick = -1;
        stall = 0;
        ticker.start();
        clock.recording = true;
        const qint64 start = clock.now();
        QElapsedTimer timer;
        timer.start();
        window.toolbarButtonClicked(QStringLiteral("test"));
        // The batch may run off the window's thread: wait until the window is idle again.
        while (window.isBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        const qint64 end = clock.now();
        clock.recording = false;
        ticker.stop();
        qint64 gap = 0, last = start;
        for (qint64 p : clock.paints) {
            gap = std::max(gap, p - last);
            last = p;
        }
        gap = std::max(gap, end - last);
        worstGap = std::max(worstGap, gap);
        worstStall = std::max(worstStall, stall);
        std::printf("run %d: %.1f ms, longest paint gap %lld ms, longest timer stall %lld ms, "
                    "%zu paints, %lld bad archives\n",
                    i + 1, ms.back(), qlonglong(gap), qlonglong(stall), clock.paints.size(),
                    qlonglong(state.statusOfFiles.badZips.size()));
        std::fflush(stdout);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms %.1f paint_gap_ms %lld stall_ms %lld\n", ms[ms.size() / 2],
                qlonglong(worstGap), qlonglong(worstStall));
    return 0;
}
