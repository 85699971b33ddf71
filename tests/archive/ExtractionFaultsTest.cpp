// What extraction does with archives of every format beyond their files: a bomb split into
// many entries, each below the bound of one entry (the archive's running total is asked about
// once), the root entry "." of an ISO image or a tar or cpio made from ".", RAR's hard and
// symbolic links and empty folders, and the free space of the target.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/ResultMessages.h"

namespace quarrow::test {
namespace {

// Every file and folder below dir, with '/' after folders, and the sum of the files' sizes.
QStringList Tree(const QString& dir, qint64* bytes = nullptr) {
    // The iterator promises no order, so the list is sorted and can be compared directly; expected
    // lists must be written in sorted order. Passing no pointer for bytes skips the sum.
    QStringList out;
    if (bytes) *bytes = 0;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QDir(dir).relativeFilePath(info.filePath()) + (info.isDir() ? "/" : "");
        if (bytes && info.isFile()) *bytes += info.size();
    }
    out.sort();
    return out;
}

void Configure(RecordedEngine& e, const QString& archive, const QString& target) {
    e->ArchivePath = archive;
    e->TargetDir = target;
    e->FileSpec = QStringLiteral("*.*");
    // Callers that want other settings change them after this call, as the flat extraction of the
    // root entry tests does.
    e->KeepPaths = true;
    e->OverwriteMode = Overwrite::Always;
}

// --- a bomb split into entries -------------------------------------------------------------

constexpr int kParts = 4;
// One part is 614400 bytes and four are 2457600. The second one takes the running total to
// 1228800, past the 1048576 of the bound.
constexpr qint64 kPart = 600 << 10;  // each entry below the bound of one (1 MiB here)

// Builds the same five files as a ZIP, 7z, ARJ or tar.xz archive, chosen by the test parameter, so
// that each format meets the same total.
class SplitBomb : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        src = dir.filePath("src");
        QVector<QPair<QString, QByteArray>> files{{"file_id.diz", "a bomb in parts\r\n"}};
        for (int i = 0; i < kParts; ++i) files.append({QString("part%1.bin").arg(i), QByteArray(kPart, '\0')});
        // The 7z and ARJ builders pack a folder from disk; the ZIP and tar branches take the same
        // data from memory.
        ASSERT_TRUE(WriteTree(src, files));
        const QString format = GetParam();
        archive = dir.filePath("bomb." + format);
        bool made = false;
        if (format == "zip") {
            QVector<FixtureEntry> entries;
            for (const auto& [name, data] : files) entries.push_back({name, data});
            made = MakeZip(archive, entries);
        } else if (format == "7z") {
            made = Make7z(archive, src);
        } else if (format == "arj") {
            made = MakeArj(archive, src);
        } else {
            // Any parameter without a branch of its own above ends up here as a tar packed with
            // xz, so a new format needs its own branch.
            QVector<RawEntry> raw;
            for (const auto& [name, data] : files) raw.push_back({name.toUtf8(), data});
            made = WriteWithLibarchive(archive, "tar", "xz", raw);
        }
        ASSERT_TRUE(made);
        // Makes sure that the archive is a bomb by the scaled ratio: 2457600 bytes out of less
        // than 65536 is more than 37 to 1, above the 20 that scaled() sets.
        ASSERT_LT(QFileInfo(archive).size(), 64 << 10);
        target = dir.filePath("target");
        ASSERT_TRUE(QDir().mkpath(target));
    }
    // The bound of one entry scaled down, as the default 1 GiB at 1000 times is for real
    // bombs: 1 MiB at 20 times what it came from.
    void scaled(RecordedEngine& e) {
        Configure(e, archive, target);
        // A part stays below this size, so it is not extreme however well it packs. Only the sum
        // can cross the bound.
        e->ExtremeSize = 1 << 20;
        e->ExtremeRatio = 20;
    }
    QTemporaryDir dir;
    QString src, archive, target;
};

