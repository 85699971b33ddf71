/*
 * Checks how UpdateSelection turns a table of files and a mask of selected rows into a batch of
 * full paths, a label with count and total size, and one name to show. Table() supplies five rows
 * and Rows() the matching mask. The batch and the last index land in AppState, while the label and
 * the name come back in SelectionResult. Each test has its own AppState, sometimes filled
 * beforehand or used for several calls, to show what a call replaces and what it keeps.
 */
#include <gtest/gtest.h>

#include "core/Selection.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// The sizes add up to 1,003,500 bytes. Two rows are empty files, so a selection can have a count
// above zero and a total of zero.
QVector<FileRow> Table() {
    const std::pair<const char*, qint64> rows[] = {
        {"a.zip", 1000}, {"b.zip", 0}, {"c.zip", 2500}, {"d.zip", 0}, {"e.zip", 1000000}};
    QVector<FileRow> table;
    for (const auto& [name, size] : rows) {
        FileRow r;
        r.name = name;
        r.size = size;
        table << r;
    }
    return table;
}

// Takes row numbers 1 to 5 only: the mask has five entries to match Table(), and each number is
// lowered by one to index it.
QVector<bool> Rows(std::initializer_list<int> oneBased) {
    QVector<bool> selected(5, false);
    for (int i : oneBased) selected[i - 1] = true;
    return selected;
}

}  // namespace

TEST(UpdateSelection, BuildsTheBatchInTableOrder) {
    struct Case {
        const char* what;
        QVector<bool> selected;
        // Counted from 0, with -1 for no focus, unlike the row numbers given to Rows().
        int currentRow;
        QStringList batch;
        QString label, name;
        // The highest selected row counted from 1, wherever the focus is: rows 1 and 3 with the
        // focus on row 5 give 3.
        int lastIndex;
    };
    // Sizes in parentheses are the total divided by 1024: 1,000,000 / 1024 = 976.56, shown as
    // 976.6. A total of zero has no parentheses.
    const Case cases[] = {
        {"rows 2 and 5, the focus on row 5",
         Rows({2, 5}),
         4,
         {"/z/b.zip", "/z/e.zip"},
         " 2 Files 1,000,000 bytes (976.6 KiB)",
         "e.zip",
         5},
        {"every row, the focus on row 3",
         Rows({1, 2, 3, 4, 5}),
         2,
         {"/z/a.zip", "/z/b.zip", "/z/c.zip", "/z/d.zip", "/z/e.zip"},
         " 5 Files 1,003,500 bytes (980.0 KiB)",
         "c.zip",
         5},
        {"only zero-byte archives",
         Rows({2, 4}),
         1,
         {"/z/b.zip", "/z/d.zip"},
         " 2 Files 0 bytes",
         "b.zip",
         4},
        {"no focus: the first selected row",
         Rows({3, 4}),
         -1,
         {"/z/c.zip", "/z/d.zip"},
         " 2 Files 2,500 bytes (2.4 KiB)",
         "c.zip",
         4},
        {"the focus on an unselected row: the first selected row",
         Rows({1, 3}),
         4,
         {"/z/a.zip", "/z/c.zip"},
         " 2 Files 3,500 bytes (3.4 KiB)",
         "a.zip",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        // A path from an earlier batch, which must be gone after the call.
        state.Dolist = {"/old/left-over.zip"};
        const SelectionResult r = UpdateSelection(state, Table(), c.selected, c.currentRow, "/z/");
        EXPECT_EQ(state.Dolist, c.batch);
        EXPECT_EQ(r.selectedText, c.label);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(state.LastIndex, c.lastIndex);
    }
}

TEST(UpdateSelection, NothingSelectedEmptiesTheBatchAndKeepsLastIndex) {
    AppState state;
    state.Dolist = {"/z/a.zip"};
    // A value other than zero, so that a reset would show.
    state.LastIndex = 3;
    const SelectionResult r = UpdateSelection(state, Table(), Rows({}), 2, "/z/");
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_EQ(r.selectedText, " 0 Files 0 bytes");
    EXPECT_TRUE(r.name.isEmpty());
    EXPECT_EQ(state.LastIndex, 3);

    const SelectionResult empty = UpdateSelection(state, {}, {}, -1, "/z/");
    EXPECT_EQ(empty.selectedText, " 0 Files 0 bytes");
}

TEST(UpdateSelection, RebuildingTwiceNeverDuplicatesAndJoinsTheRootOnce) {
    AppState state;
    UpdateSelection(state, Table(), Rows({1, 2, 3}), 0, "/");
    // The second call works on the same state; appending to the old batch would give six paths
    // instead of three.
    const SelectionResult r = UpdateSelection(state, Table(), Rows({1, 2, 3}), 0, "/");
    EXPECT_EQ(state.Dolist, (QStringList{"/a.zip", "/b.zip", "/c.zip"}));
    EXPECT_EQ(r.selectedText, " 3 Files 3,500 bytes (3.4 KiB)");
    // A directory given without its separator gets exactly one.
    UpdateSelection(state, Table(), Rows({5}), 4, "/z");
    EXPECT_EQ(state.Dolist, QStringList{"/z/e.zip"});
}

TEST(UpdateSelection, LastIndexReachesRowsOfALargeTable) {
    QVector<FileRow> table(50000);
    for (int i = 0; i < table.size(); ++i) table[i].name = QStringLiteral("r%1.zip").arg(i);
    QVector<bool> selected(table.size(), false);
    // Index 39999 is row 40000, beyond the 32767 that a signed 16-bit integer can hold.
    selected[39999] = true;
    AppState state;
    UpdateSelection(state, table, selected, 39999, QStringLiteral("/d/"));
    EXPECT_EQ(state.LastIndex, 40000);
    EXPECT_EQ(state.Dolist, QStringList{QStringLiteral("/d/r39999.zip")});
}
