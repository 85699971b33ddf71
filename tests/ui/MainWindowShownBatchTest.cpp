// The batch and the preview follow what the window shows: a move to another directory leaves
// nothing of the one left behind to be deleted or changed unseen, and an archive that went
// away is no longer described by the preview's caption and pages.

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "MainWindowFixture.h"
#include "batch/DoDizs.h"
#include "batch/DoFileOp.h"
#include "support/ZipFixtures.h"
#include "ui/ContentsTable.h"

namespace quarrow::test {
namespace {

const QString kSelectFirst = QStringLiteral("You Need to Select Some Files Befor Picking This!");

class ShownBatchTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(other.isValid() && target.isValid());
        for (const char* name : {"a.zip", "b.zip", "c.zip"})
            makeArchive(name, "Release " + QByteArray(name) + "\r\n");
        for (const char* name : {"x.zip", "y.zip"})
            ASSERT_TRUE(MakeZip(other.filePath(QString::fromLatin1(name)),
                                {{QStringLiteral("file_id.diz"), "Other " + QByteArray(name) + "\r\n"}}));
        goTo(dir.path());
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTableView* table() const { return window->fileTable()->reportView(); }
    // Every file of a directory with its bytes: what a command must leave as it was.
    static QMap<QString, QByteArray> filesOf(const QString& path) {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(path).entryList(QDir::Files)) {
            QFile file(QDir(path).filePath(name));
            if (file.open(QIODevice::ReadOnly)) files.insert(name, file.readAll());
        }
        return files;
    }
    QStringList trashed() const {
        return QDir(home.filePath(QStringLiteral("Trash/files"))).entryList(QDir::Files);
    }
    QString caption(int tab) const { return window->tabs()->tabText(tab); }
    // The preview shows no archive: the pages are empty and carry their own captions.
    void expectNoPreview() const {
        EXPECT_TRUE(state.ZipName.isEmpty()) << state.ZipName.toStdString();
        EXPECT_EQ(caption(1), QStringLiteral("View Zip"));
        EXPECT_EQ(caption(2), QStringLiteral("Nfo"));
        EXPECT_TRUE(window->descriptionText().isEmpty())
            << window->descriptionText().toStdString();
        EXPECT_TRUE(window->contentsRows().isEmpty());
    }
    // Whatever the preview shows now, its caption and pages describe one archive that exists.
    void expectPreviewOfOneArchive() const {
        if (state.ZipName.isEmpty()) return expectNoPreview();
        ASSERT_TRUE(QFileInfo(state.ZipName).isFile()) << state.ZipName.toStdString();
        const QString name = QFileInfo(state.ZipName).fileName();
        EXPECT_EQ(caption(1), name);
        EXPECT_EQ(window->descriptionText(), QStringLiteral("Release ") + name + "\r\n");
    }

    QTemporaryDir other, target;
};

// Highlighted in one directory, then the user moves to another: every command that works on
// the batch finds it empty, and no file anywhere changes.
TEST_F(ShownBatchTest, ADirectoryChangeLeavesNoBatchForAnyCommand) {
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const QVector<Case> cases{
        {"Delete key", [this] {
             table()->setFocus();
             QTest::keyClick(table(), Qt::Key_Delete);
         }},
        {"Delete Files", [this] {
             window->action(QStringLiteral("MnuDeleteFiles"))->trigger();
         }},
        {"Move Files", [this] {
             window->directoryAnswer = target.path();
             window->action(QStringLiteral("MnuMoveFile"))->trigger();
         }},
        {"TEST", [this] { window->toolbarButtonClicked(QStringLiteral("test")); }},
        {"PROCESS", [this] { window->toolbarButtonClicked(QStringLiteral("clean")); }},
        {"ADD DIZ", [this] { window->toolbarButtonClicked(QStringLiteral("diz")); }},
    };
    const auto before = filesOf(dir.path());
    const auto otherBefore = filesOf(other.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goTo(dir.path());
        clickFileRow(0);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          table()->visualRect(fileModel()->index(2, 0)).center());
        ASSERT_EQ(state.Dolist.size(), 3);
        ASSERT_EQ(label("TxtSelected").trimmed().left(7), QStringLiteral("3 Files"));

        goTo(other.path());
        EXPECT_TRUE(state.Dolist.isEmpty());
        EXPECT_EQ(label("TxtSelected"), QStringLiteral(" 0 Files 0 bytes"));

        boxes.clear();
        c.command();
        waitForBatch();
        EXPECT_EQ(boxTexts(), QStringList{kSelectFirst});
        EXPECT_TRUE(window->directoryTitles.isEmpty());
        EXPECT_EQ(filesOf(dir.path()), before);
        EXPECT_EQ(filesOf(other.path()), otherBefore);
        EXPECT_TRUE(filesOf(target.path()).isEmpty());
        EXPECT_TRUE(trashed().isEmpty());
    }
}

