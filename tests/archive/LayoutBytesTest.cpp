// A layout holds the central directory's bytes once and its entries' names and records view
// them. The views must show the file's own bytes wherever the layout goes (copied, moved, the
// layout read from destroyed), after the buffer grew through many reads, and for the entries
// read before a damaged record; bytes taken from an entry must outlive the layout. Run under
// the sanitizers as well: a view left on freed or moved bytes is a use after free there.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "support/QtPrinters.h"
#include "archive/EntryFacts.h"
#include "archive/StructureFixtures.h"
#include "archive/ZipEngine.h"
#include "archive/ZipStructure.h"

namespace quarrow {
namespace {

using namespace quarrow::test;

struct Made {
    QByteArray bytes;
    QList<QByteArray> names;
    QList<QByteArray> comments;
};

// count stored entries after prefix bytes the offsets do not count (a stub prepended as it
// is); names of differing lengths, every seventh record with an extra block and a comment.
// Thousands of entries make a directory several read chunks long.
Made MakeArchive(int count, int prefix) {
    Made m;
    m.bytes = QByteArray(prefix, 'S');
    QByteArray central;
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            QByteArray("folder-") + QByteArray::number(i % 13) + "/" +
            QByteArray(i % 29, 'n') + "entry" + QByteArray::number(i) + ".txt";
        const QByteArray data = QByteArray::number(i * 7919);
        const quint32 offset = quint32(m.bytes.size() - prefix);
        m.bytes += RawLocal(name, data) + data;
        QByteArray record = RawCentral(name, data, offset);
        QByteArray comment;
        if (i % 7 == 0) {
            QByteArray extra;
            Append16(extra, 0xcafe);
            Append16(extra, 3);
            extra += "xyz";
            comment = "comment of " + QByteArray::number(i);
            Write16(record, 30, quint16(extra.size()));
            Write16(record, 32, quint16(comment.size()));
            record += extra + comment;
        }
        central += record;
        m.names << name;
        m.comments << comment;
    }
    const quint32 centralOffset = quint32(m.bytes.size() - prefix);
    m.bytes += central + RawEnd(quint16(count), quint32(central.size()), centralOffset);
    return m;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

// Every entry of layout shows the file's bytes: its record where the directory holds it, its
// name, extra field and comment as made.
void ExpectViewsOfFile(const ZipLayout& layout, const Made& m, size_t entries) {
    ASSERT_EQ(layout.entries.size(), entries);
    for (size_t i = 0; i < entries; ++i) {
        const ZipCentralEntry& e = layout.entries[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(e.record, m.bytes.mid(e.recordOffset, e.record.size()));
        ASSERT_EQ(e.name, m.names[qsizetype(i)]);
        ASSERT_EQ(e.comment(), m.comments[qsizetype(i)]);
        ASSERT_EQ(e.extra().size(), m.comments[qsizetype(i)].isEmpty() ? 0 : 7);
    }
}

TEST(LayoutBytes, EntriesShowTheFileWhereverTheLayoutGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int prefix : {0, 777}) {
        SCOPED_TRACE(prefix);
        // Some 900 KB of central directory: read in four chunks, its buffer moved as it grew.
        const Made m = MakeArchive(12000, prefix);
        const QString path = Write(dir, "many.zip", m.bytes);

        auto read = std::make_unique<ZipLayout>();
        ASSERT_EQ(ReadLayout(path, *read), ZipResult::Success);
        EXPECT_EQ(read->bias, prefix);
        ExpectViewsOfFile(*read, m, 12000);
        EXPECT_EQ(CheckStructure(path, *read), ZipResult::Success);

        ZipLayout copy = *read;
        ZipLayout moved = std::move(*read);
        read.reset();
        ExpectViewsOfFile(moved, m, 12000);
        ExpectViewsOfFile(copy, m, 12000);

        // What is taken from an entry stays when every layout is gone.
        EntryFacts facts;
        ASSERT_TRUE(CentralEntryFacts(copy.entries[4242], 4242, facts));
        QByteArray record = copy.entries[4242].record;
        record.detach();
        ZipLayout last = std::move(copy);
        moved = ZipLayout();
        ExpectViewsOfFile(last, m, 12000);
        last = ZipLayout();
        EXPECT_EQ(facts.rawName, m.names[4242]);
        EXPECT_EQ(facts.name, QString::fromLatin1(m.names[4242]));
        EXPECT_EQ(record.mid(46, m.names[4242].size()), m.names[4242]);
    }
}

TEST(LayoutBytes, EntriesBeforeADamagedRecordShowTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Made m = MakeArchive(12000, 0);
    // Record 9000's signature, some 690 KB into the directory, breaks.
    const qsizetype central = m.bytes.indexOf(QByteArray("PK\x01\x02", 4));
    qsizetype at = central;
    for (int i = 0; i < 9000; ++i) at = m.bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 1);
    m.bytes[at + 1] = 'X';
    const QString path = Write(dir, "damaged.zip", m.bytes);

    ZipLayout layout;
    StructureProblem problem;
    ASSERT_EQ(ReadLayout(path, layout, &problem), ZipResult::Corrupted);
    EXPECT_EQ(problem.entry, 9000);
    const ZipLayout kept = std::move(layout);
    ExpectViewsOfFile(kept, m, 9000);
}

}  // namespace
}  // namespace quarrow
