/*
 * Runs the real engine's Extract(0) on archives built in a temporary folder or taken from the test
 * corpus, and checks the result code, the recorded skip reasons and the files left on disk. The
 * fixture puts the target one level below the temporary folder, so a write that climbs out of it
 * shows up in a listing of the parent. Tests set options through e-> before the call and read the
 * recorded events through e. after it. Those records pile up from call to call, so a loop has to
 * clear the lists it checks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Every file, folder and link below root, relative, sorted.
QStringList Tree(const QString& root) {
    QStringList all;
    // Hidden brings out leftover dot files, and System brings out links whose target is gone.
    // Links to folders are listed but not entered, since FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) all << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, and the tests compare whole lists.
    all.sort();
    return all;
}

class Extract : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString target;  // below dir, so that anything written beside it shows
    RecordedEngine e;

    // KeepPaths is not set here; a test whose result depends on folders sets it itself.
    void SetUp() override {
        QDir(dir.path()).mkdir("target");
        target = dir.filePath("target");
        e->TargetDir = target;
        e->FileSpec = QStringLiteral("*.*");
        e->OverwriteMode = Overwrite::Always;
    }
    // Each call writes to the same a.zip beside the target, so a listing of dir contains it. The
    // check is EXPECT because the ASSERT macros need a function returning void; a failed build is
    // recorded and the test goes on.
    QString archive(const QVector<FixtureEntry>& entries) {
        const QString p = dir.filePath("a.zip");
        EXPECT_TRUE(MakeZip(p, entries));
        return p;
    }
};

// The names are refused as they stand in the archive, even with folders dropped, where a last part
// such as evil.txt would land inside the target. One good entry shows that the refusals do not end
// the run.
TEST_F(Extract, NamesThatReachOutsideAreRefused) {
    for (bool keepPaths : {true, false}) {
        SCOPED_TRACE(keepPaths ? "with folders" : "names only");
        // The first round leaves target/ok behind, which would spoil the exact listing expected
        // from the second.
        QDir(target).removeRecursively();
        QDir(dir.path()).mkdir("target");
        // reasonFor returns the first match, so a reason left from the round with folders would
        // hide a missing one in the next.
        e.skips.clear();
        e->ArchivePath = archive({{"../evil.txt", "x"},
                                  {"docs/../../evil2.txt", "x"},
                                  {"/abs.txt", "x"},
                                  {"C:/drive.txt", "x"},
                                  {"..\\back.txt", "x"},
                                  {"ok/good.txt", "fine"}});
        e->KeepPaths = keepPaths;
        EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
        for (const char* bad :
             {"../evil.txt", "docs/../../evil2.txt", "/abs.txt", "C:/drive.txt", "..\\back.txt"})
            EXPECT_EQ(e.reasonFor(QString::fromUtf8(bad)), SkipReason::CannotOpen) << bad;
        // From target, both ../evil.txt and docs/../../evil2.txt resolve to files directly in dir,
        // so this listing must cover dir and not just the target.
        EXPECT_EQ(Tree(dir.path()),
                  keepPaths ? (QStringList{"a.zip", "target", "target/ok", "target/ok/good.txt"})
                            : (QStringList{"a.zip", "target", "target/good.txt"}));
    }
}

TEST_F(Extract, CorpusArchivesWithHostileNamesWriteNothingOutside) {
    struct Case {
        const char* archive;
        QStringList written;  // below the target
    };
    const Case cases[] = {
        // A link entry pointing to ../target is never created.
        {"go-archive-zip/symlink.zip", {}},
        {"go-archive-zip/inline/TestCVE202127919.zip", {}},
        // "/", "//", "\\" and "/test.txt": absolute or nameless.
        {"go-archive-zip/inline/TestCVE202141772.zip", {}},
    };
    // With folders kept, the paths in the entry names take part in choosing the destination.
    e->KeepPaths = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        e.skips.clear();
        e->ArchivePath = Corpus(QString::fromUtf8(c.archive));
        EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
        EXPECT_FALSE(e.skips.empty());
        // A link entry is said to be one; the other names are refused as unusable.
        for (const auto& s : e.skips)
            EXPECT_EQ(s.second, QString(c.archive).contains("symlink") ? SkipReason::SymbolicLink
                                                                     : SkipReason::CannotOpen);
        // The corpus archive lies elsewhere, so the empty target is the only thing expected in
        // dir.
        EXPECT_EQ(Tree(dir.path()), QStringList{"target"});
    }
}

TEST_F(Extract, ALinkAtTheTargetIsReplacedNotFollowed) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.txt");
    // The victim lies in a second temporary folder. Writing through the link would change its
    // text, which is checked after each mode.
    ASSERT_TRUE(WriteAll(victim, "keep me"));
    ASSERT_TRUE(QFile::link(victim, target + "/out.txt"));
    e->ArchivePath = archive({{"out.txt", "from the archive"}});
    for (Overwrite mode : {Overwrite::Never, Overwrite::Ask, Overwrite::Always}) {
        SCOPED_TRACE(int(mode));
        e->OverwriteMode = mode;
        e.replaceAsked.clear();
        e->Extract(0);
        EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    }
    // Mode 0 asked about the link with its path; mode 2 replaced the link by the file.
    EXPECT_EQ(QFileInfo(target + "/out.txt").isSymLink(), false);
    EXPECT_EQ(ReadAll(target + "/out.txt"), QByteArray("from the archive"));
}

// With folders kept, both entries would pass through target/docs, a link to another folder. The
// deeper docs/sub/b.txt is refused too, so the check covers every folder on the way and not only
// the last one.
TEST_F(Extract, ALinkedFolderOnTheWayIsNotEntered) {
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), target + "/docs"));
    e->ArchivePath = archive({{"docs/a.txt", "x"}, {"docs/sub/b.txt", "y"}});
    e->KeepPaths = true;
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    EXPECT_EQ(e.reasonFor("docs/a.txt"), SkipReason::CannotOpen);
    EXPECT_EQ(e.reasonFor("docs/sub/b.txt"), SkipReason::CannotOpen);
    // Tree does not enter links, so the linked folder has to be listed by its own path.
    EXPECT_TRUE(Tree(outside.path()).isEmpty());
}

TEST_F(Extract, OverwriteModesAndTheReplaceEvent) {
    struct Case {
        const char* why;
        Overwrite mode;
        // Gets the engine so that a case can cancel from inside the event. Null marks the modes in
        // which the event must not come.
        std::function<ReplaceReply(ZipEngine&)> answer;
        qint16 code;
        QByteArray aContent;  // the existing a.txt afterwards
        bool bExtracted;      // b.txt, after a.txt in the archive
        qint16 aSkipReason;   // -1: none
        bool asked;
    };
    const Case cases[] = {
        {"ask, answered replace", Overwrite::Ask, [](ZipEngine&) { return ReplaceReply::Replace; }, 0, "new",
         true, -1, true},
        {"ask, answered skip", Overwrite::Ask, [](ZipEngine&) { return ReplaceReply::Skip; }, 0, "old", true, -1,
         true},
        {"ask, cancelled: this archive stops", Overwrite::Ask,
         [](ZipEngine& z) {
             // Set while Extract waits for the reply: a.txt stays old, b.txt is not reached and
             // the call returns Aborted. The next case extracts b.txt again with the same engine.
             z.CancelOperation = true;
             return ReplaceReply::Skip;
         },
         ZipResult::Aborted, "old", false, -1, true},
        {"never overwrite keeps the file and reports it", Overwrite::Never, nullptr, ZipResult::FilesSkipped,
         "old", true, SkipReason::UpToDate, false},
        {"always overwrite does not ask", Overwrite::Always, nullptr, 0, "new", true, -1, false},
    };
    e->ArchivePath = archive({{"a.txt", "new"}, {"b.txt", "b"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Earlier cases may have replaced a.txt and written b.txt, so each one starts from a lone
        // a.txt holding "old".
        QDir(target).removeRecursively();
        QDir(dir.path()).mkdir("target");
        ASSERT_TRUE(WriteAll(target + "/a.txt", "old"));
        e.skips.clear();
        e.replaceAsked.clear();
        e->OverwriteMode = c.mode;
        // A case without an answer leaves the previous handler in place; the check of replaceAsked
        // shows that it was not called.
        if (c.answer) e.answerReplace = [&](const QString&) { return c.answer(*e.engine); };
        EXPECT_EQ(e->Extract(0), c.code);
        EXPECT_EQ(ReadAll(target + "/a.txt"), c.aContent);
        EXPECT_EQ(QFileInfo::exists(target + "/b.txt"), c.bExtracted);
        // A file the user chose to skip is not reported and the code stays 0, whereas mode Never
        // reports it as UpToDate and returns FilesSkipped.
        EXPECT_EQ(e.reasonFor("a.txt"), c.aSkipReason);
        EXPECT_EQ(e.replaceAsked,
                  c.asked ? QStringList{QDir(target).filePath("a.txt")} : QStringList());
    }
    // A cancel stops only the call it was given in.
    e->OverwriteMode = Overwrite::Always;
    EXPECT_EQ(e->Extract(0), 0);
}

TEST_F(Extract, FoldersKeptOrDroppedAndDatesKept) {
    e->ArchivePath = archive({{"file_id.diz", "diz"},
                              {"docs/", {}},
                              {"docs/empty/", {}},
                              {"docs/setup/install.txt", "inst"}});
    e->KeepPaths = true;
    EXPECT_EQ(e->Extract(0), 0);
    // docs/empty comes from a folder entry of its own, while docs/setup has none and is made for
    // the file in it.
    EXPECT_EQ(Tree(target), (QStringList{"docs", "docs/empty", "docs/setup",
                                         "docs/setup/install.txt", "file_id.diz"}));
    // A second engine lists the same archive, so the file's date is compared with the one the
    // listing reports, not with a fixed time.
    RecordedEngine lister;
    lister->ArchivePath = e->ArchivePath;
    lister->FileSpec = "install.txt";
    lister->ListContents();
    ASSERT_EQ(lister.rows.size(), 1u);
    EXPECT_EQ(QFileInfo(target + "/docs/setup/install.txt").lastModified(),
              lister.rows[0].LastModified);

    QDir(target).removeRecursively();
    QDir(dir.path()).mkdir("target");
    e->KeepPaths = false;
    EXPECT_EQ(e->Extract(0), 0);
    // With names only, folder entries create nothing and install.txt lands directly in the target.
    EXPECT_EQ(Tree(target), (QStringList{"file_id.diz", "install.txt"}));
}

TEST_F(Extract, NamesOfTheSpecThatMatchNothingAreReported) {
    e->ArchivePath = archive({{"FILE_ID.DIZ", "diz"}, {"other.txt", "o"}});
    // Names are separated by \r and match without regard to case, so file_id.diz finds
    // FILE_ID.DIZ. The closing \r adds no empty name: release.nfo is the single report.
    e->FileSpec = QStringLiteral("file_id.diz\rrelease.nfo\r");
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    EXPECT_EQ(e.skips,
              (std::vector<std::pair<QString, qint16>>{{"release.nfo", SkipReason::FileNotFound}}));
    EXPECT_EQ(Tree(target), QStringList{"FILE_ID.DIZ"});
}

TEST_F(Extract, BadDataLeavesNoFileBehind) {
    e->ArchivePath = Corpus("libzip-regress/broken.zip");
    // Damaged data decides the code even though cryptok is also skipped for its password, which
    // alone gives FilesSkipped.
    EXPECT_EQ(e->Extract(0), ZipResult::TestFailed);
    EXPECT_EQ(e.reasonFor("storedcrcerror"), SkipReason::BadCrc);
    EXPECT_EQ(e.reasonFor("deflatecrcerror"), SkipReason::BadCrc);
    EXPECT_EQ(e.reasonFor("deflatezliberror"), SkipReason::CorruptData);
    EXPECT_EQ(e.reasonFor("cryptok"), SkipReason::Password);
    // No half file and no temporary file: only the entries that checked out.
    EXPECT_EQ(Tree(target), (QStringList{"deflateok", "storedok"}));
    EXPECT_EQ(ReadAll(target + "/deflateok").size(), 43133);
}

TEST_F(Extract, AnEntryInflatingBeyondItsSizeWritesNothing) {
    const QString p = archive({{"zeros.bin", QByteArray(4 << 20, '\0')}});
    QByteArray bytes = ReadAll(p);
    // Both headers now claim 1000 bytes while the data still inflates to 4 << 20 = 4194304. The
    // engine must notice the excess and leave no partial file.
    SetFirstEntrySize(bytes, 1000);
    ASSERT_TRUE(WriteAll(p, bytes));
    e->ArchivePath = p;
    EXPECT_EQ(e->Extract(0), ZipResult::TestFailed);
    EXPECT_EQ(e.reasonFor("zeros.bin"), SkipReason::CorruptData);
    EXPECT_TRUE(Tree(target).isEmpty());
}

TEST_F(Extract, UnsupportedAndEncryptedEntriesAreSkipped) {
    const struct {
        const char* archive;
        const char* entry;
        qint16 reason;
    } cases[] = {
        {"", "a.wav", SkipReason::UnknownCompression},  // a method no decoder here reads
        {"libzip-regress/encrypt.zip", "encrypted", SkipReason::Password},
    };
    const QByteArray wav = "WavPack audio";
    const QString unknown = dir.filePath("wavpack.zip");
    // The entry is written with method 97 and a matching checksum and size, so the method is the
    // only reason to skip it.
    ASSERT_TRUE(WritePackedZip(unknown, {{"a.wav", 97, 0, wav, CrcOf(wav), quint32(wav.size())},
                                         {"b.txt", 0, 0, "plain", CrcOf("plain"), 5}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        e.skips.clear();
        // A case without a corpus name uses the archive written above.
        e->ArchivePath = *c.archive ? Corpus(QString::fromUtf8(c.archive)) : unknown;
        EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
        EXPECT_EQ(e.reasonFor(QString::fromUtf8(c.entry)), c.reason);
        EXPECT_FALSE(QFileInfo::exists(target + "/" + c.entry));
    }
}

// SetUp chose Overwrite::Always, and even that does not let an entry take the place of a folder
// with its name.
TEST_F(Extract, AFileNeverReplacesAFolder) {
    QDir(target).mkdir("a.txt");
    e->ArchivePath = archive({{"a.txt", "x"}});
    EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
    EXPECT_EQ(e.reasonFor("a.txt"), SkipReason::CannotOpen);
    EXPECT_TRUE(QFileInfo(target + "/a.txt").isDir());
}

// Each call has one thing missing, first the target and then the archive, so each code has a
// single cause.
TEST_F(Extract, AMissingTargetOrArchiveIsReported) {
    e->ArchivePath = archive({{"a.txt", "x"}});
    e->TargetDir = dir.filePath("nowhere");
    EXPECT_EQ(e->Extract(0), ZipResult::AccessDenied);
    e->TargetDir = target;
    e->ArchivePath = dir.filePath("missing.zip");
    EXPECT_EQ(e->Extract(0), ZipResult::ArchiveNotFound);
}

}  // namespace
