// bzip2 entries read straight from the file, their blocks decoded on several threads, against
// libzip's own bzip2 reader of the same archive: the same bytes for good entries of every
// block size (blocks kept whole and blocks too large to keep), the same outcome and bytes for
// damaged ones (cut, a bit flipped in each block, a wrong block or combined CRC). A block
// magic inside a block's bits (here in its CRC and header, which is where a crafted entry can
// put one) is data, not a boundary.

#include <bzlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <random>

#include "EngineFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/EntryInflate.h"
#include "archive/LibzipEngine.h"
#include "archive/FormatEngine.h"
#include "archive/ZipStructure.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

constexpr quint64 kBlockMagic = 0x314159265359;
constexpr quint64 kEndMagic = 0x177245385090;

QByteArray Bzip2(const QByteArray& data, int level) {
    QByteArray out(data.size() + data.size() / 100 + 1024, '\0');
    unsigned length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.constData()),
                                 unsigned(data.size()), level, 0, 0) != BZ_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

// Words of a large vocabulary: some 3:1 under bzip2, so that a few hundred KB of compressed
// bytes hold several blocks even of the largest size.
QByteArray Words(qint64 size, quint32 seed) {
    std::mt19937 rng(seed);
    std::vector<QByteArray> vocabulary;
    for (int i = 0; i < 4000; ++i) {
        QByteArray w;
        const int n = 2 + int(rng() % 9);
        for (int k = 0; k < n; ++k) {
            char c;
            do c = char('a' + rng() % 26);
            while (!w.isEmpty() && c == w.back());  // no runs: a block holds a known number of them
            w.append(c);
        }
        vocabulary.push_back(w);
    }
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size) {
        out.append(vocabulary[rng() % vocabulary.size()]);
        out.append(rng() % 12 == 0 ? '\n' : ' ');
    }
    out.resize(qsizetype(size));
    return out;
}

// The bit offsets at which a 48-bit value begins in bytes (top bit first).
std::vector<quint64> FindBits(const QByteArray& bytes, quint64 value) {
    std::vector<quint64> at;
    quint64 window = 0;
    const quint64 mask = (quint64(1) << 48) - 1;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        for (int b = 7; b >= 0; --b) {
            window = ((window << 1) | ((uchar(bytes[i]) >> b) & 1)) & mask;
            const quint64 end = quint64(i) * 8 + quint64(8 - b);
            if (end >= 48 && window == value) at.push_back(end - 48);
        }
    return at;
}

void FlipBit(QByteArray& bytes, quint64 bit) { bytes[qsizetype(bit / 8)] ^= char(0x80 >> (bit % 8)); }

struct Seen {
    StreamOutcome outcome = StreamOutcome::Done;
    QByteArray bytes;
};

// The entry as the test and the extraction read it: straight from the file.
Seen Direct(const QString& path) {
    ZipLayout layout;
    std::vector<EntryRange> ranges;
    EXPECT_EQ(ReadLayout(path, layout), 0);
    EXPECT_EQ(CheckStructure(path, layout, ranges), 0);
    if (layout.entries.size() != 1 || ranges.size() != 1) return {StreamOutcome::Unsupported, {}};
    const ZipCentralEntry& c = layout.entries[0];
    EXPECT_TRUE(EntryInflater::handles(c.method));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    EXPECT_GE(fd, 0);
    Seen s;
    {
        EntryInflater inflater(fd);
        const StreamResult r = inflater.read(
            {ranges[0].dataStart, c.compressedSize, c.uncompressedSize, c.crc, c.method},
            [](qint64) { return true; },
            [&](const char* data, qint64 n) {
                s.bytes.append(data, qsizetype(n));
                return true;
            });
        s.outcome = r.outcome;
    }
    ::close(fd);
    return s;
}

// The same entry through libzip's decompressor.
Seen ThroughLibzip(const QString& path) {
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    EXPECT_NE(za, nullptr);
    if (!za) return {StreamOutcome::Unsupported, {}};
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    Seen s;
    const StreamResult r = StreamEntry(
        za, 0, qint64(st.size),
        [&](const char* data, qint64 n) {
            s.bytes.append(data, qsizetype(n));
            return true;
        },
        [](qint64) { return true; });
    s.outcome = r.outcome;
    zip_discard(za);
    return s;
}

QString WriteEntry(const QTemporaryDir& dir, const QString& name, const QByteArray& packed,
                   const QByteArray& data) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WritePackedZip(path, {{"DATA.TXT", 12, 0, packed, CrcOf(data), quint32(data.size())}}));
    return path;
}

