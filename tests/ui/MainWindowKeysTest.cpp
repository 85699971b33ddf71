// The keyboard as in a file manager: Tab walks the panes, not the table's cells; Home and End
// go to the first and last row; Enter previews the row with the focus frame.

#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "ui/ContentsTable.h"

namespace quarrow::test {
namespace {

class KeysTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"})
            makeArchive(name, "Release " + QByteArray(name) + "\r\n");
        goTo(dir.path());
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QTableView* table() const { return window->fileTable()->reportView(); }
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(k), modifiers);
    }
    // The pane a widget belongs to.
    QString paneOf(QWidget* w) const {
        for (; w; w = w->parentWidget()) {
            if (w == window->fileTable()) return QStringLiteral("table");
            if (w == window->directoryPane()) return QStringLiteral("directories");
            if (w == window->tabs()) return QStringLiteral("preview");
            if (w == window->toolbar()) return QStringLiteral("toolbar");
        }
        return QStringLiteral("other");
    }
};

TEST_F(KeysTest, TabWalksThePanesAndLeavesTheRowAlone) {
    clickFileRow(1);
    ASSERT_EQ(state.ZipName, inDir("b.zip"));
    ASSERT_EQ(paneOf(QApplication::focusWidget()), QStringLiteral("table"));
    QStringList walked;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        QApplication::processEvents();
        const QString pane = paneOf(QApplication::focusWidget());
        if (walked.isEmpty() || walked.last() != pane) walked << pane;
        // The table's row, its highlight and the preview stay as they were.
        EXPECT_EQ(window->fileTable()->currentRow(), 1);
        EXPECT_EQ(state.Dolist, QStringList{inDir("b.zip")});
    }
    EXPECT_EQ(walked.first(), QStringLiteral("preview")) << walked.join(u' ').toStdString();
    for (const char* pane : {"directories", "table", "preview"})
        EXPECT_TRUE(walked.contains(QLatin1String(pane))) << pane << ": "
                                                          << walked.join(u' ').toStdString();
    // Back again: Shift+Tab from the preview returns to the table.
    while (paneOf(QApplication::focusWidget()) != QStringLiteral("preview")) key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    EXPECT_EQ(paneOf(QApplication::focusWidget()), QStringLiteral("table"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->batchInProgress(); }, 1000));
    EXPECT_EQ(state.ZipName, inDir("b.zip"));
}

TEST_F(KeysTest, HomeAndEndGoToTheFirstAndLastRow) {
    struct Case {
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int current;
        QStringList batch;
    };
    const QVector<Case> cases{
        {2, Qt::Key_End, {}, 4, {"e.zip"}},
        {2, Qt::Key_Home, {}, 0, {"a.zip"}},
        {2, Qt::Key_End, Qt::ShiftModifier, 4, {"c.zip", "d.zip", "e.zip"}},
        {1, Qt::Key_Home, Qt::ShiftModifier, 0, {"a.zip", "b.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_End ? "End" : "Home");
        clickFileRow(c.from);
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(window->fileTable()->currentRow(), c.current);
        QStringList batch;
        for (const QString& name : c.batch) batch << inDir(name);
        EXPECT_EQ(state.Dolist, batch);
        // Previewed once the keys rest.
        const QString shown = inDir(QString(QChar('a' + c.current)) + ".zip");
        EXPECT_TRUE(QTest::qWaitFor([&] { return state.ZipName == shown; }, 30000));
    }
}

TEST_F(KeysTest, EnterPreviewsTheRowWithTheFocusFrame) {
    clickFileRow(0);
    ASSERT_EQ(state.ZipName, inDir("a.zip"));
    table()->setFocus();
    // Ctrl+Down moves the focus frame alone: a.zip stays the one highlighted.
    QTest::keyClick(table(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(window->fileTable()->currentRow(), 2);
    ASSERT_EQ(state.Dolist, QStringList{inDir("a.zip")});
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.ZipName == inDir("c.zip"); }, 30000));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("c.zip"));
    EXPECT_EQ(window->descriptionText(), QStringLiteral("Release c.zip\r\n"));
    // The highlight, and with it the batch, is still a.zip.
    EXPECT_EQ(state.Dolist, QStringList{inDir("a.zip")});
}

}  // namespace
}  // namespace quarrow::test
