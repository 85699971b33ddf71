// A contents table sorted by a column before a listing fills it: after a preview or a batch it
// holds exactly the archive's entries, in the order of that column.

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

#include "MainWindowFixture.h"
#include "batch/Session.h"
#include "ui/ContentsTable.h"

namespace quarrow::test {
namespace {

struct Entry {
    QString path, name;
    qint64 size = 0;
    bool operator==(const Entry&) const = default;
};

// An entry name and size per shown row, in table order.
QVector<Entry> Shown(const ContentsModel& model) {
    QVector<Entry> shown;
    for (const ContentsRow& row : model.rows())
        shown << Entry{row.path, row.name, row.size.trimmed().toLongLong()};
    return shown;
}

QVector<Entry> SortedCopy(QVector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.path, a.name, a.size) < std::tie(b.path, b.name, b.size);
    });
    return entries;
}

class ContentsSortedListingTest : public MainWindowTest {
protected:
    QVector<Entry> entries;

    void SetUp() override {
        MainWindowTest::SetUp();
        // Names in no order, letter case mixed, sizes apart from the names' order, in folders.
        std::vector<int> numbers(3000);
        std::iota(numbers.begin(), numbers.end(), 0);
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
        QVector<FixtureEntry> files;
        for (const int n : numbers) {
            const QString name = (n % 3 ? QStringLiteral("file%1.txt") : QStringLiteral("FILE%1.TXT"))
                                     .arg(n, 4, 10, QLatin1Char('0'));
            const QString folder = QStringLiteral("d%1").arg(n % 7);
            const QByteArray data((n * 37) % 501, char('a' + n % 26));
            files << FixtureEntry{folder + QLatin1Char('/') + name, data, true};
            entries << Entry{folder, name, qint64(data.size())};
        }
        ASSERT_TRUE(MakeZip(inDir(QStringLiteral("many.zip")), files));
        goTo(dir.path());
        window->show();
        QApplication::processEvents();
    }
    ContentsModel* contents() const { return window->contentsTable()->contents(); }
    // Whether the rows are in the order of column under order (the comparison of a row with
    // the one after it).
    template <typename Less>
    static bool InOrder(const QVector<Entry>& rows, Less less) {
        for (int i = 1; i < rows.size(); ++i)
            if (less(rows[i], rows[i - 1])) return false;
        return true;
    }
};

TEST_F(ContentsSortedListingTest, APreviewIntoASortedTableListsEveryEntryInThatOrder) {
    const auto byName = [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    };
    const auto bySizeDown = [](const Entry& a, const Entry& b) { return a.size > b.size; };
    const struct {
        int column;
        Qt::SortOrder order;
        std::function<bool(const Entry&, const Entry&)> less;
    } cases[] = {
        {0, Qt::AscendingOrder, byName},
        {3, Qt::DescendingOrder, bySizeDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        window->contentsTable()->sortByColumn(c.column, c.order);
        clickFileRow();
        const QVector<Entry> shown = Shown(*contents());
        ASSERT_EQ(shown.size(), entries.size());
        EXPECT_EQ(SortedCopy(shown), SortedCopy(entries));
        EXPECT_TRUE(InOrder(shown, c.less));
        // The user's order is kept: the heading still says so.
        const QHeaderView* header = window->contentsTable()->horizontalHeader();
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), c.order);
    }
}

TEST_F(ContentsSortedListingTest, TheListingAtTheEndOfATestTakesTheTablesOrder) {
    window->contentsTable()->sortByColumn(0, Qt::DescendingOrder);
    window->selectAllFiles();
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    const QVector<Entry> shown = Shown(*contents());
    ASSERT_EQ(shown.size(), entries.size());
    EXPECT_EQ(SortedCopy(shown), SortedCopy(entries));
    EXPECT_TRUE(InOrder(shown, [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) > 0;
    }));
}

// What the engine lists of the archive, as contents-table rows in listing order.
QVector<QStringList> Listed(const QString& archive) {
    QVector<QStringList> rows;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    engine->Listing = [&rows](const ListingEntry& e) {
        const ContentsRow r = ContentsRowFor(e);
        rows << QStringList{r.name, r.date, r.time, r.size, r.packed, r.ratio, r.path};
    };
    engine->ArchivePath = archive;
    engine->FileSpec = QStringLiteral("*.*");
    EXPECT_EQ(engine->ListContents(), 0);
    return rows;
}

// The cells the table shows, row by row.
QVector<QStringList> ShownCells(const QAbstractItemModel& model) {
    QVector<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

TEST_F(ContentsSortedListingTest, EveryTestListsTheArchiveOnceInListingOrder) {
    const QVector<QStringList> listed = Listed(inDir(QStringLiteral("many.zip")));
    ASSERT_EQ(listed.size(), entries.size());
    // After a preview of the same archive, and once more after the first test.
    clickFileRow();
    ASSERT_EQ(ShownCells(*contents()), listed);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        window->selectAllFiles();
        window->toolbarButtonClicked(QStringLiteral("test"));
        waitForBatch();
        EXPECT_EQ(ShownCells(*contents()), listed);
        EXPECT_EQ(window->contentsRows().size(), entries.size());
    }
}

