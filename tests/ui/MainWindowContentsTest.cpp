// The contents table's commands in the real window: where the keyboard focus goes after them.

#include <QTest>

#include "MainWindowFixture.h"
#include "ui/ContentsTable.h"

namespace quarrow::test {
namespace {

class ContentsFocusTest : public MainWindowTest {
protected:
    QTemporaryDir target;

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        makeArchive(QStringLiteral("r1.zip"));
        goTo(dir.path());
        window->show();
        QApplication::processEvents();
        QTableView* files = window->fileTable()->reportView();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                          files->visualRect(fileModel()->index(0, 0)).center());
        ASSERT_EQ(window->contentsTable()->contents()->rowCount(), 2);
    }
    // Selects the contents row named readme.txt and leaves the focus on the contents table.
    QRect readmeRow() {
        ContentsTable* contents = window->contentsTable();
        const QVector<ContentsRow> rows = contents->contents()->rows();
        int row = 0;
        while (row < rows.size() && rows[row].name != QLatin1String("readme.txt")) ++row;
        EXPECT_LT(row, rows.size());
        contents->selectRow(row);
        contents->setFocus();
        EXPECT_EQ(window->focusWidget(), contents);
        return contents->visualRect(contents->model()->index(row, 0));
    }
    QWidget* fileView() const { return window->fileTable()->currentView(); }
};

TEST_F(ContentsFocusTest, UnzipFilesAndUnzipWithLunchGiveTheFocusBackToTheFileTable) {
    for (const char* command : {"MnuUnZipFiles", "MnuUnzipLunch"}) {
        SCOPED_TRACE(command);
        QFile::remove(target.filePath(QStringLiteral("readme.txt")));
        readmeRow();
        window->directoryAnswer = target.path() + QLatin1Char('/');
        window->action(QString::fromLatin1(command))->trigger();
        EXPECT_TRUE(QFileInfo(target.filePath(QStringLiteral("readme.txt"))).isFile());
        EXPECT_EQ(window->focusWidget(), fileView());
    }
    EXPECT_EQ(window->opened, QStringList{target.filePath(QStringLiteral("readme.txt"))});
}

TEST_F(ContentsFocusTest, ADoubleClickInTheContentsTableGivesTheFocusBackToTheFileTable) {
    const QRect row = readmeRow();
    QWidget* viewport = window->contentsTable()->viewport();
    // A double click is a press, then the double-click event, on one row.
    QTest::mousePress(viewport, Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row.center());
    ASSERT_EQ(window->opened.size(), 1) << statusText().toStdString();
    EXPECT_TRUE(window->opened.first().endsWith(QLatin1String("/readme.txt")));
    EXPECT_EQ(window->focusWidget(), fileView());
}

}  // namespace
}  // namespace quarrow::test
