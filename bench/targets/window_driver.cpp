// The TEST command in the real main window (offscreen), as a user starts it: every archive
// of a directory selected, the toolbar's TEST clicked, until the window is idle again (the
// batch over, its summary line written and the current row shown: the command has ended).
// Prints the time, the longest gap between two paints of the window while the batch ran,
// the longest stall of a 10 ms timer (the event loop held up), and how long after the batch
// ended (the window left its busy state) the Status of Files window it opens was first
// painted:
//
//   bench-window DIR [RUNS] [JOBS] [ABORT_MS]
//   -> "run N: <ms> ms, longest paint gap <ms> ms, longest timer stall <ms> ms, <paints> paints,
//      status of files painted after <ms> ms"
//      and finally "median_ms <ms> paint_gap_ms <ms> stall_ms <ms> status_paint_ms <ms>" (gaps:
//      the largest of the runs)
//
// QT_QPA_PLATFORM=xcb under xvfb-run measures the paint as a window system delivers it.
//
// JOBS: the workers (0, the default: one per core). ABORT_MS above 0: "Abort" is clicked that
// long after TEST, and the time from the click until the window is idle again is the abort
// latency (until the busy state ends); the last line then also has "abort_ms <ms>" (the
// largest of the runs) and
// "done <n>", the archives of the last run that were tested before the batch stopped.

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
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
#include "ui/StatusFrame.h"
#include "archive/LibzipEngine.h"

namespace {

// Records when any widget of the main window was painted, when its busy state ended and
// when the Status of Files window was first painted after that. Every event passes here, so
// the end is seen at the first event after it, even when the rest of the command (its summary,
// the preview of the current row, which lets events run) follows within the same turn of the
// event loop.
class PaintClock : public QObject {
public:
    explicit PaintClock(quarrow::MainWindow* window) : window_(window) { clock_.start(); }
    bool recording = false;
    std::vector<qint64> paints;  // ms
    // Set by arm(), once the batch has started: when it left the busy state, and the first
    // paint of the Status of Files window after that (-1 until then).
    qint64 busyEnd = -1;
    qint64 statusPaint = -1;

    void arm() {
        busyEnd = statusPaint = -1;
        armed_ = true;
    }
    void disarm() { armed_ = false; }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (armed_ && busyEnd < 0 && !window_->isBusy()) busyEnd = clock_.elapsed();
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (recording && widget && widget->window() == window_)
                paints.push_back(clock_.elapsed());
            if (armed_ && busyEnd >= 0 && statusPaint < 0 && widget &&
                widget->window()->objectName() == QLatin1String("FrmBad"))
                statusPaint = clock_.elapsed();
        }
        return false;
    }
    qint64 now() const { return clock_.elapsed(); }

private:
    quarrow::MainWindow* window_;
    QElapsedTimer clock_;
    bool armed_ = false;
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
    const int jobs = argc > 3 ? std::max(0, atoi(argv[3])) : 0;
    const int abortAfterMs = argc > 4 ? std::max(0, atoi(argv[4])) : 0;

    QTemporaryDir config;
    quarrow::AppState state;
    state.ProgramDir = state.ConfigDir = state.HomeDir = config.path();
    auto engine = quarrow::createZipEngine();
    quarrow::MainWindow window(state, engine.get());
    window.startUp({});
    state.BatchJobs = jobs;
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
    qint64 worstGap = 0, worstStall = 0, worstAbort = -1, worstStatusPaint = 0;
    bool statusMissed = false;  // a run whose window was not painted within 5 s
    int lastDone = 0;
    QTimer aborter;
    aborter.setSingleShot(true);
    qint64 clickedAt = -1;
    QObject::connect(&aborter, &QTimer::timeout, [&] {
        QPushButton* abort = window.statusFrame()->abortButton();
        if (!window.isBusy() || !abort->isEnabled()) return;
        clickedAt = clock.now();
        abort->click();
    });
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
        clickedAt = -1;
        clock.disarm();
        window.toolbarButtonClicked(QStringLiteral("test"));
        // The batch entered its busy state within the click.
        clock.arm();
        if (abortAfterMs > 0) aborter.start(abortAfterMs);
        // The batch runs off the window's thread: wait until the command has ended.
        while (window.batchInProgress())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        const qint64 end = clock.busyEnd >= 0 ? clock.busyEnd : clock.now();
        // The window the batch opens, until it has been painted (at most 5 s after the end).
        while (clock.statusPaint < 0 && clock.now() - end < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 statusPaint = clock.statusPaint < 0 ? -1 : clock.statusPaint - end;
        clock.disarm();
        if (statusPaint < 0)
            statusMissed = true;
        else
            worstStatusPaint = std::max(worstStatusPaint, statusPaint);
        aborter.stop();
        if (clickedAt >= 0) worstAbort = std::max(worstAbort, end - clickedAt);
        lastDone = window.statusFrame()->overallBar()->value();
        clock.recording = false;
        ticker.stop();
        qint64 gap = 0, last = start;
        for (qint64 p : clock.paints) {
            if (p > end) break;  // while the batch ran
            gap = std::max(gap, p - last);
            last = p;
        }
        gap = std::max(gap, end - last);
        worstGap = std::max(worstGap, gap);
        worstStall = std::max(worstStall, stall);
        std::printf("run %d: %.1f ms, longest paint gap %lld ms, longest timer stall %lld ms, "
                    "%zu paints, %lld bad archives, status of files painted after %lld ms\n",
                    i + 1, ms.back(), qlonglong(gap), qlonglong(stall), clock.paints.size(),
                    qlonglong(state.statusOfFiles.badZips.size()), qlonglong(statusPaint));
        std::fflush(stdout);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms %.1f paint_gap_ms %lld stall_ms %lld status_paint_ms %lld",
                ms[ms.size() / 2], qlonglong(worstGap), qlonglong(worstStall),
                qlonglong(statusMissed ? -1 : worstStatusPaint));
    if (abortAfterMs > 0) std::printf(" abort_ms %lld done %d", qlonglong(worstAbort), lastDone);
    std::printf("\n");
    return 0;
}