TEST_F(ContentsSortedListingTest, RowsChosenAfterATestIntoASortedTableAreTheRowsShown) {
    // The archive previewed first: what the table shows after the test is the test's listing.
    clickFileRow();
    ContentsTable* table = window->contentsTable();
    table->sortByColumn(3, Qt::DescendingOrder);
    window->selectAllFiles();
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    ASSERT_EQ(contents()->rowCount(), entries.size());
    ASSERT_TRUE(table->isVisible());
    // Sorted on its own, without a click on the heading: the largest first.
    const QVector<Entry> shown = Shown(*contents());
    EXPECT_TRUE(InOrder(shown, [](const Entry& a, const Entry& b) { return a.size > b.size; }));
    EXPECT_EQ(shown.first().size, 500);

    // A click on the third row shown, a shift-click on the sixth: the commands get those rows.
    const auto at = [table](int row) { return table->visualRect(table->model()->index(row, 0)).center(); };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at(2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(5));
    ASSERT_EQ(window->selectedContentsRows(), (QVector<int>{2, 3, 4, 5}));
    const QVector<ContentsRow> rows = window->contentsRows();
    for (const int row : window->selectedContentsRows()) {
        EXPECT_EQ(rows[row].name, table->model()->index(row, 0).data().toString());
        EXPECT_EQ(rows[row].size, table->model()->index(row, 3).data().toString());
    }
}

// A row of the model tests: its name and date, the rest alike.
ContentsRow ModelRow(const char* name, const char* date = "01-01-01") {
    ContentsRow r;
    r.name = QString::fromLatin1(name);
    r.date = QString::fromLatin1(date);
    r.time = QStringLiteral("12:00");
    r.size = QStringLiteral(" 1");
    return r;
}

QStringList NamesOf(const ContentsModel& model) {
    QStringList list;
    for (const ContentsRow& r : model.rows()) list << r.name;
    return list;
}

// A listing handed over whole (from a batch's worker) is one insertion of every row, in
// listing order after the rows already there; a sorted table puts them in place when it ends.
TEST(ContentsSortedModel, AWholeListingIsOneInsertionAndSortsWhenItEnds) {
    ContentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each row's size is its name's length.
    auto rows = [](std::initializer_list<const char*> names) {
        QVector<ContentsRow> list;
        for (const char* name : names) {
            ContentsRow r = ModelRow(name);
            r.size = QStringLiteral(" ") + QString::number(qstrlen(name));
            list << r;
        }
        return list;
    };
    const auto names = [&] { return NamesOf(model); };
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append(rows({"c", "A"}));
    model.append(rows({"bb", "d"}));
    model.append(QVector<ContentsRow>());
    EXPECT_EQ(names(), (QStringList{"c", "A", "bb", "d"}));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 2);
    EXPECT_EQ(inserted[1][2].toInt(), 3);
    EXPECT_EQ(model.index(2, 3).data().toString(), QStringLiteral(" 2"));

    model.sort(0, Qt::AscendingOrder);
    model.clear();
    model.append(rows({"z", "x", "Y"}));
    model.listed();
    EXPECT_EQ(names(), (QStringList{"x", "Y", "z"}));
    // By size, the longest name first; unannounced, the end comes with the event loop.
    model.sort(3, Qt::DescendingOrder);
    model.clear();
    model.append(rows({"b", "ccc", "aa"}));
    QApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{"ccc", "aa", "b"}));
}

TEST(ContentsSortedModel, RowsOfAListingTakeTheirPlacesWhenItEnds) {
    ContentsModel model;
    QAbstractItemModelTester tester(&model);
    const auto row = [](const char* name) { return ModelRow(name); };
    const auto names = [&] { return NamesOf(model); };
    model.sort(0, Qt::AscendingOrder);
    for (const char* name : {"c", "A", "b"}) model.append(row(name));
    model.listed();
    EXPECT_EQ(names(), (QStringList{"A", "b", "c"}));

    // A listing whose end nobody tells is in order once the event loop has turned.
    model.clear();
    for (const char* name : {"z", "x", "Y"}) model.append(row(name));
    QApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{"x", "Y", "z"}));
}

TEST(ContentsSortedModel, DatesOfAnotherFormSortAsTheirTextAmongTheOthers) {
    ContentsModel model;
    const auto row = [](const char* name, const char* date) { return ModelRow(name, date); };
    const auto names = [&] { return NamesOf(model); };
    const struct {
        const char* what;
        QVector<ContentsRow> rows;
        QStringList ascending, descending;
    } cases[] = {
        // Equal dates keep their listing order either way.
        {"the engine's form only",
         {row("a", "12-31-05"), row("b", "01-02-99"), row("c", "06-15-80"), row("d", "06-15-80")},
         {"c", "d", "b", "a"},
         {"a", "b", "c", "d"}},
        // "1999" keys as 199912:00, after 1999-01-02 and before 2005.
        {"one date of another form",
         {row("a", "12-31-05"), row("odd", "1999"), row("b", "01-02-99"), row("c", "06-15-80")},
         {"c", "b", "odd", "a"},
         {"a", "odd", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.clear();
        for (const ContentsRow& r : c.rows) model.append(r);
        model.sort(1, Qt::AscendingOrder);
        EXPECT_EQ(names(), c.ascending);
        model.sort(1, Qt::DescendingOrder);
        EXPECT_EQ(names(), c.descending);
    }
}

}  // namespace
}  // namespace quarrow::test
