// Temporary files a killed run left beside an archive: a change made from the window removes
// them, and the window's Status of Files lists each one removed.

#include <QListWidget>
#include <QTabWidget>

#include "MainWindowFixture.h"

namespace quarrow::test {
namespace {

// Runs a comment change from the toolbar over two archives that have planted leftovers beside
// them, and checks that the leftovers are gone and that each removal is listed. The setup switches
// on realStatusOfFiles before any batch starts; the helpers then find the FrmBad window and its
// List1 by object name and read the lines back.
class LeftoversWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->realStatusOfFiles = true;
        window->show();
        QApplication::processEvents();
    }
    QWidget* statusOfFiles() const { return window->findChild<QWidget*>(QStringLiteral("FrmBad")); }
    QStringList lines() const {
        QStringList texts;
        // Before that window exists there is no list, and the result is simply empty.
        auto* list = statusOfFiles() ? statusOfFiles()->findChild<QListWidget*>("List1") : nullptr;
        for (int i = 0; list && i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
};

TEST_F(LeftoversWindowTest, ACommentChangeListsTheStaleTemporaryFilesItRemoved) {
    makeArchive(QStringLiteral("a.zip"));
    makeArchive(QStringLiteral("b.zip"));
    const QString stale = inDir(QStringLiteral(".a.zip.qtmp-00000000000zz"));
    // Named after an archive that is not in the directory, so leftovers without their archive have
    // to go too.
    const QString staleOther = inDir(QStringLiteral(".gone.zip.qtmp-0000000000001"));
    ASSERT_TRUE(WriteAll(stale, QByteArray(70000, 'q')));
    ASSERT_TRUE(WriteAll(staleOther, "half written"));
    const QString comment = home.filePath(QStringLiteral("comment.txt"));
    ASSERT_TRUE(WriteAll(comment, "new comment\r\n"));
    state.settings.CommentFile = comment;
    goTo(dir.path());
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist, (QStringList{inDir("a.zip"), inDir("b.zip")}));

    window->toolbarButtonClicked(QStringLiteral("comments"));
    waitForBatch();

    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(staleOther));
    EXPECT_EQ(ZipComment(inDir("a.zip")), "new comment\r\n");
    EXPECT_EQ(ZipComment(inDir("b.zip")), "new comment\r\n");
    ASSERT_NE(statusOfFiles(), nullptr) << "the Status of Files was not shown";
    EXPECT_TRUE(statusOfFiles()->isVisible());
    const QStringList shown = lines();
    // One line for the leftover, although two archives in its directory were changed.
    EXPECT_EQ(shown.filter(stale).size(), 1) << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter(staleOther).size(), 1) << shown.join('\n').toStdString();
    // Either archive may be the one whose change removed a file, so both prefixes are accepted.
    for (const QString& line : shown)
        EXPECT_TRUE(line.startsWith(inDir("a.zip") + "  ") || line.startsWith(inDir("b.zip") + "  "))
            << "each line names the archive whose change removed it: " << line.toStdString();
    auto* tabs = statusOfFiles()->findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget(), statusOfFiles()->findChild<QListWidget*>("List1"))
        << "nothing failed, so the page with the lines is in front";
}

}  // namespace
}  // namespace quarrow::test