// The engine's test of the archive, both ways: the codes and the skip reports.
void ExpectSameTest(const QString& path) {
    const auto run = [&](bool throughLibzip) {
        RecordedEngine e;
        e->ArchivePath = path;
        qint16 code = 0;
        if (throughLibzip)
            code = dynamic_cast<LibzipEngine&>(dynamic_cast<FormatEngine&>(*e.engine).zipEngine())
                       .TestArchiveThroughLibzip();
        else
            code = e->TestArchive(0);
        return std::make_pair(code, e.skips);
    };
    EXPECT_EQ(run(false), run(true));
}

TEST(Bzip2Blocks, EntriesOfEveryBlockSizeComeOutWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray runs = Words(400000, 5);
    runs += QByteArray(6 << 20, '\0');  // blocks that decode to far more than they hold
    runs += Words(300000, 6);
    runs += QByteArray(3 << 20, 'x');
    runs += Words(400000, 7);
    QByteArray magics;  // the magics' bytes as the entry's own data
    for (int i = 0; i < 2000; ++i)
        magics += QByteArray("1AY&SY\x17\x72\x45\x38\x50\x90", 12) + Words(300, quint32(i));
    const struct {
        const char* name;
        QByteArray data;
        int level;
    } cases[] = {
        {"small, one stream", Words(20000, 1), 9},
        {"100k blocks", Words(1500000, 2), 1},
        {"500k blocks", Words(3000000, 3), 5},
        {"900k blocks, the last one short", Words(2600000, 4), 9},
        {"runs", runs, 1},
        {"the magics in the data", magics, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = Bzip2(c.data, c.level);
        ASSERT_FALSE(packed.isEmpty());
        const QString path = WriteEntry(dir, QStringLiteral("good.zip"), packed, c.data);
        const Seen direct = Direct(path);
        EXPECT_EQ(direct.outcome, StreamOutcome::Done);
        EXPECT_EQ(direct.bytes.size(), c.data.size());
        EXPECT_TRUE(direct.bytes == c.data);
        EXPECT_EQ(ThroughLibzip(path).outcome, StreamOutcome::Done);
        ExpectSameTest(path);
    }
}

TEST(Bzip2Blocks, DamageIsJudgedAsLibzipJudgesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = Words(1200000, 11);
    const QByteArray packed = Bzip2(data, 1);
    const std::vector<quint64> blocks = FindBits(packed, kBlockMagic);
    const std::vector<quint64> ends = FindBits(packed, kEndMagic);
    ASSERT_GE(blocks.size(), 10u);
    ASSERT_EQ(blocks.front(), 32u);
    ASSERT_EQ(ends.size(), 1u);
    const quint64 end = ends[0];

    // Each block of level 1 holds this much of the words (they have no runs, which would
    // change what a block holds).
    constexpr qsizetype kPerBlock = 100000 - 19;
    struct Damage {
        std::string what;
        QByteArray packed;
        bool fails;        // whatever libzip says, this cannot be the entry
        qsizetype intact;  // the entry's bytes before the damage
    };
    std::vector<Damage> damages;
    damages.push_back({"cut in half", packed.left(packed.size() / 2), true,
                       kPerBlock * qsizetype(std::count_if(blocks.begin(), blocks.end(), [&](quint64 b) {
                           return b < quint64(packed.size() / 2) * 8;
                       }) - 1)});
    // Without the end-of-stream mark (or its CRC) the entry is what its own CRC and size say,
    // as libzip reads it.
    damages.push_back({"cut before the end's magic", packed.left(qsizetype(end / 8)), false, data.size()});
    damages.push_back({"cut inside the combined CRC", packed.left(packed.size() - 2), false, data.size()});
    for (size_t b = 0; b < blocks.size(); ++b) {
        const quint64 next = b + 1 < blocks.size() ? blocks[b + 1] : end;
        const qsizetype before = kPerBlock * qsizetype(b);
        for (const quint64 at : {blocks[b] + 200, (blocks[b] + next) / 2, next - 3}) {
            QByteArray bad = packed;
            FlipBit(bad, at);
            damages.push_back({"block " + std::to_string(b) + ", bit " + std::to_string(at), bad, false, before});
        }
        QByteArray crc = packed;
        FlipBit(crc, blocks[b] + 48 + 5);
        damages.push_back({"block " + std::to_string(b) + "'s CRC", crc, true, before});
    }
    QByteArray combined = packed;
    FlipBit(combined, end + 48 + 20);
    damages.push_back({"the combined CRC", combined, true, data.size()});
    QByteArray lost = packed;  // the magic of block 3 damaged: two blocks run into one
    FlipBit(lost, blocks[3] + 10);
    damages.push_back({"block 3's magic", lost, true, 2 * kPerBlock});

    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const QString path = WriteEntry(dir, QStringLiteral("bad.zip"), d.packed, data);
        const Seen direct = Direct(path);
        const Seen reference = ThroughLibzip(path);
        EXPECT_EQ(direct.outcome, reference.outcome);
        if (d.fails) {
            EXPECT_NE(direct.outcome, StreamOutcome::Done);
        }
        // What is handed on of the blocks before the damage is the entry's (a room in which
        // the stream fails is not handed on, as libzip keeps back a read that fails).
        qsizetype agree = 0;
        while (agree < direct.bytes.size() && agree < data.size() && direct.bytes[agree] == data[agree]) ++agree;
        EXPECT_GE(agree, std::min(direct.bytes.size(), d.intact));
        if (direct.outcome == StreamOutcome::Done) {
            EXPECT_TRUE(direct.bytes == data);
        }
        ExpectSameTest(path);
    }
}

