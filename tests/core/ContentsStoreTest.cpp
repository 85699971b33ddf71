/*
 * Checks that a ContentsStore gives back the rows put into it, text for text, whatever their
 * characters and lengths. A plain QVector of ContentsRow serves as the model: the same rows and
 * the same changes go to both, and then the two are compared by size and by index. MixedRows
 * supplies the awkward rows for the first two tests, while the last one builds thousands of its
 * own. Same decides equality and Shown makes a failing row readable.
 */
#include <gtest/gtest.h>

#include <QVector>
#include <algorithm>
#include <functional>

#include "core/ContentsStore.h"
#include "support/QtPrinters.h"

namespace quarrow {
namespace {

// Compares the seven texts one by one, so a value that slipped into a neighbouring column counts
// as a difference.
bool Same(const ContentsRow& a, const ContentsRow& b) {
    return a.name == b.name && a.date == b.date && a.time == b.time && a.size == b.size &&
           a.packed == b.packed && a.ratio == b.ratio && a.path == b.path;
}

// Empty fields still show as adjacent bars: the first row of MixedRows gives
// "readme.txt|08-15-97|02:18| 1234| 567| 54%|". Callers cut the text to 80 characters because one
// field may hold 70000.
QString Shown(const ContentsRow& r) {
    return QStringList{r.name, r.date, r.time, r.size, r.packed, r.ratio, r.path}.join('|');
}

// Rows of every kind the engines list: Latin-1 only, CP437 art decoded to box characters,
// UTF-8 names beyond Latin-1, empty fields, a long path.
QVector<ContentsRow> MixedRows() {
    // Numbers carry a leading blank except "-40%", so a store that trimmed or reparsed them would
    // fail. The last path has 70000 characters, more than a 16-bit length can count.
    return {
        {"readme.txt", "08-15-97", "02:18", " 1234", " 567", " 54%", ""},
        {QString::fromUtf8("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97.nfo"), "01-02-03", "04:05", " 10",
         " 10", " 0%", "docs"},
        {QString::fromUtf8("caf\xc3\xa9 \xc3\xbc.txt"), "12-31-99", "23:59", " 0", " 0", " 0%",
         QString::fromUtf8("d\xc3\xa9j\xc3\xa0")},
        {QString::fromUtf8("\xe4\xb8\x96\xe7\x95\x8c"), "06-07-08", "09:10", " 5000000000",
         " 4000000000", " 20%", QString::fromUtf8("\xe4\xb8\x96/\xf0\x9f\x98\x80")},
        {"<dir>", "", "", " 0", "", "", "a/b/c"},
        {"", "", "", "", "", "", ""},
        {"long", "01-01-80", "00:00", " 1", " 1", "-40%", QString(70000, QLatin1Char('x'))},
    };
}

TEST(ContentsStoreTest, EveryRowComesBackAsItWasAdded) {
    const QVector<ContentsRow> rows = MixedRows();
    ContentsStore store;
    for (const ContentsRow& r : rows) store.append(r);
    ASSERT_EQ(store.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(Shown(rows[i]).left(80).toStdString());
        EXPECT_TRUE(Same(store.at(i), rows[i])) << Shown(store.at(i)).left(80).toStdString();
        // Reading a single column must agree with the whole row that at() returns.
        EXPECT_EQ(store.text(i, ContentsStore::Name), rows[i].name);
        EXPECT_EQ(store.text(i, ContentsStore::Path), rows[i].path);
        EXPECT_EQ(store.text(i, ContentsStore::Ratio), rows[i].ratio);
    }
    const QVector<ContentsRow> back = store.toVector();
    ASSERT_EQ(back.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) EXPECT_TRUE(Same(back[i], rows[i])) << i;
}

TEST(ContentsStoreTest, InsertRemoveReorderAndClearKeepTheRowsTogether) {
    const QVector<ContentsRow> rows = MixedRows();
    struct Case {
        const char* what;
        std::function<void(ContentsStore&, QVector<ContentsRow>&)> change;
    };
    const QVector<Case> cases = {
        {"a row inserted at the front and one in the middle",
         [&](ContentsStore& s, QVector<ContentsRow>& want) {
             // The second index counts the row just put in front, so the second insert lands
             // between the original rows 0 and 1.
             s.insert(0, rows[3]);
             want.insert(0, rows[3]);
             s.insert(2, rows[1]);
             want.insert(2, rows[1]);
         }},
        {"the first, a middle and the last row removed",
         [](ContentsStore& s, QVector<ContentsRow>& want) {
             // The list is built once, before the first removal. With seven rows it is 0, 2, 4:
             // after two removals five rows are left and 4 is the last. The original rows 0, 3 and
             // 6 go.
             for (int at : {0, 2, int(want.size()) - 3}) {
                 s.remove(at);
                 want.remove(at);
             }
         }},
        {"an index outside the rows removes nothing",
         [](ContentsStore& s, QVector<ContentsRow>&) {
             s.remove(-1);
             s.remove(s.size());
         }},
        {"reversed",
         [](ContentsStore& s, QVector<ContentsRow>& want) {
             // For seven rows the order is 6, 5, ... 0, and it names each row exactly once.
             QVector<int> order;
             for (int i = int(want.size()) - 1; i >= 0; --i) order << i;
             s.reorder(order);
             std::reverse(want.begin(), want.end());
         }},
        {"cleared, then filled again",
         [&](ContentsStore& s, QVector<ContentsRow>& want) {
             s.clear();
             EXPECT_TRUE(s.isEmpty());
             want.clear();
             s.append(rows[2]);
             want << rows[2];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentsStore store;
        QVector<ContentsRow> want = rows;
        for (const ContentsRow& r : rows) store.append(r);
        // Each case starts from a freshly filled store, so no case depends on the one before it.
        c.change(store, want);
        ASSERT_EQ(store.size(), want.size());
        for (int i = 0; i < want.size(); ++i)
            EXPECT_TRUE(Same(store.at(i), want[i]))
                << i << ": " << Shown(store.at(i)).left(80).toStdString();
    }
}

TEST(ContentsStoreTest, RowsAcrossManyTextBlocksComeBackWhole) {
    // Enough text to fill several blocks, with empty and wide rows between, and rows that
    // keep their texts aside (a name too long for a block, a date of another form).
    QVector<ContentsRow> rows;
    for (int i = 0; i < 6000; ++i) {
        ContentsRow r{QString("entry%1-%2.txt").arg(i).arg(QString(i % 37, QLatin1Char('x'))),
                      "01-02-03", "04:05", QString(" %1").arg(i * 7), QString(" %1").arg(i),
                      QString(" %1%").arg(i % 100), QString("dir%1").arg(i % 13)};
        // This reset must come before the changes below, which would otherwise be wiped out. Row 0
        // meets three of the conditions and ends up with a name of 70000 letters and six empty
        // fields.
        if (i % 500 == 0) r = ContentsRow{};
        if (i % 777 == 0) r.name = QString::fromUtf8("\xe4\xb8\x96") + r.name;
        if (i % 1999 == 0) r.name = QString(70000, QLatin1Char('n'));
        if (i % 2500 == 1) r.date = "8-1-97";
        rows << r;
    }
    ContentsStore store;
    for (const ContentsRow& r : rows) store.append(r);
    ASSERT_EQ(store.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(Same(store.at(i), rows[i])) << i << ": " << Shown(store.at(i)).left(80).toStdString();
}

}  // namespace
}  // namespace quarrow
