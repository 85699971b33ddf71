// Each decoder through its streaming interface alone: the compressed bytes handed over in
// pieces of any length and the output asked for in any amount give the same bytes, since a
// decoder must stop and go on anywhere (in a match, a code, a block header).

#include <gtest/gtest.h>
#include <zstd.h>

#include <QTemporaryDir>

#include "support/FormatFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/methods/MethodDecoders.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

QString Dos(const QString& name) { return QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + name; }

class Pieces final : public CompressedSource {
public:
    Pieces(const QByteArray& data, size_t piece) : data_(data), piece_(piece) {}
    bool next(const unsigned char*& data, size_t& length) override {
        if (at_ >= size_t(data_.size())) return false;
        data = reinterpret_cast<const unsigned char*>(data_.constData()) + at_;
        length = std::min(piece_, size_t(data_.size()) - at_);
        at_ += length;
        return true;
    }

private:
    const QByteArray& data_;
    size_t piece_;
    size_t at_ = 0;
};

// Everything the decoder gives, asked for room bytes at a time; null on a failure.
QByteArray Decode(const PackedEntry& e, size_t piece, size_t room) {
    Pieces source(e.packed, piece);
    MethodParams params;
    params.method = e.method;
    params.flags = e.flags;
    params.size = e.size;
    std::unique_ptr<MethodDecoder> decoder = MakeMethodDecoder(params, source);
    if (!decoder) return {};
    QByteArray out;
    std::vector<unsigned char> buffer(room);
    for (int calls = 0; calls < (1 << 24); ++calls) {
        size_t made = 0;
        const DecodeStatus s = decoder->read(buffer.data(), room, made);
        out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(made));
        if (s == DecodeStatus::End) return out;
        if (s != DecodeStatus::More) return QByteArray();
    }
    return QByteArray();
}

// What a decoder gives for an entry that declares only half its bytes, and how it ends.
std::pair<qsizetype, DecodeStatus> DecodeHalf(const PackedEntry& e, quint64 declared) {
    Pieces source(e.packed, 1 << 20);
    MethodParams params;
    params.method = e.method;
    params.flags = e.flags;
    params.size = declared;
    std::unique_ptr<MethodDecoder> decoder = MakeMethodDecoder(params, source);
    if (!decoder) return {-1, DecodeStatus::Corrupt};
    qsizetype total = 0;
    std::vector<unsigned char> buffer(1 << 18);
    for (int calls = 0; calls < (1 << 20); ++calls) {
        size_t made = 0;
        const DecodeStatus s = decoder->read(buffer.data(), buffer.size(), made);
        total += qsizetype(made);
        if (s != DecodeStatus::More) return {total, s};
    }
    return {total, DecodeStatus::More};
}

TEST(MethodDecoder, AnyPiecesAndAnyRoomGiveTheSameBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QVector<QPair<PackedEntry, QByteArray>> cases;  // entry, plain bytes
    for (const char* archive : {"HWSHRINK.ZIP", "HWREDUCE.ZIP", "HWIMPODE.ZIP"})
        for (const PackedEntry& e : ReadPackedZip(Dos(QString::fromLatin1(archive))))
            if (e.method != 0) cases.append({e, ReadAll(Dos(QString::fromLatin1(e.name)))});
    const QByteArray text = ReadAll(Dos(QStringLiteral("TESTDAT3.TXT")));
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(WriteTree(src, {{"T.TXT", text + NoiseBytes(70000) + text}}));
    for (const char* method : {"Deflate64", "LZMA", "XZ", "PPMd"}) {
        const QString zip = dir.filePath(QString::fromLatin1(method) + ".zip");
        ASSERT_TRUE(Make7z(zip, src, {QStringLiteral("-tzip"), QStringLiteral("-mm=") + method}));
        const QVector<PackedEntry> entries = ReadPackedZip(zip);
        ASSERT_EQ(entries.size(), 1);
        cases.append({entries[0], text + NoiseBytes(70000) + text});
    }
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(text.size()))), '\0');
    packed.resize(qsizetype(ZSTD_compress(packed.data(), size_t(packed.size()), text.constData(),
                                          size_t(text.size()), 5)));
    cases.append({{"Z.TXT", 93, 0, packed, CrcOf(text), quint32(text.size())}, text});
    ASSERT_EQ(cases.size(), 8 + 5);

    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, method %2").arg(QString::fromLatin1(c.first.name)).arg(c.first.method).toStdString());
        ASSERT_TRUE(HasMethodDecoder(c.first.method));
        for (const auto& [piece, room] : std::vector<std::pair<size_t, size_t>>{
                 {1 << 20, 1 << 18}, {1, 1 << 18}, {7, 13}, {4096, 1}, {3, 65536}, {1 << 20, 300}}) {
            SCOPED_TRACE(QStringLiteral("pieces of %1, room %2").arg(piece).arg(room).toStdString());
            const QByteArray got = Decode(c.first, piece, room);
            EXPECT_EQ(got.size(), c.second.size());
            EXPECT_TRUE(got == c.second);
        }
        // Never more than the entry declares: a stream that goes on past it is damage
        // (or, for the methods without an end mark, ends there).
        const quint64 half = quint64(c.second.size()) / 2;
        const auto [given, status] = DecodeHalf(c.first, half);
        EXPECT_LE(quint64(given), half);
        EXPECT_TRUE(status == DecodeStatus::Corrupt || (status == DecodeStatus::End && quint64(given) == half))
            << int(status);
    }
}

}  // namespace