// bzip2's CRC: CRC-32 most significant bit first.
quint32 BzipCrc(const QByteArray& data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : data) crc = (crc << 8) ^ table[(crc >> 24) ^ uchar(b)];
    return ~crc;
}

// A first block whose header carries the block magic 70 bits after its own: its CRC ends in
// the magic's first 10 bits, the randomised bit is 0, the origin pointer (the rank of the
// block's first rotation) is the magic's next 24 bits and the map of the byte ranges used its
// next 13. The rank is set by a byte found once, first, with that many smaller bytes after it.
QByteArray FalseMagicBlock() {
    constexpr int kBlock = 900000 - 19;  // what one block of level 9 holds
    constexpr int kOrigin = 0x0AC932;
    // Ranges of 16 byte values used: 0, 3, 4, 6, 8, 9 and 12, as the map's bits 1001101011001.
    const QByteArray low = [] {
        QByteArray b;
        for (int v = 0x00; v < 0x10; ++v) b += char(v);
        for (int v = 0x30; v < 0x50; ++v) b += char(v);
        return b;
    }();
    const QByteArray high = [] {
        QByteArray b;
        for (int v = 0x61; v < 0x70; ++v) b += char(v);
        for (int v = 0x80; v < 0xA0; ++v) b += char(v);
        for (int v = 0xC0; v < 0xD0; ++v) b += char(v);
        return b;
    }();
    std::mt19937 rng(3);
    std::vector<bool> isLow(kBlock - 1, false);
    for (int i = 0; i < kOrigin; ++i) isLow[size_t(i)] = true;
    std::shuffle(isLow.begin(), isLow.end() - 2, rng);  // the last two stay high, for the CRC
    QByteArray b;
    b.reserve(kBlock);
    b += char(0x60);
    for (int i = 0; i + 1 < kBlock; ++i) {
        const QByteArray& from = isLow[size_t(i)] ? low : high;
        char c;
        do c = from[qsizetype(rng() % from.size())];
        while (c == b.back());  // no runs: the block holds these bytes as they are
        b += c;
    }
    for (int x = 0; x < high.size(); ++x)
        for (int y = 0; y < high.size(); ++y) {
            if (high[x] == b[kBlock - 3] || high[x] == high[y]) continue;
            b[kBlock - 2] = high[x];
            b[kBlock - 1] = high[y];
            if ((BzipCrc(b) & 0x3FF) == (kBlockMagic >> 38)) return b;
        }
    return {};
}

TEST(Bzip2Blocks, AMagicInsideABlockIsData) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray first = FalseMagicBlock();
    ASSERT_FALSE(first.isEmpty());
    const QByteArray data = first + Words(1500000, 21);
    const QByteArray packed = Bzip2(data, 9);
    const std::vector<quint64> magics = FindBits(packed, kBlockMagic);
    ASSERT_GE(magics.size(), 3u);
    ASSERT_EQ(magics[0], 32u);
    ASSERT_EQ(magics[1], 32u + 70);  // the one inside the first block's header
    const QString path = WriteEntry(dir, QStringLiteral("magic.zip"), packed, data);
    const Seen direct = Direct(path);
    EXPECT_EQ(direct.outcome, StreamOutcome::Done);
    EXPECT_TRUE(direct.bytes == data);
    ExpectSameTest(path);
}

}  // namespace
