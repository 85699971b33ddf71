// The structure check reads local headers through windows of the file; window 0 reads each
// header on its own, as the check always did, and is the reference every window size must
// agree with: the same code, the same problem and the same entry ranges.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <utility>
#include <vector>

#include "archive/StructureFixtures.h"
#include "archive/ZipEngine.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

namespace quarrow {
namespace {

using namespace quarrow::test;
using zipformat::HeaderReader;

// The reference first; then the default, and sizes small enough that headers, names and
// extra fields cross window ends everywhere.
const qint64 kWindows[] = {0, HeaderReader::kMaxWindow, 8192, 4096, 100, 37, 1};

struct Outcome {
    qint16 code = -1;
    StructureProblem problem;
    std::vector<EntryRange> ranges;
    std::vector<int> seen;  // the entries ScanStructureOn handed on
};

void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.problem.entry, b.problem.entry);
    EXPECT_EQ(a.problem.what, b.problem.what);
    EXPECT_EQ(a.seen, b.seen);
    ASSERT_EQ(a.ranges.size(), b.ranges.size());
    for (size_t i = 0; i < a.ranges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.ranges[i].start, b.ranges[i].start);
        EXPECT_EQ(a.ranges[i].end, b.ranges[i].end);
        EXPECT_EQ(a.ranges[i].dataStart, b.ranges[i].dataStart);
    }
}

Outcome Check(const QString& path, const ZipLayout& layout, qint64 window) {
    Outcome o;
    zipformat::Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return o;
    o.code = zipformat::CheckStructureOn(fd.get(), layout, o.ranges, &o.problem, window);
    return o;
}

// The one-walk check; each may cut the file while it runs.
Outcome Scan(const QString& path, qint64 window,
             const std::function<void(int fd, int index)>& each = {}) {
    Outcome o;
    zipformat::Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (!fd.valid()) return o;
    ZipLayout layout;
    o.code = zipformat::ReadEndRecordsOn(fd.get(), layout, &o.problem);
    if (o.code) return o;
    o.code = zipformat::ScanStructureOn(
        fd.get(), layout,
        [&](int index, ZipCentralEntry&, const EntryRange& range) {
            o.seen.push_back(index);
            o.ranges.push_back(range);
            if (each) each(fd.get(), index);
            return true;
        },
        &o.problem, window);
    return o;
}

// Both checks of path agree with their reference at every window size; the reference
// outcome of CheckStructureOn is returned (code -1 when the layout does not read).
Outcome ExpectSameAtEveryWindow(const QString& path) {
    ZipLayout layout;
    if (ReadLayout(path, layout) != ZipResult::Success) return {};
    const Outcome reference = Check(path, layout, 0);
    const Outcome scanned = Scan(path, 0);
    for (qint64 window : kWindows) {
        SCOPED_TRACE("window " + std::to_string(window));
        ExpectSame(Check(path, layout, window), reference);
        ExpectSame(Scan(path, window), scanned);
    }
    return reference;
}

TEST(HeaderReader, EveryCorpusArchiveIsJudgedAsByAReadPerHeader) {
    int checked = 0, refused = 0;
    for (const QString& relative : CorpusArchives()) {
        SCOPED_TRACE(relative.toStdString());
        const Outcome o = ExpectSameAtEveryWindow(Corpus(relative));
        if (o.code < 0) continue;
        ++checked;
        if (o.code != ZipResult::Success) ++refused;
    }
    // A loop that compared nothing, or only sound archives, proves nothing.
    EXPECT_GT(checked, 100);
    EXPECT_GT(refused, 5);
}

// One entry of a hand-made archive: filler before its local header, and the local header's
// own name and extra field where they differ from the central record's.
struct Piece {
    Piece(QByteArray name, QByteArray data, qsizetype at = -1, QByteArray localExtra = {},
          QByteArray localName = {}, QByteArray descriptor = {})
        : name(std::move(name)),
          data(std::move(data)),
          at(at),
          localExtra(std::move(localExtra)),
          localName(std::move(localName)),
          descriptor(std::move(descriptor)) {}
    QByteArray name;
    QByteArray data;
    qsizetype at;            // where its local header starts: filler up to there
    QByteArray localExtra;   // written after the local name
    QByteArray localName;    // empty: the central name
    QByteArray descriptor;   // written after the data; sets bit 3 on both sides
    quint32 localCrc = 0;    // nonzero: a local CRC that disagrees
};

