/*
 * Tests the file pickers against a fake window whose dialog answers are queued beforehand and
 * whose titles, filters and multi-select flags are recorded. A pick of several files travels as
 * one string, which CountDialogFiles and DialogFileAt take apart again. The larger part covers
 * PickCommentFile: it reads the file named in the settings, opens a dialog only if that name is
 * unset or finds nothing, and stores the outcome back in the same setting, so one call affects the
 * next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "batch/FileDialogs.h"
#include "core/ByteText.h"
#include "core/Config.h"
#include "core/DialogResult.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;

// Separates the directory from the names in a result with several files. It is joined as a QChar
// because a NUL inside a C string literal would end the text there.
const QChar kNul(0);

TEST(PickAddFilesTest, ResultWalksBackToThePickedPaths) {
    struct Case {
        const char* what;
        QStringList picked;
        QString result;
        QStringList paths;
    };
    // One file comes back as its plain path; from two on, the directory comes first and bare names
    // follow. In the root directory that first part is "/", and walking back must give /a.txt, not
    // //a.txt.
    const QVector<Case> cases = {
        {"cancelled", {}, QString(), {}},
        {"one file", {"/in/a.txt"}, "/in/a.txt", {"/in/a.txt"}},
        {"two files in one directory",
         {"/in/a.txt", "/in/b.txt"},
         QString("/in") + kNul + "a.txt" + kNul + "b.txt",
         {"/in/a.txt", "/in/b.txt"}},
        {"several files in the root directory",
         {"/a.txt", "/b.txt", "/c d.txt"},
         QString("/") + kNul + "a.txt" + kNul + "b.txt" + kNul + "c d.txt",
         {"/a.txt", "/b.txt", "/c d.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUi ui;
        ui.openFiles.push_back(c.picked);
        const QString result = PickAddFiles(ui, QStringLiteral("Add files"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ui.openDialogTitles, QStringList{QStringLiteral("Add files")});
        EXPECT_EQ(ui.openDialogMultiSelect, QVector<bool>{true});
        EXPECT_EQ(ui.dialogFilters, QStringList{QString()});
        if (c.picked.isEmpty()) continue;
        ASSERT_EQ(CountDialogFiles(result), c.paths.size());
        QStringList walked;
        // DialogFileAt counts from 1, so n runs up to and including the count.
        for (int n = 1; n <= CountDialogFiles(result); ++n) walked << DialogFileAt(result, n);
        EXPECT_EQ(walked, c.paths);
    }
}

TEST(PickSingleFileTest, TitlesAndCancel) {
    FakeUi ui;
    ui.openFiles.push_back({QStringLiteral("/cfg/ugh.nfo")});
    // An empty list queued here stands for a cancelled dialog, which comes back as an empty
    // string.
    ui.openFiles.push_back({});
    EXPECT_EQ(PickFile(ui, QStringLiteral("Select A Temp Directory")), "/cfg/ugh.nfo");
    EXPECT_EQ(PickFile(ui, QStringLiteral("Select A Zip-Comment")), QString());
    EXPECT_EQ(ui.openDialogTitles,
              (QStringList{"Select A Temp Directory", "Select A Zip-Comment"}));
    EXPECT_EQ(ui.openDialogMultiSelect, (QVector<bool>{false, false}));

    ui.saveFiles.push_back(QStringLiteral("/out/new.zip"));
    ui.saveFiles.push_back(QString());
    EXPECT_EQ(PickNewArchive(ui), "/out/new.zip");
    EXPECT_EQ(PickNewArchive(ui), QString());
    EXPECT_EQ(ui.saveDialogTitles, (QStringList{"New Archive", "New Archive"}));
}

class PickCommentFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppState state;
    FakeUi ui;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Only line ends are changed: a lone CR or LF becomes CR LF and a last line without an end gains
// one, but an empty file stays empty. The high bytes must come out as they went in, with no text
// conversion between.
TEST_F(PickCommentFileTest, EveryLineEndsWithCrLfAndTheBytesStay) {
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray text;
    };
    const QVector<Case> cases = {
        {"two CR LF lines", "first\r\nsecond\r\n", "first\r\nsecond\r\n"},
        {"last line without an end", "first\r\nsecond", "first\r\nsecond\r\n"},
        {"lone CR", "first\rsecond\r", "first\r\nsecond\r\n"},
        {"lone LF", "first\nsecond\n", "first\r\nsecond\r\n"},
        {"empty line kept", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"empty file", "", ""},
        {"CP437 art bytes", "\xC9\xCD\xBB\r\n\xB0\xB1\xB2\xDB",
         "\xC9\xCD\xBB\r\n\xB0\xB1\xB2\xDB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteAll(path("comment.txt"), c.file));
        state.settings.CommentFile = path("comment.txt");
        EXPECT_EQ(PickCommentFile(state, ui), c.text);
    }
    EXPECT_TRUE(ui.openDialogTitles.isEmpty()) << "an existing comment file needs no dialog";
}

TEST_F(PickCommentFileTest, DialogOnlyWhenTheFileIsUnsetOrMissing) {
    ASSERT_TRUE(test::WriteAll(path("chosen.txt"), "chosen\r\n"));
    for (const QString& before : {QString(), path("gone.txt")}) {
        SCOPED_TRACE(before.toStdString());
        // The titles add up over calls, so they are cleared to see this round's dialog alone.
        ui.openDialogTitles.clear();
        state.settings.CommentFile = before;
        ui.openFiles.push_back({path("chosen.txt")});
        EXPECT_EQ(PickCommentFile(state, ui), QByteArray("chosen\r\n"));
        EXPECT_EQ(ui.openDialogTitles, QStringList{QStringLiteral("Select Zip-Comment File")});
        EXPECT_EQ(state.settings.CommentFile, path("chosen.txt"));
    }
    // The chosen file is kept: no dialog the next time.
    ui.openDialogTitles.clear();
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray("chosen\r\n"));
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());
}

TEST_F(PickCommentFileTest, ALatin1PathFromTheSettingsFileIsFound) {
    // A file whose name is Latin-1, not UTF-8, named so in quarrow.cfg.
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xE9.txt";
    // Removed by its bytes: the temporary folder's own clean-up cannot name it and would
    // leave the folder behind.
    struct RemovedAtEnd {
        QByteArray name;
        // Runs when the test body ends, early ASSERT returns included, and so before the fixture's
        // dir member is destroyed and cleans up.
        ~RemovedAtEnd() { ::unlink(name.constData()); }
    } removed{name};
    // Byte E9 followed by a dot is not valid UTF-8, so the file is created through the system
    // call, which takes the name as raw bytes.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "menu\r\n", 6), 6);
    ::close(fd);
    // The second line is the one that must arrive in CommentFile, in a form that EncodeBytes turns
    // back into the same bytes.
    ASSERT_TRUE(test::WriteAll(path("quarrow.cfg"), QFile::encodeName(dir.path()) + "\r\n" + name +
                                                      "\r\nx\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"));
    state.ConfigDir = dir.path();
    ReadMainConfig(state, ui);
    EXPECT_EQ(EncodeBytes(state.settings.CommentFile), name);
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray("menu\r\n"));
    EXPECT_TRUE(ui.openDialogTitles.isEmpty()) << "the file exists: no dialog";
}

// Cancelling also clears the old path to gone.txt. With the setting empty, the second call opens a
// second dialog, hence the count of 2.
TEST_F(PickCommentFileTest, CancelLeavesCommentFileEmptySoTheNextCallAsksAgain) {
    state.settings.CommentFile = path("gone.txt");
    ui.openFiles.push_back({});
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray());
    EXPECT_EQ(state.settings.CommentFile, QString());
    ui.openFiles.push_back({});
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray());
    EXPECT_EQ(ui.openDialogTitles.size(), 2);
}

TEST_F(PickCommentFileTest, NameFoundWithoutRegardToCase) {
    ASSERT_TRUE(test::WriteAll(path("comment.txt"), "lower\r\n"));
    state.settings.CommentFile = path("COMMENT.TXT");
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray("lower\r\n"));
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());
}

TEST_F(PickCommentFileTest, UnreadableFileGivesEmptyTextAndAStatus) {
    // A directory passes the existence test but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("notafile")));
    state.settings.CommentFile = path("notafile");
    EXPECT_EQ(PickCommentFile(state, ui), QByteArray());
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());
    // The failure is shown as a status naming the path, and the setting does not lead to a dialog.
    ASSERT_FALSE(ui.statuses.isEmpty());
    EXPECT_TRUE(ui.statuses.last().contains(path("notafile")));
}

}  // namespace
}  // namespace quarrow
