// Times the scan of one directory into the file table, two ways:
//   window: the real main window (offscreen) refreshing its listing, pop-up and all;
//   model:  the listing, the rows and the table model alone.
//   listing: the names alone.
// Prints one line per way: "<way> <median ms> <rows> <bar moves>".

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/AppState.h"
#include "core/DirectoryScan.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"
#include "ui/ScanProgressWindow.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-scan DIR [RUNS]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir config;
    quarrow::AppState state;
    state.ProgramDir = state.ConfigDir = state.HomeDir = config.path();
    quarrow::MainWindow window(state, nullptr);
    window.startUp({});
    window.show();
    window.directoryPane()->setPath(dir);

    int barMoves = 0;
    QObject::connect(window.scanProgress()->bar(), &QProgressBar::valueChanged,
                     [&barMoves] { ++barMoves; });
    std::vector<double> windowMs;
    for (int i = 0; i < runs; ++i) {
        barMoves = 0;
        QElapsedTimer timer;
        timer.start();
        window.directoryChanged();  // "Refresh File Listing"
        windowMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const int windowRows = window.fileTable()->model()->rowCount();

    std::vector<double> modelMs;
    int modelRows = 0;
    for (int i = 0; i < runs; ++i) {
        quarrow::FileTableModel model;
        QElapsedTimer timer;
        timer.start();
        const QStringList names = quarrow::ListFiles(dir);
        model.setRows(quarrow::ScanRows(dir, names));
        const QString totals = quarrow::TotalsText(model.rows());
        modelMs.push_back(timer.nsecsElapsed() / 1e6);
        modelRows = model.rowCount();
        if (totals.isEmpty()) return 1;
    }

    std::vector<double> listingMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QStringList names = quarrow::ListFiles(dir);
        listingMs.push_back(timer.nsecsElapsed() / 1e6);
        if (names.size() != modelRows) return 1;
    }

    std::printf("window %.1f %d %d\n", median(windowMs), windowRows, barMoves);
    std::printf("model %.1f %d 0\n", median(modelMs), modelRows);
    std::printf("listing %.1f %d 0\n", median(listingMs), modelRows);
    return 0;
}