QByteArray Build(const std::vector<Piece>& pieces, bool reversed = false,
                 const QByteArray& comment = {}) {
    QByteArray body;
    std::vector<QByteArray> centrals;
    for (const Piece& p : pieces) {
        if (p.at > body.size()) body.append(QByteArray(p.at - body.size(), 'f'));
        const quint32 offset = quint32(body.size());
        QByteArray local = RawLocal(p.localName.isEmpty() ? p.name : p.localName, p.data,
                                    quint16(p.localExtra.size()));
        QByteArray central = RawCentral(p.name, p.data, offset);
        if (!p.descriptor.isEmpty()) {
            Write16(local, 6, 0x0008);
            Write16(central, 8, 0x0008);
        }
        if (p.localCrc) Write32(local, 14, p.localCrc);
        body += local + p.localExtra + p.data + p.descriptor;
        centrals.push_back(central);
    }
    if (reversed) std::reverse(centrals.begin(), centrals.end());
    QByteArray central;
    for (const QByteArray& c : centrals) central += c;
    return body + central +
           RawEnd(quint16(pieces.size()), quint32(central.size()), quint32(body.size()), comment);
}

QByteArray ExtraBlock(quint16 id, const QByteArray& data, int claimed = -1) {
    QByteArray b;
    Append16(b, id);
    Append16(b, quint16(claimed < 0 ? data.size() : claimed));
    return b + data;
}

QByteArray Descriptor(const QByteArray& data) {
    QByteArray d;
    Append32(d, 0x08074b50);
    Append32(d, Crc(data));
    Append32(d, quint32(data.size()));
    Append32(d, quint32(data.size()));
    return d;
}

// An archive whose only central record points at offset; the local header bytes, if any,
// travel in the archive comment so that they can sit at the very end of the file.
QByteArray PointingAt(qint64 offsetFromEnd, const QByteArray& commentTail, bool pastEnd = false) {
    const QByteArray data;
    const QByteArray central0 = RawCentral("a", data, 0);
    const qint64 total = central0.size() + 22 + commentTail.size();
    const quint32 offset = pastEnd ? quint32(total + offsetFromEnd) : quint32(total - offsetFromEnd);
    const QByteArray central = RawCentral("a", data, offset);
    return central + RawEnd(1, quint32(central.size()), 0, commentTail);
}

TEST(HeaderReader, EdgesOfWindowsAndOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = "payload bytes";
    const QByteArray longName(5000, 'n');
    QByteArray otherName = longName;
    otherName[otherName.size() - 1] = 'X';
    QByteArray local30 = RawLocal("a", {}).left(30);  // announces a 1-byte name it lacks
    QByteArray longExtraHeader = RawLocal("a", {}, 0xffff);

    std::vector<Piece> many;
    for (int i = 0; i < 3000; ++i) many.push_back({QByteArray::number(i) + ".txt", data});
    std::vector<Piece> manyBad = many;
    manyBad[1999].localCrc = 0x12345678;
    // A stored entry whose data holds a whole second entry that a record of its own names:
    // listed after the entry it lies in, and before it.
    const QByteArray inner = RawLocal("b", data) + data;
    const QByteArray nested = RawLocal("a", inner) + inner;
    const auto nestedArchive = [&](bool innerFirst) {
        const QByteArray outer = RawCentral("a", inner, 0), within = RawCentral("b", data, 31);
        const QByteArray central = innerFirst ? within + outer : outer + within;
        return nested + central + RawEnd(2, quint32(central.size()), quint32(nested.size()));
    };

    struct Case {
        const char* what;
        QByteArray archive;
        qint16 code;
        const char* why;
        int entry;
    };
    const Case cases[] = {
        {"a header across a window's end",
         Build({{"a", data}, {"b", data, 4096 - 13}, {"c", data}}), 0, "", -1},
        {"a header across the end of the first window of a later page",
         Build({{"a", data, 3 * 4096 - 29}, {"b", data}}), 0, "", -1},
        {"a long name across windows", Build({{"a", data}, {longName, data, 4096 - 40}}), 0, "",
         -1},
        {"a long name that differs in its last byte, past the window",
         Build({{"a", data}, {longName, data, 4096 - 40, {}, otherName}}), 160,
         "local name differs", 1},
        {"an extra field across windows",
         Build({{"a", data, 8192 - 20, ExtraBlock(0xcafe, QByteArray(60000, 'e'))}}), 0, "", -1},
        {"an extra field malformed past the window",
         Build({{"a", data, 4096 - 20,
                 ExtraBlock(0xcafe, QByteArray(5000, 'e')) + ExtraBlock(0xbeef, "short", 100)}}),
         160, "local extra field is malformed", 0},
        {"a data descriptor across a window's end",
         Build({{"a", data, 4096 - 30 - 1 - qsizetype(data.size()) - 7, {}, {}, Descriptor(data)},
                {"b", data}}),
         0, "", -1},
        {"a data descriptor cut off by the central directory",
         Build({{"a", data, -1, {}, {}, Descriptor(data).left(8)}}), 160, "data descriptor", 0},
        {"headers listed backwards", Build(many, true), 0, "", -1},
        {"an entry inside the one listed before it", nestedArchive(false), 160, "overlap", 0},
        {"an entry inside the one listed after it", nestedArchive(true), 160, "overlap", 1},
        {"many small headers", Build(many), 0, "", -1},
        {"a bad header deep into the windows", Build(manyBad), 160, "local CRC differs", 1999},
        {"a header offset past the end of the file", PointingAt(100, {}, true), 160,
         "local header outside the file", 0},
        {"a header offset just past the last 30 bytes", PointingAt(29, QByteArray(40, 'c')), 160,
         "local header outside the file", 0},
        {"a header in the last 30 bytes, its name past the end", PointingAt(30, local30), 160,
         "local header runs past the end of the file", 0},
        {"a header at the very end whose extra runs past it",
         PointingAt(longExtraHeader.size(), longExtraHeader), 160,
         "local header runs past the end of the file", 0},
        {"a whole header at the very end, inside the end record",
         PointingAt(31, RawLocal("a", {})), 160, "overlap", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("case.zip");
        ASSERT_TRUE(WriteAll(path, c.archive));
        const Outcome o = ExpectSameAtEveryWindow(path);
        EXPECT_EQ(o.code, c.code);
        EXPECT_TRUE(o.problem.what.contains(c.why)) << o.problem.what.toStdString();
        EXPECT_EQ(o.problem.entry, c.entry);
    }
}

TEST(HeaderReader, AFileCutShortWhileItIsCheckedGivesTheSameCode) {
    // The file is cut after the first entry was handed on; the second entry's header lies
    // beyond every window read so far, so it is read after the cut.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray big(600 << 10, 'b');
    const QByteArray data(200, 's');
    const QByteArray archive =
        Build({{"big.bin", big}, {"second.txt", data, -1, {}, {}, Descriptor(data)}});
    const qint64 second = 30 + 7 + big.size();
    const qint64 descriptor = second + 30 + 10 + data.size();
    struct Cut {
        const char* what;
        qint64 size;
        qint16 code;
        const char* why;
    };
    const Cut cuts[] = {
        {"before the second header", second - 5, ZipResult::Corrupted, ""},
        {"inside the second header", second + 12, ZipResult::Corrupted, ""},
        {"inside the second name", second + 33, ZipResult::Corrupted, ""},
        {"inside the second entry's data", second + 150, ZipResult::CorruptedOther,
         "data descriptor"},
        {"inside the descriptor", descriptor + 6, ZipResult::CorruptedOther, "data descriptor"},
    };
    const QString path = dir.filePath("cut.zip");
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        std::vector<Outcome> outcomes;
        for (qint64 window : kWindows) {
            ASSERT_TRUE(WriteAll(path, archive));
            outcomes.push_back(Scan(path, window, [&](int fd, int index) {
                if (index == 0) {
                    ASSERT_EQ(::ftruncate(fd, cut.size), 0);
                }
            }));
        }
        EXPECT_EQ(outcomes[0].code, cut.code);
        EXPECT_TRUE(outcomes[0].problem.what.contains(cut.why))
            << outcomes[0].problem.what.toStdString();
        for (size_t i = 1; i < outcomes.size(); ++i) {
            SCOPED_TRACE("window " + std::to_string(kWindows[i]));
            ExpectSame(outcomes[i], outcomes[0]);
        }
    }
}

