// Entries inflated whole by libdeflate against the same entries through zlib alone (the bound
// set to 0): the same outcome, bytes, slices handed to the sink and progress, for every entry
// of the corpus, for a table of good, damaged and edge-case entries and for many mutated
// streams.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/EntryInflate.h"
#include "archive/ZipStructure.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Everything a caller of the inflater can observe.
struct Seen {
    StreamOutcome outcome = StreamOutcome::Done;
    int systemError = 0;
    qint64 bytes = 0;
    std::vector<std::pair<qint64, quint32>> slices;  // size and CRC of each sink call
    std::vector<qint64> progress;                    // what afterChunk was given
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "outcome " << int(s.outcome) << ", error " << s.systemError << ", bytes " << s.bytes
        << ", " << s.slices.size() << " slices, " << s.progress.size() << " progress calls";
}

// Where a reader stops on its own: the afterChunk call or the sink call (counted from 1)
// that says no.
struct Stop {
    int cancelAt = 0;
    int sinkFailsAt = 0;
};

Seen ReadOne(EntryInflater& inflater, const EntryData& entry, Stop stop = {}) {
    Seen s;
    const auto afterChunk = [&](qint64 done) {
        s.progress.push_back(done);
        return int(s.progress.size()) != stop.cancelAt;
    };
    const auto sink = [&](const char* data, qint64 n) {
        s.slices.emplace_back(n, quint32(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(n))));
        return int(s.slices.size()) != stop.sinkFailsAt;
    };
    const StreamResult r = inflater.read(entry, afterChunk, sink);
    s.outcome = r.outcome;
    s.systemError = r.systemError;
    s.bytes = r.bytes;
    return s;
}

Fd openRead(const QString& path) {
    return Fd(::open(QFile::encodeName(path).constData(), O_RDONLY));
}

// The entries of an archive as the one-pass test reads them; empty when its structure fails
// (the engine then reads through libzip).
std::vector<EntryData> Entries(const QString& path) {
    ZipLayout layout;
    std::vector<EntryRange> ranges;
    if (ReadLayout(path, layout) != 0 || layout.split || CheckStructure(path, layout, ranges) != 0)
        return {};
    std::vector<EntryData> entries;
    for (size_t i = 0; i < layout.entries.size(); ++i) {
        const ZipCentralEntry& c = layout.entries[i];
        if (c.encrypted() || !EntryInflater::handles(c.method)) continue;
        // Far beyond the bound both ways go through zlib; a 4 GiB entry would take seconds.
        if (c.uncompressedSize > quint64(8 * EntryInflater::kWholeLimit)) continue;
        entries.push_back(
            {ranges[i].dataStart, c.compressedSize, c.uncompressedSize, c.crc, c.method});
    }
    return entries;
}

// Every entry in order through one inflater, as a test of the archive goes.
std::vector<Seen> ReadEntries(const QString& path, const std::vector<EntryData>& entries,
                              qint64 limit, qint64* whole = nullptr) {
    const Fd fd = openRead(path);
    EXPECT_GE(fd.get(), 0) << path.toStdString();
    EntryInflater inflater(fd.get());
    inflater.setWholeLimit(limit);
    std::vector<Seen> seen;
    for (const EntryData& e : entries) seen.push_back(ReadOne(inflater, e));
    if (whole) *whole += inflater.inflatedWhole();
    return seen;
}

// A block of noise repeated: deflates to a small fraction of its size.
QByteArray Repeated(qint64 size) {
    const QByteArray block = LetterNoise(1000, 99);
    QByteArray b;
    b.reserve(size);
    while (b.size() < size)
        b.append(block.left(int(std::min<qint64>(block.size(), size - b.size()))));
    return b;
}

