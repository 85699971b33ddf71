// Times the click preview of one archive through the real engine: the description and the
// NFO extracted into a work directory and put into text boxes, every entry listed as a
// contents row. Prints one line of figures per run and the median.
//
//   bench-preview ARCHIVE WORKDIR [RUNS]
//   bench-preview-table ARCHIVE WORKDIR [RUNS] [ORDER]
//
// bench-preview keeps the rows as the contents table keeps them; bench-preview-table lists
// them into the real contents table (the widget, not shown), in listing order or, with ORDER
// "name" or "size", sorted by that column as after a click on its heading (the rows are
// checked to be in that order). It links the window's library, which the first leaves out of
// its memory.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>

#include "QuietUi.h"
#include "batch/Preview.h"
#ifdef QUARROW_BENCH_TABLE
#include "ui/ContentsTable.h"
#endif
#include "archive/LibzipEngine.h"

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

#ifdef QUARROW_BENCH_TABLE
    // The real table the rows are listed into.
    ContentsTable* table = nullptr;
    void clearContents() override { table->contents()->clear(); }
    void addContentsRow(const ContentsRow& row) override { table->contents()->append(row); }
    void contentsListed() override { table->contents()->listed(); }
    const ContentsStore& store() const { return table->contents()->store(); }
#else
    const ContentsStore& store() const { return rows; }
#endif
};

// The rows are in ascending order of their names (without regard to letter case) or sizes.
bool sortedBy(const ContentsStore& rows, ContentsStore::Field field) {
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (field == ContentsStore::Size) {
            if (rows.text(i - 1, field).trimmed().toLongLong() >
                rows.text(i, field).trimmed().toLongLong())
                return false;
            continue;
        }
        const int order = rows.visit(i - 1, field, [&](auto a) {
            return rows.visit(i, field, [&](auto b) { return a.compare(b, Qt::CaseInsensitive); });
        });
        if (order > 0) return false;
    }
    return true;
}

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
    const QString order = args.size() > 4 ? args[4] : QString();
    if (!order.isEmpty() && order != QLatin1String("name") && order != QLatin1String("size")) {
        std::fprintf(stderr, "ORDER is name or size\n");
        return 2;
    }
    const bool sorted = !order.isEmpty();
    const auto field = order == QLatin1String("size") ? ContentsStore::Size : ContentsStore::Name;
    QDir().mkpath(workDir);

    AppState state;
    state.settings.WorkPath = workDir;
    state.NfoList = {QStringLiteral("group.nfo"), QStringLiteral("release.nfo")};
    BenchUi ui;
#ifdef QUARROW_BENCH_TABLE
    ContentsTable table;
    if (sorted) table.sortByColumn(int(field), Qt::AscendingOrder);
    ui.table = &table;
#else
    if (sorted) {
        std::fprintf(stderr, "a sorted table: bench-preview-table\n");
        return 2;
    }
#endif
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
        const bool ok = !ui.store().isEmpty() && ui.nfoBox.toPlainText().size() > 60000 &&
                        state.DizText != kNoDizText && (!sorted || sortedBy(ui.store(), field));
        std::printf(
            "run %d: %.1f ms, %lld rows, nfo %lld chars as \"%s\" (text box %.1f ms), "
            "description %lld chars%s\n",
            i + 1, ms.back(), qlonglong(ui.store().size()), qlonglong(ui.nfoBox.toPlainText().size()),
            qPrintable(ui.nfoCaption), double(ui.nfoBoxNs) / 1e6, qlonglong(state.DizText.size()),
            ok ? "" : "  INCOMPLETE");
        if (!ok) return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms %.1f\n", ms[ms.size() / 2]);
    return 0;
}