TEST(HeaderReader, ServesTheBytesOfTheFile) {
    // Requests in one reader's order: forward runs, a jump back, a jump far ahead, across
    // window ends, at the end, longer than a window, and past a cut.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes(40000, 0);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xff);
    const QString path = dir.filePath("bytes.bin");
    ASSERT_TRUE(WriteAll(path, bytes));
    const qint64 size = bytes.size();
    struct Request {
        qint64 offset;
        qint64 n;
    };
    const Request requests[] = {
        {0, 30},       {30, 94},         {4096 - 10, 30}, {8192 - 1, 2},   {100, 30},
        {20000, 64},   {20100, 5000},    {size - 30, 30}, {size - 1, 1},   {3, 35000},
        {16384, 4096}, {size - 4097, 4097}, {0, size},
    };
    for (qint64 window : kWindows) {
        SCOPED_TRACE("window " + std::to_string(window));
        zipformat::Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        HeaderReader in(fd.get(), size, window);
        for (const Request& r : requests) {
            SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.n));
            const char* p = in.at(r.offset, r.n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(QByteArray(p, r.n), bytes.mid(r.offset, r.n));
        }
        // The size the check took is larger than the file now is: what is still there reads,
        // what is gone fails as the end of the file.
        HeaderReader cut(fd.get(), size + 10000, window);
        for (const Request& r : requests) {
            const char* p = cut.at(r.offset, r.n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(QByteArray(p, r.n), bytes.mid(r.offset, r.n));
        }
        errno = 0;
        EXPECT_EQ(cut.at(size - 10, 30), nullptr);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(cut.at(size + 50, 30), nullptr);
        EXPECT_EQ(errno, 0);
        const char* p = cut.at(size - 10, 10);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(QByteArray(p, 10), bytes.right(10));
    }
}

}  // namespace
}  // namespace quarrow