// One final dynamic block holding data in literals, declaring litCodes length codes (of 8 and
// 9 bits, a complete code) and distCodes distance codes (one of 1 bit, the rest unused); each
// code length is sent in 2 bits.
QByteArray DynamicBlock(int litCodes, int distCodes, const QByteArray& data) {
    QByteArray out;
    int bits = 0, count = 0;
    const auto put = [&](quint32 v, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= int((v >> i) & 1) << count;
            if (++count == 8) {
                out.append(char(bits));
                bits = count = 0;
            }
        }
    };
    const auto code = [&](quint32 c, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) put((c >> i) & 1, 1);
    };
    std::vector<int> lengths(size_t(512 - litCodes), 8);
    lengths.resize(size_t(litCodes), 9);
    std::vector<quint32> codes(lengths.size());
    // Canonical codes: the 8-bit ones count up from 0, the 9-bit ones follow.
    for (size_t i = 0; i < lengths.size(); ++i)
        codes[i] =
            lengths[i] == 8 ? quint32(i) : quint32(2 * (512 - litCodes) + (i - (512 - litCodes)));
    // The code-length code: 0, 1, 8 and 9 in 2 bits each, canonical in that order.
    const std::map<int, quint32> lengthCode{{0, 0}, {1, 1}, {8, 2}, {9, 3}};
    put(1, 1);  // final
    put(2, 2);  // dynamic
    put(quint32(litCodes - 257), 5);
    put(quint32(distCodes - 1), 5);
    put(19 - 4, 4);
    for (const int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15})
        put(lengthCode.count(symbol) ? 2 : 0, 3);
    for (const int l : lengths) code(lengthCode.at(l), 2);
    code(lengthCode.at(1), 2);
    for (int i = 1; i < distCodes; ++i) code(lengthCode.at(0), 2);
    for (const char c : data) code(codes[uchar(c)], lengths[uchar(c)]);
    code(codes[256], lengths[256]);
    if (count) out.append(char(bits));
    return out;
}

TEST(WholeInflateTest, EveryCorpusEntryComesOutAsThroughZlib) {
    QDirIterator it(Corpus(QString()), QDir::Files, QDirIterator::Subdirectories);
    int archives = 0;
    qint64 whole = 0, entries = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const std::vector<EntryData> list = Entries(path);
        if (list.empty()) continue;
        ++archives;
        entries += qint64(list.size());
        SCOPED_TRACE(path.toStdString());
        const std::vector<Seen> fast = ReadEntries(path, list, EntryInflater::kWholeLimit, &whole);
        const std::vector<Seen> zlib = ReadEntries(path, list, 0);
        ASSERT_EQ(fast.size(), zlib.size());
        for (size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(fast[i], zlib[i]) << "entry " << i;
    }
    EXPECT_GT(archives, 100);
    // The corpus holds entries of both kinds.
    EXPECT_GT(whole, 25);
    EXPECT_LT(whole, entries);
}

struct Case {
    const char* name;
    const char* entry;  // of the archive below
    // Applied to the entry as the archive declares it.
    std::function<void(EntryData&)> change = {};
    Stop stop = {};
    std::optional<StreamOutcome> expected = StreamOutcome::Done;  // none: whatever zlib says
    bool whole = false;  // expected to be taken from libdeflate
    qint64 limit = EntryInflater::kWholeLimit;
    qsizetype flip = -1;  // a byte of the entry's data inverted in the file
};

