// The file table's release-check columns: ordered by the value they show (a set's volume by
// number, descriptions good before broken before missing), rows not checked below the others,
// and the marks of earlier sessions shown again while their archives are as they were checked.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "MainWindowFixture.h"
#include "core/ReleaseMarksFile.h"
#include "ui/FileTableModel.h"

namespace quarrow::test {
namespace {

// The name is only text for the failure trace. The column is looked up by its heading, and
// expected lists the file names from top to bottom after the sort.
struct SortCase {
    const char* name;
    const char* column;
    Qt::SortOrder order;
    QStringList expected;
};

TEST(ReleaseColumnsSort, EachColumnSortsByItsValue) {
    const QString dir = QStringLiteral("/area");
    // Keyed by the directory, a slash and the file name. The models below are given the address of
    // this hash, so it is declared before them and outlives them.
    QHash<QString, ReleaseMarks> marks;
    const auto mark = [&](const char* name, const char* diz, const char* nfo, const char* set, const char* dupe) {
        ReleaseMarks m;
        m.diz = diz;
        m.nfo = nfo;
        m.set = set;
        m.dupe = dupe;
        marks.insert(dir + "/" + name, m);
    };
    // As text, "10/15" would come before "2/15"; by number, volume 2 comes first. The two volumes
    // numbered 2 are then told apart by their count, so "2/3" precedes "2/15".
    mark("a.zip", "OK", "yes", "10/15", "");
    mark("b.zip", "too wide", "no", "2/15", "y.zip");
    mark("c.zip", "missing", "no", "?/15", "");
    mark("e.zip", "OK", "yes", "2/3", "X.zip");
    // d.zip was never checked
    QVector<FileRow> rows;
    for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"}) rows.append({name, "1", "", "", 1, {}});

    // Descending is not the ascending list reversed: d.zip stays last both ways. Equal values
    // don't swap either, as a.zip and e.zip, both "OK", stand in that order in both DIZ cases.
    const SortCase cases[] = {
        {"volumes by number, then by count; an unknown volume after them", "Set", Qt::AscendingOrder,
         {"e.zip", "b.zip", "a.zip", "c.zip", "d.zip"}},
        {"the other way, the unchecked row still last", "Set", Qt::DescendingOrder,
         {"c.zip", "a.zip", "b.zip", "e.zip", "d.zip"}},
        {"good descriptions, then broken rules, then none", "DIZ", Qt::AscendingOrder,
         {"a.zip", "e.zip", "b.zip", "c.zip", "d.zip"}},
        {"missing descriptions first the other way", "DIZ", Qt::DescendingOrder,
         {"c.zip", "b.zip", "a.zip", "e.zip", "d.zip"}},
        {"an NFO before none", "NFO", Qt::AscendingOrder, {"a.zip", "e.zip", "b.zip", "c.zip", "d.zip"}},
        {"duplicates by name without regard to case, the others below", "Dupe", Qt::AscendingOrder,
         {"e.zip", "b.zip", "a.zip", "c.zip", "d.zip"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileTableModel model;
        // Watches the model's signals and indexes while it is filled and sorted, and aborts the
        // run at the first breach of the item model contract.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rows);
        model.setReleaseColumns({"DIZ", "NFO", "Set", "Dupe"});
        model.setReleaseMarks(&marks, dir);
        // Release columns follow the built-in ones in the order they were set, so "Set", at index
        // 2 of the four, is column ColumnCount + 2.
        const int column = FileTableModel::ColumnCount + int(model.releaseColumns().indexOf(c.column));
        model.sort(column, c.order);
        QStringList names;
        for (const FileRow& row : model.rows()) names << row.name;
        EXPECT_EQ(names, c.expected);
    }
}

TEST(ReleaseColumnsSort, NewFindingsReorderATableSortedByTheirColumn) {
    QHash<QString, ReleaseMarks> marks;
    FileTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({{"one.zip", "1", "", "", 1, {}}, {"two.zip", "1", "", "", 1, {}}});
    model.setReleaseColumns({"Set"});
    model.setReleaseMarks(&marks, "/area");
    model.sort(FileTableModel::ColumnCount, Qt::AscendingOrder);
    ReleaseMarks first, second;
    first.set = "2/2";
    second.set = "1/2";
    marks.insert("/area/one.zip", first);
    marks.insert("/area/two.zip", second);
    // No second sort() follows, so the model itself has to apply the earlier sort to the new
    // values: "1/2" now belongs above "2/2", which puts two.zip first.
    model.setReleaseMarks(&marks, "/area");
    EXPECT_EQ(model.rows()[0].name, "two.zip");
}

class ReleaseMarksKeptTest : public MainWindowTest {};

TEST_F(ReleaseMarksKeptTest, ALaterSessionShowsTheMarksOfArchivesStillAsTheyWereChecked) {
    makeArchive("grp-set01.zip", "Set by GRP\r\n[01/03]\r\n");
    makeArchive("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n");
    makeArchive("gone.zip", "Gone\r\n");
    goTo(dir.path());
    window->rescanDirectory();
    window->action(QStringLiteral("MnuColSet"))->trigger();
    window->selectAllFiles();
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    waitForBatch();
    // Volumes 1 and 3 of 3 are present, so the 2 is the number of the absent volume and not a
    // count of absent ones.
    ASSERT_EQ(state.releaseMarks.value(inDir("grp-set03.zip")).set, "3/3, 2 missing");

    // Between the sessions one archive is rewritten and one removed.
    ASSERT_TRUE(MakeZip(inDir("grp-set03.zip"), {{"file_id.diz", "Set by GRP\r\n[03/04]\r\n"}, {"more.txt", "x"}}));
    QFile::remove(inDir("gone.zip"));
    AppState later = state;
    // With the copied marks cleared, a mark that the second window shows can't come from memory;
    // it must have been kept by the first session.
    later.releaseMarks.clear();
    TestWindow again(later, engine.get());
    again.startUp({});
    again.directoryPane()->setPath(dir.path());
    again.rescanDirectory();
    FileTableModel* model = again.fileTable()->model();
    const auto cell = [&](const QString& name) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rows()[row].name == name) return model->index(row, FileTableModel::ColumnCount).data().toString();
        // A name that is not listed gives a text of its own, so the check for an empty mark below
        // can't pass just because the row is absent.
        return QStringLiteral("(no row)");
    };
    // Still the mark of the first session, even though the other volume has been rewritten since:
    // only a change to the archive itself drops its mark.
    EXPECT_EQ(cell("grp-set01.zip"), "1/3, 2 missing");
    EXPECT_EQ(cell("grp-set03.zip"), "");  // changed since: its old mark says nothing of it
    // The kept marks leave out what is no longer there as it was checked.
    ASSERT_TRUE(SaveReleaseMarks(later, later.releaseMarks));
    const QHash<QString, ReleaseMarks> kept = LoadReleaseMarks(later);
    EXPECT_TRUE(kept.contains(inDir("grp-set01.zip")));
    EXPECT_FALSE(kept.contains(inDir("grp-set03.zip")));
    EXPECT_FALSE(kept.contains(inDir("gone.zip")));
}

}  // namespace
}  // namespace quarrow::test