TEST_P(SplitBomb, NoEntryIsExtremeYetTheArchiveIsAskedAboutOnce) {
    // ZIP and ARJ are expected to know the full total before the first write. For 7z and tar.xz
    // the test allows the question to come while files are being written.
    const bool declaredUpFront = QString(GetParam()) == "zip" || QString(GetParam()) == "arj";
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "taken" : "declined");
        // Both rounds use the same folder; emptying it keeps the files of one from being counted
        // in the other.
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        RecordedEngine e;
        scaled(e);
        int perEntry = 0;
        e->ExtremeEntry = [&](const QString&, qint64, qint64) {
            ++perEntry;
            return answer;
        };
        std::vector<std::pair<qint64, qint64>> asked;
        QStringList writtenWhenAsked;
        e->ExtremeArchive = [&](qint64 total, qint64 archiveSize) {
            asked.push_back({total, archiveSize});
            // Takes the listing inside the handler, the only moment that shows whether anything
            // had been written before the question.
            writtenWhenAsked = Tree(target);
            return answer;
        };
        const qint16 code = e->Extract(0);
        EXPECT_EQ(perEntry, 0) << "no single entry is extreme";
        // One question settles the whole archive, whichever way it is answered: a yes is not asked
        // again as the total grows, nor a no for each remaining part.
        ASSERT_EQ(asked.size(), 1u);
        // Only a lower limit, because the total differs by format: the full sum where sizes are
        // declared, the running sum where they are not.
        EXPECT_GT(asked[0].first, qint64(1) << 20);
        EXPECT_EQ(asked[0].second, QFileInfo(archive).size());
        qint64 bytes = 0;
        const QStringList tree = Tree(target, &bytes);
        if (answer) {
            EXPECT_EQ(code, ZipResult::Success);
            // 4 * 614400 for the parts and 17 for the text of file_id.diz, 2457617 in all.
            EXPECT_EQ(bytes, kParts * kPart + 17);
            EXPECT_TRUE(e.skips.empty());
            // The checks below are for the declined round only.
            continue;
        }
        EXPECT_EQ(code, ZipResult::FilesSkipped);
        EXPECT_FALSE(e.skips.empty());
        for (const auto& s : e.skips) EXPECT_EQ(s.second, SkipReason::NotConfirmed) << s.first.toStdString();
        // What declares its sizes is asked before anything is written; the rest as it goes,
        // stopping where the total passed the bound.
        if (declaredUpFront) {
            EXPECT_EQ(writtenWhenAsked, QStringList());
            EXPECT_EQ(tree, QStringList());
        } else {
            // Within this bound there is room for file_id.diz and one whole part, 614417 bytes,
            // but not for a second part.
            EXPECT_LE(bytes, qint64(1) << 20);
        }
        // Looks for the name marker of unfinished files: the entry being written when the answer
        // was no must not leave its beginning behind.
        EXPECT_EQ(Tree(target).filter(".part-"), QStringList()) << "a cut file stayed";
    }
}

// Neither ExtremeEntry nor ExtremeArchive is set, and silence must count as a no.
TEST_P(SplitBomb, WithoutAHandlerTheRestIsRefused) {
    RecordedEngine e;
    scaled(e);
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    qint64 bytes = 0;
    Tree(target, &bytes);
    EXPECT_LE(bytes, qint64(1) << 20);
    // part3.bin is the last part, so a reason recorded for it shows that the refusal holds to the
    // end of the archive and not just for the part that crossed the bound.
    EXPECT_GE(e.reasonFor("part3.bin"), 0);
    EXPECT_EQ(e.reasonFor("part3.bin"), SkipReason::NotConfirmed);
}

// SetUp compares these strings with its branches and also uses them as the archive's file
// extension.
INSTANTIATE_TEST_SUITE_P(Formats, SplitBomb, ::testing::Values("zip", "7z", "tarxz", "arj"));

// --- the root entry -------------------------------------------------------------------------

TEST(RootEntry, AnIsoOrATarOrCpioMadeFromDotExtractsWithoutAWord) {
    struct Case {
        const char* what;
        const char* format;
        QVector<RawEntry> entries;
    };
    const Case cases[] = {
        {"tar of \".\"", "tar",
         {{"./", {}, RawEntry::Folder}, {"./file_id.diz", "diz\r\n"}, {"./docs/", {}, RawEntry::Folder},
          {"./docs/readme.txt", "readme"}}},
        {"cpio of \".\"", "cpio",
         {{".", {}, RawEntry::Folder}, {"./file_id.diz", "diz\r\n"}, {"./docs", {}, RawEntry::Folder},
          {"./docs/readme.txt", "readme"}}},
        // The ISO reader gives the image's root as "." whatever was written.
        {"ISO 9660 image", "iso9660",
         {{"file_id.diz", "diz\r\n"}, {"docs", {}, RawEntry::Folder}, {"docs/readme.txt", "readme"}}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Both ways matter for the root entry: it stands for the target folder itself, so it has
        // to be passed over whether paths are kept or dropped.
        for (const bool keepPaths : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (keepPaths ? ", with paths" : ", flat"));
            const QString archive = dir.filePath(QString("a.") + c.format);
            ASSERT_TRUE(WriteWithLibarchive(archive, c.format, "", c.entries));
            // A new target for each round, so a file from the round with paths cannot satisfy the
            // flat one.
            QTemporaryDir target;
            RecordedEngine e;
            Configure(e, archive, target.path());
            e->KeepPaths = keepPaths;
            EXPECT_EQ(e->Extract(0), ZipResult::Success);
            // The message is evaluated only when the check fails, and then skips has a first
            // element to name.
            EXPECT_TRUE(e.skips.empty()) << e.skips.front().first.toStdString();
            EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), "diz\r\n");
            // Without paths the file lands directly in the target and its docs folder is dropped.
            EXPECT_EQ(ReadAll(target.filePath(keepPaths ? "docs/readme.txt" : "readme.txt")), "readme");
        }
    }
}

// --- RAR links and folders ------------------------------------------------------------------