TEST(DeleteQuestionTest, FilesOutsideTheShownDirectoryAreNamedWithTheirDirectory) {
    struct Case {
        QStringList paths;
        QString shown;
        QString names;
    };
    const QVector<Case> cases{
        {{"/r/a.zip"}, "/r/", "a.zip"},
        {{"/r/a.zip"}, "/r", "a.zip"},
        {{"/r/a.zip"}, "/s/", "/r/a.zip"},
        // A file of a directory below the shown one is not in the table either.
        {{"/r/sub/a.zip"}, "/r/", "/r/sub/a.zip"},
        {{"/r/a.zip", "/s/b.zip"}, "/r/", "2 files:\na.zip\n/s/b.zip"},
        {{"/r/a.zip"}, "", "a.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.toStdString());
        EXPECT_EQ(DeleteQuestion(c.paths, c.shown),
                  QStringLiteral("Are you sure u want to delete ?\n\n") + c.names);
    }
}

// The previewed archive goes away, by the window's own commands or from outside: its texts
// and entries leave the pages, the captions with them, and ADD DIZ has nothing to write.
TEST_F(ShownBatchTest, ThePreviewOfAnArchiveThatWentAwayIsCleared) {
    struct Case {
        const char* what;
        std::function<void()> remove;
    };
    const QVector<Case> cases{
        {"deleted for good", [this] {
             answers.push_back(MsgAnswer::Discard);
             window->action(QStringLiteral("MnuDeleteFiles"))->trigger();
         }},
        {"moved to the trash", [this] {
             answers.push_back(MsgAnswer::Yes);
             table()->setFocus();
             QTest::keyClick(table(), Qt::Key_Delete);
         }},
        {"moved elsewhere", [this] {
             window->directoryAnswer = target.path();
             window->action(QStringLiteral("MnuMoveFile"))->trigger();
         }},
        {"removed from outside, then F5", [this] {
             ASSERT_TRUE(QFile::remove(state.ZipName));
             window->action(QStringLiteral("MnuReFresh"))->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeArchive("b.zip", "Release b.zip\r\n");
        window->action(QStringLiteral("MnuReFresh"))->trigger();
        clickFileRow(1);
        ASSERT_EQ(state.ZipName, inDir("b.zip"));
        ASSERT_EQ(caption(1), QStringLiteral("b.zip"));
        ASSERT_EQ(window->descriptionText(), QStringLiteral("Release b.zip\r\n"));
        ASSERT_FALSE(window->contentsRows().isEmpty());

        c.remove();
        waitForBatch();
        ASSERT_FALSE(QFile::exists(inDir("b.zip")));
        expectNoPreview();

        // Ctrl+A names no other archive on the caption than the pages show.
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(state.Dolist.size(), 2);
        expectPreviewOfOneArchive();

        // ADD DIZ writes what the page shows: nothing, so no archive changes.
        if (state.ZipName.isEmpty()) {
            const auto before = filesOf(dir.path());
            boxes.clear();
            answers.push_back(MsgAnswer::No);
            window->toolbarButtonClicked(QStringLiteral("diz"));
            waitForBatch();
            EXPECT_EQ(boxTexts(), QStringList{EmptyDescriptionQuestion(2)});
            EXPECT_EQ(filesOf(dir.path()), before);
        }
    }
}

TEST_F(ShownBatchTest, ADirectoryChangeClearsThePreview) {
    clickFileRow(0);
    ASSERT_EQ(state.ZipName, inDir("a.zip"));
    ASSERT_EQ(caption(1), QStringLiteral("a.zip"));
    goTo(other.path());
    expectNoPreview();
    // Back again: the table is there, the preview waits for a click.
    goTo(dir.path());
    expectNoPreview();
    clickFileRow(2);
    EXPECT_EQ(state.ZipName, inDir("c.zip"));
    EXPECT_EQ(caption(1), QStringLiteral("c.zip"));
    EXPECT_EQ(window->descriptionText(), QStringLiteral("Release c.zip\r\n"));
}

}  // namespace
}  // namespace quarrow::test
