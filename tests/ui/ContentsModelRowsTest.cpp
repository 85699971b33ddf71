// The contents table keeps its rows compactly; what it shows must be the rows the engine's
// listing gave, whatever the names' character set.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <algorithm>

#include "batch/Session.h"
#include "support/ZipFixtures.h"
#include "ui/ContentsTable.h"
#include "archive/ZipEngine.h"

namespace quarrow {
namespace {

// The order is that of the model's columns, so the result compares cell by cell with what the
// table shows.
QStringList Cells(const ContentsRow& r) {
    return {r.name, r.date, r.time, r.size, r.packed, r.ratio, r.path};
}

// Reads through the model's display role, as a view does, and not from the stored rows.
QStringList Cells(const ContentsModel& model, int row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells << model.index(row, column).data().toString();
    return cells;
}

TEST(ContentsModelRows, TheTableShowsEveryListedRowAsItWasListed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath("made.zip");
    // The names cover plain ASCII, a folder, an accented letter, a 304-character name, and
    // characters of three and four UTF-8 bytes, the last a surrogate pair in QString.
    ASSERT_TRUE(test::MakeZip(made, {{"FILE_ID.DIZ", "diz"},
                                     {"docs/", {}},
                                     {"docs/deep/r\xc3\xa9sum\xc3\xa9.txt", "utf-8"},
                                     {QString(300, QLatin1Char('n')) + ".txt", "long name"},
                                     {"\xe4\xb8\x96\xe7\x95\x8c/\xf0\x9f\x98\x80.nfo", "wide"},
                                     {"empty.dat", {}}}));
    const QStringList archives = {
        made,
        test::Corpus("libzip-regress/test-cp437.zip"),
        test::Corpus("cpython-zipfile/zip_cp437_header.zip"),
        test::Corpus("libzip-regress/testfile-UTF8.zip"),
        test::Corpus("go-archive-zip/utf8-osx.zip"),
        test::Corpus("go-archive-zip/utf8-infozip.zip"),
    };
    for (const QString& archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        std::unique_ptr<ZipEngine> engine = createZipEngine();
        QVector<ContentsRow> listed;
        ContentsModel model;
        QAbstractItemModelTester tester(&model);
        engine->Listing = [&](const ListingEntry& e) {
            // The plain list is the reference the model's cells are held against; both get the
            // same entry.
            listed << ContentsRowFor(e);
            model.append(ContentsRowFor(e));
        };
        engine->ArchivePath = archive;
        engine->FileSpec = QStringLiteral("*.*");
        ASSERT_EQ(engine->ListContents(), 0);
        // An empty listing would let the comparisons below pass with nothing compared.
        ASSERT_FALSE(listed.isEmpty());
        ASSERT_EQ(model.rowCount(), listed.size());
        for (int i = 0; i < listed.size(); ++i) EXPECT_EQ(Cells(model, i), Cells(listed[i])) << i;

        // Sorted by any column, each row keeps its cells together.
        QVector<QStringList> want;
        for (const ContentsRow& r : listed) want << Cells(r);
        // Both sides are put in one canonical order, so the comparison ignores where the model
        // puts a row and fails only if a row is lost, doubled or has cells mixed with another's.
        std::sort(want.begin(), want.end());
        for (int column = 0; column < model.columnCount(); ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                model.sort(column, order);
                QVector<QStringList> shown;
                for (int i = 0; i < model.rowCount(); ++i) shown << Cells(model, i);
                std::sort(shown.begin(), shown.end());
                EXPECT_EQ(shown, want) << column;
            }
        }
        // Column -1 names no column, which in Qt's models stands for no sorting; the removal then
        // has to take exactly one row.
        model.sort(-1);
        model.removeAt(0);
        EXPECT_EQ(model.rowCount(), listed.size() - 1);
    }
}

}  // namespace
}  // namespace quarrow
