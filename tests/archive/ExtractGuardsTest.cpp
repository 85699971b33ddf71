// What Extract checks before it writes anything: the archive's structure, the free space of
// the target, and entries that would unpack to an extreme size.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// A linear congruential generator: the same length and seed give the same bytes, so a test can
// compute the expected content again instead of keeping it. The unsigned product wraps at 2^32 by
// definition. The top byte is used because the low bits of such a generator repeat after short
// periods. With seed 1 the first state is 1015568748 and the first byte 60.
QByteArray Noise(int n, quint32 seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// Hidden and system entries are listed too, so a leftover temporary file would show. It looks at
// the top level only.
QStringList Everything(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

struct Asked {
    QString name;
    qint64 size;
    qint64 packed;
    QStringList targetThen;  // what the target held when the question came
};

// The engine is a member, so settings and recorded skips last through a test, and a test that
// extracts several times must reset what it changed. The target is a subfolder, which keeps
// archives built in dir out of its listing.
class ExtractGuards : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString target;
    RecordedEngine e;
    void SetUp() override {
        target = dir.filePath("out");
        QDir().mkpath(target);
        e->TargetDir = target;
        e->FileSpec = "*.*";
        e->OverwriteMode = Overwrite::Always;
    }
};

TEST_F(ExtractGuards, AnArchiveFailingTheStructureCheckWritesNothing) {
    for (const char* bomb : {"cpython-zipfile/inline/test_full_overlap.zip",
                             "cpython-zipfile/inline/test_quoted_overlap.zip"}) {
        SCOPED_TRACE(bomb);
        e->ArchivePath = Corpus(bomb);
        const qint16 verdict = e->VerifyArchive();
        // An ASSERT, because a verdict of 0 would turn the next comparison into a demand that the
        // extraction succeed.
        ASSERT_GT(verdict, 0) << "the check refuses the overlapping entries";
        EXPECT_EQ(e->Extract(0), verdict);
        EXPECT_EQ(Everything(target), QStringList());
    }
}

TEST_F(ExtractGuards, ExtremeEntriesAreExtractedOnlyWhenConfirmed) {
    // Small thresholds stand for the real ones: 4 MiB of zeros is "extreme", noise is not.
    e->ExtremeSize = 1 << 20;
    // An entry has to pass both bounds. noise.bin is 2 MiB, above the size bound, but hardly
    // shrinks; readme.txt is below the size bound.
    e->ExtremeRatio = 100;
    const QString zip = dir.filePath("rel.zip");
    ASSERT_TRUE(MakeZip(zip, {{"zeros.bin", QByteArray(4 << 20, '\0')},
                              {"noise.bin", Noise(2 << 20, 1)},
                              {"readme.txt", "hello"}}));
    e->ArchivePath = zip;
    struct Case {
        const char* name;
        bool handler;
        bool answer;
        qint16 code;
    };
    // Having no handler must give the same result as a refusal: the extreme entry is left out, the
    // others are written.
    for (const Case c : {Case{"no handler", false, false, ZipResult::FilesSkipped},
                         Case{"refused", true, false, ZipResult::FilesSkipped},
                         Case{"confirmed", true, true, ZipResult::Success}}) {
        SCOPED_TRACE(c.name);
        // The three rounds share one target. Files left from the round before would spoil the
        // check that it was empty when the question came.
        for (const QString& f : Everything(target)) QFile::remove(target + "/" + f);
        e.skips.clear();
        std::vector<Asked> asked;
        // The handler refers to this round's asked and c, which end with the round, so it must be
        // cleared or replaced before the next Extract.
        e->ExtremeEntry = nullptr;
        if (c.handler) {
            e->ExtremeEntry = [&](const QString& name, qint64 size, qint64 packed) {
                asked.push_back({name, size, packed, Everything(target)});
                return c.answer;
            };
        }
        EXPECT_EQ(e->Extract(0), c.code);
        if (c.handler) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].name, "zeros.bin");
            EXPECT_EQ(asked[0].size, 4 << 20);
            // At a ratio of 100 the 4194304 bytes must come from fewer than 41943 packed ones.
            EXPECT_LT(asked[0].packed, (4 << 20) / 100);
            EXPECT_EQ(asked[0].targetThen, QStringList()) << "asked before anything is written";
        }
        EXPECT_EQ(QFile::exists(target + "/zeros.bin"), c.answer);
        // reasonFor gives -1 for an entry that was not skipped.
        EXPECT_EQ(e.reasonFor("zeros.bin"), c.answer ? -1 : SkipReason::NotConfirmed);
        EXPECT_EQ(ReadAll(target + "/noise.bin"), Noise(2 << 20, 1));
        EXPECT_EQ(ReadAll(target + "/readme.txt"), "hello");
    }
}

TEST_F(ExtractGuards, ALargeFileOfZerosIsExtremeByDefault) {
    // 4 GiB of zeros in 4 MB: refused without a question, at once, nothing written.
    e->ArchivePath = Corpus("libzip-regress/unpacked/bigzero.zip");
    std::vector<Asked> asked;
    // Neither bound is set in this test, so the question comes from the engine's own defaults.
    e->ExtremeEntry = [&](const QString& name, qint64 size, qint64 packed) {
        asked.push_back({name, size, packed, {}});
        return false;
    };
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, "bigzero");
    // The shift is done in 64 bits, since 4 << 30 does not fit an int.
    EXPECT_EQ(asked[0].size, qint64(4) << 30);
    EXPECT_EQ(e.reasonFor("bigzero"), SkipReason::NotConfirmed);
    EXPECT_EQ(Everything(target), QStringList());
}

// A small file system of its own, mounted for the test where the machine allows it.
class SmallTarget : public ExtractGuards {
public:
    bool mounted = false;
    void SetUp() override {
        // The base class creates the target folder, which has to exist before something can be
        // mounted on it.
        ExtractGuards::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, so the flag prevents unmounting what was never
        // mounted. It runs before the fixture's members are destroyed, so the mount is detached by
        // the time the temporary folder is deleted.
        if (mounted) ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
    }
};

TEST_F(SmallTarget, WhatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    // The small file would fit, the large one not: neither is written.
    const QString zip = dir.filePath("rel.zip");
    // Three MiB of one letter pack to very little, so the archive itself would fit in the 1 MiB
    // target; the refusal has to come from the unpacked size.
    ASSERT_TRUE(MakeZip(zip, {{"small.txt", "fits"}, {"large.bin", QByteArray(3 << 20, 'x')}}));
    e->ArchivePath = zip;
    EXPECT_EQ(e->Extract(0), ZipResult::DiskFull);
    EXPECT_EQ(Everything(target), QStringList());
    // What fits is extracted.
    e->FileSpec = "small.txt\r";
    // Only selected entries count towards the space needed, so the same archive now passes.
    EXPECT_EQ(e->Extract(0), 0);
    EXPECT_EQ(ReadAll(target + "/small.txt"), "fits");
    // A confirmed extreme entry counts with its full size.
    e->ArchivePath = Corpus("libzip-regress/unpacked/bigzero.zip");
    e->FileSpec = "*.*";
    // The yes takes the extreme-size check out of the way and leaves the free space as the one
    // thing that can stop 4 GiB.
    e->ExtremeEntry = [](const QString&, qint64, qint64) { return true; };
    EXPECT_EQ(e->Extract(0), ZipResult::DiskFull);
    // The refusal leaves alone what an earlier extraction put there.
    EXPECT_EQ(Everything(target), QStringList{"small.txt"});
}

}  // namespace