TEST(WholeInflateTest, TableOfEntriesComesOutAsThroughZlib) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cases.zip");
    const qint64 bound = EntryInflater::kWholeLimit;
    const QByteArray noise = LetterNoise(700000, 3);  // about 350 KB deflated
    ASSERT_TRUE(MakeZip(path, {{"first.txt", LetterNoise(3000, 1)},
                               {"noise.txt", noise},
                               {"stored.bin", LetterNoise(5000, 2), true},
                               {"empty.txt", {}},
                               {"at-bound.bin", Repeated(bound)},
                               {"over-bound.bin", Repeated(bound + 1)}}));
    const std::vector<EntryData> entries = Entries(path);
    ASSERT_EQ(entries.size(), 6u);
    const QStringList names = ZipEntryNames(path);
    const auto find = [&](const char* name) { return entries[size_t(names.indexOf(name))]; };
    ASSERT_EQ(find("noise.txt").method, 8);
    ASSERT_EQ(find("stored.bin").method, 0);
    const qint64 noiseSize = noise.size();

    const Case cases[] = {
        {"a good entry is taken whole", "noise.txt", {}, {}, StreamOutcome::Done, true},
        {"a small entry after another in the same block",
         "first.txt",
         {},
         {},
         StreamOutcome::Done,
         true},
        {"a stream cut short",
         "noise.txt",
         [](EntryData& e) { e.compressedSize /= 2; },
         {},
         StreamOutcome::BadCrc},
        {"one byte cut off the stream",
         "noise.txt",
         [](EntryData& e) { e.compressedSize -= 1; },
         {},
         std::nullopt},
        {"compressed size past the stream's end",
         "noise.txt",
         [](EntryData& e) { e.compressedSize += 30; },
         {},
         StreamOutcome::Done,
         true},
        {"inflates beyond its declared size",
         "noise.txt",
         [](EntryData& e) { e.size -= 1; },
         {},
         StreamOutcome::CorruptData},
        {"inflates to less than its declared size",
         "noise.txt",
         [](EntryData& e) { e.size += 1; },
         {},
         StreamOutcome::CorruptData},
        {"a CRC that differs",
         "noise.txt",
         [](EntryData& e) { e.crc ^= 1; },
         {},
         StreamOutcome::BadCrc},
        {"a byte of the stream changed",
         "noise.txt",
         {},
         {},
         StreamOutcome::CorruptData,
         false,
         bound,
         200000},
        {"the first byte of the stream changed",
         "noise.txt",
         {},
         {},
         StreamOutcome::CorruptData,
         false,
         bound,
         0},
        {"a stored entry", "stored.bin", {}, {}, StreamOutcome::Done},
        {"an empty entry", "empty.txt", {}, {}, StreamOutcome::Done},
        {"an entry of the bound's size", "at-bound.bin", {}, {}, StreamOutcome::Done, true},
        {"an entry one byte over the bound", "over-bound.bin", {}, {}, StreamOutcome::Done},
        {"a lowered bound of the entry's size",
         "noise.txt",
         {},
         {},
         StreamOutcome::Done,
         true,
         noiseSize},
        {"a lowered bound one byte under the entry's size",
         "noise.txt",
         {},
         {},
         StreamOutcome::Done,
         false,
         noiseSize - 1},
        {"cancelled at the second slice", "noise.txt", {}, {2, 0}, StreamOutcome::Cancelled, true},
        {"cancelled at the last slice", "noise.txt", {}, {3, 0}, StreamOutcome::Cancelled, true},
        {"the sink refuses the first slice",
         "noise.txt",
         {},
         {0, 1},
         StreamOutcome::SinkFailed,
         true},
        {"a sink refusing a damaged entry",
         "noise.txt",
         [](EntryData& e) { e.crc ^= 1; },
         {0, 2},
         StreamOutcome::SinkFailed},
        {"data past the end of the file",
         "noise.txt",
         [](EntryData& e) { e.compressedSize += 100 << 20; },
         {},
         StreamOutcome::Done,
         false},
    };
    const QByteArray original = ReadAll(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryData e = find(c.entry);
        if (c.change) c.change(e);
        QString file = path;
        if (c.flip >= 0) {
            QByteArray bytes = original;
            bytes[e.offset + c.flip] = char(~bytes[e.offset + c.flip]);
            file = dir.filePath("flipped.zip");
            ASSERT_TRUE(WriteAll(file, bytes));
        }
        const Fd fastFd = openRead(file), zlibFd = openRead(file);
        EntryInflater fast(fastFd.get()), zlib(zlibFd.get());
        fast.setWholeLimit(c.limit);
        zlib.setWholeLimit(0);
        const Seen a = ReadOne(fast, e, c.stop);
        const Seen b = ReadOne(zlib, e, c.stop);
        EXPECT_EQ(a, b);
        if (c.expected) {
            EXPECT_EQ(a.outcome, *c.expected);
        }
        EXPECT_EQ(fast.inflatedWhole(), c.whole ? 1 : 0);
        EXPECT_EQ(zlib.inflatedWhole(), 0);
        if (a.outcome == StreamOutcome::Done) {
            EXPECT_EQ(a.bytes, qint64(e.size));
            if (a.bytes > 0) {
                EXPECT_EQ(a.progress.back(), a.bytes);
            }
        }
    }
}

