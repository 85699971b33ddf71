// Times the click preview of one archive through the real engine: the description and the
// NFO extracted into a work directory and put into text boxes, every entry listed as a
// contents row. Prints one line of figures per run and the median.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>

#include "QuietUi.h"
#include "batch/Preview.h"
#include "zip/LibzipEngine.h"

using namespace quarrow;

namespace {

// A window without a window: rows kept as the contents table keeps them, the two texts in
// real text boxes so their cost counts.
class BenchUi : public bench::QuietUi {
public:
    QString dir, name;
    QPlainTextEdit nfoBox, dizBox;
    QString nfoCaption, status;
    qint64 nfoBoxNs = 0;

    void SetStatus(const QString& text) override { status = text; }
    void processEvents() override { QCoreApplication::processEvents(); }
    QString currentDir() const override { return dir; }
    QString rebuildSelection() override { return name; }
    int listedFileCount() const override { return 1; }
    QString descriptionText() const override { return dizBox.toPlainText(); }
    void setDescriptionText(const QString& text) override { dizBox.setPlainText(text); }
    void setNfoText(const QString& text) override {
        QElapsedTimer t;
        t.start();
        nfoBox.setPlainText(text);
        nfoBoxNs = t.nsecsElapsed();
    }
    void setNfoCaption(const QString& caption) override { nfoCaption = caption; }
};

}  // namespace

int main(int argc, char** argv) {
    // As the program's main does before anything reads a time.
    PrepareTimeZone();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE WORKDIR [RUNS]\n", argv[0]);
        return 2;
    }
    const QFileInfo archive(args[1]);
    const QString workDir = args[2];
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    QDir().mkpath(workDir);

    AppState state;
    state.settings.WorkPath = workDir;
    state.NfoList = {QStringLiteral("group.nfo"), QStringLiteral("release.nfo")};
    BenchUi ui;
    ui.dir = archive.absolutePath() + QLatin1Char('/');
    ui.name = archive.fileName();
    auto engine = createZipEngine();
    if (!engine) {
        std::fprintf(stderr, "no zip engine\n");
        return 1;
    }
    Session session(state, ui, *engine);

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ClickPreview(session);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        const bool ok = !ui.rows.isEmpty() && ui.nfoBox.toPlainText().size() > 60000 &&
                        state.DizText != kNoDizText;
        std::printf(
            "run %d: %.1f ms, %lld rows, nfo %lld chars as \"%s\" (text box %.1f ms), "
            "description %lld chars%s\n",
            i + 1, ms.back(), qlonglong(ui.rows.size()), qlonglong(ui.nfoBox.toPlainText().size()),
            qPrintable(ui.nfoCaption), double(ui.nfoBoxNs) / 1e6, qlonglong(state.DizText.size()),
            ok ? "" : "  INCOMPLETE");
        if (!ok) return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms %.1f\n", ms[ms.size() / 2]);
    return 0;
}
