// "Check Releases" in the real window: the menu item and its key, the findings on their own
// page of the status-of-files window, and a double-click that highlights the archive.

#include <QAction>
#include <QKeySequence>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow::test {
namespace {

class ReleaseChecksWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // volumes 1 and 3 of three; "bare.zip" has no description
        makeArchive("grp-set01.zip", "Set by GRP\r\n[01/03]\r\n");
        makeArchive("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n");
        ASSERT_TRUE(MakeZip(inDir("bare.zip"), {{QStringLiteral("readme.txt"), "x"}}));
        goTo(dir.path());
    }
    QStringList selectedNames() const {
        QStringList names;
        const QVector<bool> flags = window->fileTable()->selectedFlags();
        for (int i = 0; i < flags.size(); ++i)
            if (flags[i]) names << fileModel()->rows()[i].name;
        return names;
    }
};

TEST_F(ReleaseChecksWindowTest, TheMenuItemsAndTheKey) {
    QAction* check = window->action(QStringLiteral("MnuCheckReleases"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), "Check Releases");
    EXPECT_EQ(check->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    QAction* misc = window->action(QStringLiteral("MnuMisc"));
    ASSERT_TRUE(misc && misc->menu());
    EXPECT_TRUE(misc->menu()->actions().contains(check));
    ASSERT_TRUE(window->action(QStringLiteral("MnuAddCatalogue")));
    EXPECT_TRUE(misc->menu()->actions().contains(window->action(QStringLiteral("MnuAddCatalogue"))));
}

TEST_F(ReleaseChecksWindowTest, FindingsGoToTheirPageAndADoubleClickSelectsTheArchive) {
    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), 3);
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    EXPECT_EQ(window->statusOfFilesShown, 1);
    EXPECT_FALSE(window->isBusy());

    QStringList rows;
    for (const CheckRow& row : state.statusOfFiles.checks) rows << row.subject + " | " + row.finding;
    EXPECT_TRUE(rows.contains("bare.zip | no description (file_id.diz, FILE_ID.ANS, DESC.SDI, DESCRIPT.ION)"))
        << rows.join("\n").toStdString();
    EXPECT_TRUE(rows.contains("set grp-set | missing volumes: 2")) << rows.join("\n").toStdString();
    EXPECT_EQ(state.releaseMarks.value(inDir("grp-set03.zip")).set, "3/3");

    window->MainWindow::showStatusOfFiles();
    auto* status = window->findChild<StatusOfFilesWindow*>();
    ASSERT_TRUE(status);
    auto* tabs = status->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* tree = status->findChild<QTreeWidget*>(QStringLiteral("LstChecks"));
    ASSERT_TRUE(tabs && tree);
    EXPECT_EQ(tabs->currentWidget(), tree);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(tree)), "Release Checks");
    QTreeWidgetItem* set = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "set grp-set") set = tree->topLevelItem(i);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->text(1), "missing volumes: 2");

    // the set's first volume is highlighted alone
    emit tree->itemDoubleClicked(set, 0);
    EXPECT_EQ(selectedNames(), QStringList{"grp-set01.zip"});
    EXPECT_EQ(state.Dolist, QStringList{inDir("grp-set01.zip")});
}

TEST_F(ReleaseChecksWindowTest, NothingSelectedIsRefusedAsForEveryBatch) {
    window->deselectAll();
    window->action(QStringLiteral("MnuCheckReleases"))->trigger();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(state.statusOfFiles.checks.isEmpty());
    EXPECT_FALSE(window->isBusy());
}

}  // namespace
}  // namespace quarrow::test