// Changed, dropped and cut bytes anywhere in deflated entries: the first of a mutated archive
// is read as zlib reads it, and so is the entry after it.
TEST(WholeInflateTest, MutatedStreamsComeOutAsThroughZlib) {
    QTemporaryDir dir;
    const QString path = dir.filePath("m.zip");
    QByteArray text = LetterNoise(150000, 5);
    text.append(Repeated(150000));
    ASSERT_TRUE(MakeZip(path, {{"a.txt", text}, {"b.txt", LetterNoise(20000, 6)}}));
    const std::vector<EntryData> entries = Entries(path);
    ASSERT_EQ(entries.size(), 2u);
    const QByteArray original = ReadAll(path);
    const qint64 start = entries[0].offset;
    const qint64 length = qint64(entries[0].compressedSize);

    std::mt19937 random(2024);
    const QString file = dir.filePath("mutated.zip");
    std::map<StreamOutcome, int> outcomes;
    qint64 whole = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = original;
        std::vector<EntryData> list = entries;
        const int kind = round % 4;
        const qint64 at = start + qint64(random() % quint64(length));
        if (kind == 0) {
            bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
        } else if (kind == 1) {
            for (int k = 0; k < 4; ++k)
                bytes[start + qint64(random() % quint64(length))] = char(random());
        } else if (kind == 2) {
            // Bytes moved up by one: the stream is misaligned from there on.
            bytes.remove(at, 1);
            bytes.insert(start + length - 1, char(0));
        } else {
            list[0].compressedSize = quint64(at - start);
        }
        ASSERT_TRUE(WriteAll(file, bytes));
        SCOPED_TRACE(round);
        const std::vector<Seen> fast = ReadEntries(file, list, EntryInflater::kWholeLimit, &whole);
        const std::vector<Seen> zlib = ReadEntries(file, list, 0);
        ASSERT_EQ(fast, zlib);
        ++outcomes[fast[0].outcome];
    }
    // The damage was seen both ways; the second entry was taken whole each time.
    EXPECT_GT(outcomes[StreamOutcome::CorruptData], 50);
    EXPECT_GT(outcomes[StreamOutcome::BadCrc], 50);
    EXPECT_GE(whole, 400);
}

}  // namespace

// Where the two part: libdeflate reads blocks declaring up to 288 length and 32 distance codes
// (codes the data can never use) and zlib refuses them. Only a stream made so has them, and
// only an entry that then holds its CRC and size is taken.
TEST(WholeInflateTest, BlocksDeclaringMoreCodesThanZlibTakesAreReadByTheirCrc) {
    struct Row {
        const char* name;
        int litCodes, distCodes;
        StreamOutcome zlib;
        bool crcHolds = true;
    };
    const Row rows[] = {
        {"the most codes zlib takes", 286, 30, StreamOutcome::Done},
        {"288 length codes", 288, 1, StreamOutcome::CorruptData},
        {"32 distance codes", 286, 32, StreamOutcome::CorruptData},
        {"288 length codes and a CRC that differs", 288, 1, StreamOutcome::CorruptData, false},
    };
    QTemporaryDir dir;
    const QByteArray data("hello, hello, world\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray stream = DynamicBlock(row.litCodes, row.distCodes, data);
        const QString path = dir.filePath("stream.bin");
        ASSERT_TRUE(WriteAll(path, stream));
        quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        if (!row.crcHolds) crc ^= 1;
        const EntryData e{0, quint64(stream.size()), quint64(data.size()), crc, 8};
        const Fd fastFd = openRead(path), zlibFd = openRead(path);
        EntryInflater fast(fastFd.get()), zlib(zlibFd.get());
        zlib.setWholeLimit(0);
        const Seen a = ReadOne(fast, e);
        const Seen b = ReadOne(zlib, e);
        EXPECT_EQ(b.outcome, row.zlib);
        if (row.zlib == StreamOutcome::Done || !row.crcHolds) {
            EXPECT_EQ(a, b);
            EXPECT_EQ(fast.inflatedWhole(), row.crcHolds ? 1 : 0);
        } else {
            EXPECT_EQ(a.outcome, StreamOutcome::Done);
            EXPECT_EQ(a.bytes, data.size());
            EXPECT_EQ(fast.inflatedWhole(), 1);
        }
    }
}
