// The contents table's Add File and Remove File on a viewed archive of another format: the
// archive stays byte for byte as it was, the table keeps its rows, and the user reads the
// line a changing batch writes for such an archive.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "batch/ContentsCommands.h"
#include "batch/Preview.h"
#include "support/FakeUi.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"

namespace quarrow::test {
namespace {

// The kind includes its article, since it goes into the expected line as it stands: "a RAR", "an
// ARJ". Makers that copy a fixture or write their entries directly ignore src.
struct Case {
    const char* file;
    const char* kind;  // as the line names it
    std::function<bool(const QString& archive, const QString& src)> make;
};

// Sets up a session over the real engine with a fake user interface. The source folder holds two
// small files for the archivers to pack, and the work directory exists, so that previews have
// somewhere to write.
class ContentsOtherFormats : public ::testing::Test {
protected:
    // The first member, so it is destroyed last, after the session and the engine that use files
    // below it.
    QTemporaryDir root;
    QString zips, work, src;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        zips = root.filePath("zips");
        work = root.filePath("work");
        src = root.filePath("src");
        for (const QString& d : {zips, work, src}) ASSERT_TRUE(QDir().mkpath(d));
        ASSERT_TRUE(WriteTree(src, {{"file_id.diz", "Other format release\r\n"},
                                    {"readme.txt", "read me\r\n"}}));
        state.ConfigDir = root.filePath("config");
        ASSERT_TRUE(QDir().mkpath(state.ConfigDir));
        state.HomeDir = root.path();
        state.settings.WorkPath = work;
        // The trailing slash matters: the directory and the selected name are joined to give the
        // path that state.ZipName is compared with.
        ui.dir = zips + "/";
        ui.state = &state;
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Ends the session while the state, the interface and the engine it was built on are all still
    // there.
    void TearDown() override { session.reset(); }
};

TEST_F(ContentsOtherFormats, AddAndRemoveLeaveTheArchiveAndSayOnlyZipArchivesCanBeChanged) {
    // Both RAR generations must be named alike. All cases run in one session, so each preview also
    // replaces a view of the format before it.
    const std::vector<Case> cases = {
        {"rar4.rar", "a RAR",
         [](const QString& a, const QString&) {
             return QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), a);
         }},
        {"rar5.rar", "a RAR",
         [](const QString& a, const QString&) {
             return QFile::copy(RarFixture("test_read_format_rar5_compressed.rar"), a);
         }},
        {"seven.7z", "a 7z", [](const QString& a, const QString& s) { return Make7z(a, s); }},
        // The first bytes decide, not the name.
        {"arj-named.zip", "an ARJ",
         [](const QString& a, const QString& s) { return MakeArj(a, s); }},
        {"lha.lzh", "an LHA",
         [](const QString& a, const QString& s) {
             return MakeLha(a, s, {"file_id.diz", "readme.txt"});
         }},
        {"pack.tar.gz", "a tar",
         [](const QString& a, const QString&) {
             return WriteWithLibarchive(a, "tar", "gzip",
                                        {{"file_id.diz", "d\r\n"}, {"readme.txt", "r\r\n"}});
         }},
    };
    const QString extra = root.filePath("extra.txt");
    ASSERT_TRUE(WriteAll(extra, "extra"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString archive = zips + "/" + c.file;
        ASSERT_TRUE(c.make(archive, src));
        // Read before the preview, so the comparisons below would also catch a view that changed
        // the file.
        const QByteArray before = ReadAll(archive);
        ui.selectionName = c.file;
        ClickPreview(*session);
        ASSERT_EQ(state.ZipName, archive);
        const QVector<ContentsRow> rows = ui.contents;
        ASSERT_FALSE(rows.isEmpty());
        // For the first case this reads, after the path, "is a RAR archive: only ZIP archives can
        // be changed".
        const QString line =
            archive + " is " + c.kind + " archive: only ZIP archives can be changed";

        // The preview has written lines of its own. With both lists emptied, the checks below
        // prove that the refusal is the one line written, without a "Removing Files.." before it.
        ui.statuses.clear();
        state.statusOfFiles.messages.clear();
        ui.contentsSelection = {0};
        RemoveFile(*session);
        EXPECT_EQ(ui.statuses, QStringList{line});
        EXPECT_EQ(state.statusOfFiles.messages, QStringList{line});
        EXPECT_EQ(ui.contents.size(), rows.size()) << "no row is taken out";
        EXPECT_EQ(ReadAll(archive), before);

        ui.statuses.clear();
        state.statusOfFiles.messages.clear();
        ui.openDialogTitles.clear();
        // An answer is ready in case the dialog opens, so a command that wrongly asked would go on
        // with a real file and be caught by the checks on the titles and the bytes.
        ui.openFiles = {QStringList{extra}};
        AddFile(*session);
        EXPECT_EQ(ui.statuses, QStringList{line});
        EXPECT_EQ(state.statusOfFiles.messages, QStringList{line});
        EXPECT_TRUE(ui.openDialogTitles.isEmpty()) << "no files are asked for";
        EXPECT_EQ(ui.contents.size(), rows.size());
        EXPECT_EQ(ReadAll(archive), before);
        // The refusal comes before the dialog, so the prepared answer is still queued and must not
        // reach the next case.
        ui.openFiles.clear();
    }
}

// The refusal belongs to the viewed archive and not to the session: once a ZIP is previewed, the
// same session removes an entry from it.
TEST_F(ContentsOtherFormats, AZipViewedAfterAnotherFormatIsChangedAsUsual) {
    const QString seven = zips + "/seven.7z";
    ASSERT_TRUE(Make7z(seven, src));
    ui.selectionName = "seven.7z";
    ClickPreview(*session);

    const QString zip = zips + "/x.zip";
    ASSERT_TRUE(MakeZip(zip, {{"a.txt", "a"}, {"b.txt", "b"}}));
    ui.selectionName = "x.zip";
    ClickPreview(*session);
    ASSERT_EQ(ui.contents.size(), 2);
    ui.statuses.clear();
    // Row 0 is a.txt, so one of the two entries is left in the archive.
    ui.contentsSelection = {0};
    RemoveFile(*session);
    EXPECT_EQ(ZipEntryNames(zip).size(), 1);
    ASSERT_FALSE(ui.statuses.isEmpty());
    EXPECT_TRUE(ui.statuses.last().startsWith("Done! Removed:")) << ui.statuses.last().toStdString();
}

}  // namespace
}  // namespace quarrow::test
