// Runs the process operation over every archive of a directory, as the window would, and
// prints its time, peak memory and the longest stretch without a chance for the window to
// take input.
//
// bench-batch <archive-dir> <work-dir> <nfo-file> <comment-file> <shitlist names...>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "QuietUi.h"
#include "batch/DoProcess.h"
#include "batch/Session.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;

namespace {

// Uses the run's status and event calls as a stopwatch: each marks a moment when a real window
// could have taken input, so the longest time between two of them is the longest freeze.
class BenchUi : public bench::QuietUi {
public:
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int boxes = 0;

    void SetStatus(const QString&) override { tick(); }
    void processEvents() override { tick(); }
    // Since last starts at 0, the first gap runs from the clock's start: calls at 5, 40 and 45 ms
    // give gaps of 5, 35 and 5, so longestGap is 35. The clock must be running before the first
    // call.
    void tick() {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    }
    // Answers at once with the box's default button, so the run never waits for a user.
    MsgAnswer messageBox(const MessageBox& box) override {
        ++boxes;
        return box.defaultButton;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s archive-dir work-dir nfo-file comment-file names...\n",
                     argv[0]);
        return 2;
    }
    PrepareTimeZone();
    AppState state;
    const QDir archives(args[1]);
    for (const QString& name :
         archives.entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name))
        state.Dolist << archives.filePath(name);
    state.settings.WorkPath = args[2];
    state.settings.NfoFile = args[3];
    state.settings.CommentFile = args[4];
    state.settings.RandomNfo = 1;
    state.settings.CompressLevel = 2;
    // The names are optional: with only the four paths given, mid(5) yields an empty list.
    state.Shitlist = args.mid(5);

    BenchUi ui;
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    // Counted before the run, so the figure is the archives queued, whatever the run does to
    // Dolist.
    const int count = int(state.Dolist.size());
    ui.clock.start();
    DoProcess(session);
    const double seconds = ui.clock.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("archives %d seconds %.3f peak_kb %ld longest_gap_ms %lld messages %lld bad %lld\n",
                count, seconds, usage.ru_maxrss, static_cast<long long>(ui.longestGap),
                static_cast<long long>(state.statusOfFiles.messages.size()),
                static_cast<long long>(state.statusOfFiles.badZips.size()));
    // Messages go to stderr, which leaves stdout with the one line of figures.
    for (const QString& line : state.statusOfFiles.messages)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    return 0;
}
