/*
 * Checks how a listing event of the engine becomes a row of the contents table. ContentsRowFor
 * cuts the entry name into name and folder, splits the date text and formats the numbers; an
 * optional previous row lets it share texts, which must not alter the result. The last test goes
 * through a Session, which attaches itself to the engine's Listing event, appends a row to the
 * interface for each event and detaches when it ends. No archive is needed, as the entries are
 * made up by hand.
 */
#include <gtest/gtest.h>

#include <QVector>

#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"

namespace quarrow {
namespace {

// Sets the five fields that the rows are made from and leaves the rest of the event at its
// defaults.
ListingEntry entry(const QString& name, qint64 size, qint64 packed, const QString& when,
                   qint16 ratio) {
    ListingEntry e;
    e.EntryName = name;
    e.EntrySize = size;
    e.PackedSize = packed;
    e.EntryDateTime = when;
    e.EntryRatio = ratio;
    return e;
}

TEST(ContentsRowTest, ListingRowTable) {
    // The expected row is filled by position, so its values must follow the order of the
    // ContentsRow members.
    struct Case {
        const char* what;
        ListingEntry in;
        ContentsRow out;  // name, date, time, size, packed, ratio, path
    };
    // The date is the first 8 characters of the text and the time its last 5, so "8-1-97" gives
    // "-1-97" as the time. Numbers that are not negative get a leading space where a minus sign
    // would stand. The name is what follows the last slash or backslash; a name that ends in a
    // slash is a folder, shown as <dir> with its own path.
    const QVector<Case> cases = {
        {"top-level entry",
         entry("readme.txt", 1234, 567, "08-15-97 02:18", 54),
         {"readme.txt", "08-15-97", "02:18", " 1234", " 567", " 54%", ""}},
        {"nested entry: name and folder path",
         entry("docs/setup/install.txt", 10, 10, "01-02-03 04:05", 0),
         {"install.txt", "01-02-03", "04:05", " 10", " 10", " 0%", "docs/setup"}},
        {"folder entry",
         entry("docs/", 0, 0, "12-31-99 23:59", 0),
         {"<dir>", "12-31-99", "23:59", " 0", " 0", " 0%", "docs"}},
        {"backslash-separated name from a DOS archiver",
         entry("docs\\a.txt", 5, 7, "01-02-03 04:05", -40),
         {"a.txt", "01-02-03", "04:05", " 5", " 7", "-40%", "docs"}},
        {"size 0 and a ratio of -3",
         entry("empty.dat", 0, 2, "06-07-08 09:10", -3),
         {"empty.dat", "06-07-08", "09:10", " 0", " 2", "-3%", ""}},
        {"sizes past 32 bits",
         entry("big.iso", 5000000000LL, 4000000000LL, "06-07-08 09:10", 20),
         {"big.iso", "06-07-08", "09:10", " 5000000000", " 4000000000", " 20%", ""}},
        {"date text shorter than 8: the whole text, time its last 5",
         entry("a", 1, 1, "8-1-97", 0),
         {"a", "8-1-97", "-1-97", " 1", " 1", " 0%", ""}},
        {"date text shorter than 5: both the whole text",
         entry("a", 1, 1, "1:02", 0),
         {"a", "1:02", "1:02", " 1", " 1", " 0%", ""}},
        {"no date text", entry("a", 1, 1, "", 0), {"a", "", "", " 1", " 1", " 0%", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContentsRow row = ContentsRowFor(c.in);
        // Compared cell by cell, so that a failure names the column that is wrong.
        EXPECT_EQ(row.name, c.out.name);
        EXPECT_EQ(row.date, c.out.date);
        EXPECT_EQ(row.time, c.out.time);
        EXPECT_EQ(row.size, c.out.size);
        EXPECT_EQ(row.packed, c.out.packed);
        EXPECT_EQ(row.ratio, c.out.ratio);
        EXPECT_EQ(row.path, c.out.path);
    }
}

// A row made after another shares the texts they have in common; it must read as a row made
// alone, whatever the row before it held.
TEST(ContentsRowTest, TheRowBeforeChangesNoText) {
    // Neighbours here agree in some texts and differ in others, such as the same folder with
    // another minute or the same folder written with a backslash, so that a wrongly reused text
    // shows up.
    const QVector<ListingEntry> entries = {
        entry("docs/a.txt", 1, 1, "01-02-03 04:05", 0),
        entry("docs/b.txt", 2, 1, "01-02-03 04:05", 50),      // same folder and time
        entry("docs/sub/c.txt", 3, 3, "01-02-03 04:06", 0),   // a deeper folder, another minute
        entry("docs/c.txt", 4, -1, "01-02-03 04:06", 0),       // back up, no packed size
        entry("docs\\d.txt", 5, 5, "01-02-03 04:06", 0),      // the same folder, backslashed
        entry("e.txt", 6, 6, "8-1-97", 0),                     // no folder, a short date
        entry("docs/f.txt", 7, 7, "8-1-97", 0),
        entry("docs/", 0, 0, "", 0),                           // a folder, no date
        entry("docs/g.txt", -1, 2, "12-31-99 23:59", -100),
    };
    const auto cells = [](const ContentsRow& r) {
        return QStringList{r.name, r.date, r.time, r.size, r.packed, r.ratio, r.path};
    };
    // Every entry is tried after every entry, itself included: 81 pairs for the nine entries, not
    // just those in listing order.
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].EntryName.toStdString());
        for (int before = 0; before < entries.size(); ++before) {
            const ContentsRow previous = ContentsRowFor(entries[before]);
            EXPECT_EQ(cells(ContentsRowFor(entries[i], &previous)), cells(ContentsRowFor(entries[i])))
                << "after " << entries[before].EntryName.toStdString();
        }
    }
    const ContentsRow a = ContentsRowFor(entries[0]);
    const ContentsRow b = ContentsRowFor(entries[1], &a);
    EXPECT_EQ(b.size, " 2");
    EXPECT_EQ(b.ratio, " 50%");
    // A negative number takes its minus sign in place of the leading space.
    EXPECT_EQ(ContentsRowFor(entries[8]).size, "-1");
    EXPECT_EQ(ContentsRowFor(entries[8]).ratio, "-100%");
}

TEST(ContentsRowTest, SessionAppendsOneRowPerListingEventInOrder) {
    AppState state;
    test::FakeUi ui;
    test::ScriptedEngine engine;
    {
        // The constructor attaches the Listing handler; without a live session the calls below
        // would invoke an empty function, which throws.
        Session session(state, ui, engine);
        engine.Listing(entry("b.txt", 1, 1, "01-01-01 01:01", 0));
        engine.Listing(entry("a/", 0, 0, "01-01-01 01:01", 0));
        engine.Listing(entry("a/c.txt", 1, 1, "01-01-01 01:01", 0));
    }
    // The rows must outlive the session, since they belong to the interface. They stay in the
    // order of the events, with no sorting of folders or names.
    ASSERT_EQ(ui.contents.size(), 3);
    EXPECT_EQ(ui.contents[0].name, "b.txt");
    EXPECT_EQ(ui.contents[1].name, "<dir>");
    EXPECT_EQ(ui.contents[2].name, "c.txt");
    EXPECT_EQ(ui.contents[2].path, "a");
    EXPECT_FALSE(engine.Listing) << "the session disconnects its handlers when it ends";
}

}  // namespace
}  // namespace quarrow