TEST(RarLinks, HardLinksAreWrittenSymbolicLinksSaidAndEmptyFoldersMadeAsBsdtarDoes) {
    struct Case {
        const char* file;
        qint16 code;
        QStringList tree;
        // Each of these must be recorded with the reason SymbolicLink and be absent from tree.
        QStringList symbolicLinks;
        std::vector<std::pair<QString, QString>> sameContent;  // a hard link and its entry
    };
    const Case cases[] = {
        {"test_read_format_rar5_hardlink.rar", ZipResult::Success, {"file.txt", "hardlink.txt"}, {},
         {{"hardlink.txt", "file.txt"}}},
        {"test_read_format_rar5_symlink.rar", ZipResult::FilesSkipped, {"dir/", "file.txt"},
         {"symlink.txt", "dirlink"}, {}},
        {"test_read_format_rar.rar", ZipResult::FilesSkipped,
         {"test.txt", "testdir/", "testdir/test.txt", "testemptydir/"}, {"testlink"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir target;
        RecordedEngine e;
        Configure(e, RarFixture(QString::fromLatin1(c.file)), target.path());
        EXPECT_EQ(e->Extract(0), c.code);
        EXPECT_EQ(Tree(target.path()), c.tree);
        for (const QString& link : c.symbolicLinks) EXPECT_EQ(e.reasonFor(link), SkipReason::SymbolicLink);
        // Together with the loop above this rules out any further skip, such as one for an empty
        // folder or a hard link.
        EXPECT_EQ(e.skips.size(), size_t(c.symbolicLinks.size()));
        for (const auto& [link, entry] : c.sameContent) {
            const QByteArray content = ReadAll(target.filePath(entry));
            // Two files that are missing or empty could compare as equal, so the original must
            // have content first.
            EXPECT_FALSE(content.isEmpty());
            EXPECT_EQ(ReadAll(target.filePath(link)), content);
            struct stat st {};
            // lstat does not follow links, so a symbolic link would show up as one and fail the
            // regular file check.
            ASSERT_EQ(::lstat(QFile::encodeName(target.filePath(link)).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // A real hard link would have a count of 2 here, as both names are in the target. One
            // means that the content was written a second time.
            EXPECT_EQ(st.st_nlink, 1u) << "a file of its own, not a link";
        }
    }
    EXPECT_EQ(SkipReasonText(SkipReason::SymbolicLink), "symbolic link, not extracted.");
}

TEST(RarLinks, AHardLinkToAnEntryNotExtractedIsSaidToBeOne) {
    QTemporaryDir target;
    RecordedEngine e;
    Configure(e, RarFixture("test_read_format_rar5_hardlink.rar"), target.path());
    // Selects the link but not file.txt, the entry that holds its content, so there is nothing to
    // write it from.
    e->FileSpec = QStringLiteral("hardlink.txt\r");
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    EXPECT_EQ(e.reasonFor("hardlink.txt"), SkipReason::HardLinkNotWritten);
    // Not even an empty hardlink.txt may be left to pass for the real file.
    EXPECT_EQ(Tree(target.path()), QStringList());
    EXPECT_EQ(SkipReasonText(SkipReason::HardLinkNotWritten), "hard link to an entry that was not extracted.");
}

// --- free space -----------------------------------------------------------------------------

// A file system of 1 MiB of its own, mounted for the test where the machine allows it.
class SmallDisk : public ::testing::Test {
protected:
    // The folder is made before the mount because it is the mount point. A skip leaves mounted
    // false, and TearDown then does nothing.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath("target");
        ASSERT_TRUE(QDir().mkpath(target));
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree at once even if something still holds a file
        // open in it, so the temporary folder can be removed afterwards.
        if (mounted) ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
    }
    QTemporaryDir dir;
    QString target;
    bool mounted = false;
};

TEST_F(SmallDisk, TheOtherFormatsStopCleanlyBeforeTheDiskIsFull) {
    // The plain and the compressed tar must stop at the same entry.
    for (const char* filter : {"", "xz"}) {
        SCOPED_TRACE(*filter ? "tar.xz" : "tar");
        const QString archive = dir.filePath(QString("big.tar") + (*filter ? ".xz" : ""));
        // large.bin needs 3 MiB of a 1 MiB disk. after.txt would fit by itself, but it must not be
        // written, because the run ends at the first entry that does not fit.
        ASSERT_TRUE(WriteWithLibarchive(archive, "tar", filter,
                                        {{"small.txt", "fits"}, {"large.bin", NoiseBytes(3 << 20)},
                                         {"after.txt", "never reached"}}));
        RecordedEngine e;
        Configure(e, archive, target);
        EXPECT_EQ(e->Extract(0), ZipResult::DiskFull);
        // What came before is whole; the file that would not fit was never begun.
        EXPECT_EQ(Tree(target), QStringList{"small.txt"});
        EXPECT_EQ(ReadAll(target + "/small.txt"), "fits");
        // Empties the disk for the second round; otherwise the old small.txt could pass for a
        // newly extracted one.
        QFile::remove(target + "/small.txt");
    }
}

}  // namespace
}  // namespace quarrow::test
