#include <gtest/gtest.h>

#include <QDir>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "support/FakeUi.h"
#include "ui/DirectoryPicker.h"
#include "ui/ExtractDialog.h"

namespace quarrow {
namespace {

using test::FakeUi;

// The directory a dialog opens at must be on screen, however far down the tree it sits:
// directories with many siblings on the way down push it well below the first screenful.
class DirectoryTreeInViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        state.HomeDir = temp.filePath("home");
        ASSERT_TRUE(QDir().mkpath(state.HomeDir));
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("s%1/mid").arg(i, 2, 10, QLatin1Char('0')))));
            ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("s40/mid/t%1").arg(i, 2, 10, QLatin1Char('0')))));
        }
        deep = QDir::cleanPath(temp.filePath("s40/mid/t45"));
    }

    // Shows the dialog, waits until its tree shows `dir` as current and in view, and keeps
    // watching a moment longer so that late directory reads cannot push it out again.
    static void ExpectInView(QDialog& dialog, const QString& treeName, const QString& dir) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* tree = dialog.findChild<QTreeView*>(treeName);
        ASSERT_NE(tree, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_NE(model, nullptr);
        const auto inView = [&] {
            const QModelIndex current = tree->currentIndex();
            return current.isValid() && model->filePath(current) == dir &&
                   tree->visualRect(current).intersects(tree->viewport()->rect());
        };
        EXPECT_TRUE(QTest::qWaitFor(inView, 30000))
            << "current " << model->filePath(tree->currentIndex()).toStdString() << " at "
            << tree->visualRect(tree->currentIndex()).y() << ", viewport height "
            << tree->viewport()->height() << ", scroll " << tree->verticalScrollBar()->value()
            << " of " << tree->verticalScrollBar()->maximum();
        // A read or sort that lands now moves the rows before the tree brings the directory
        // back in its next turn: judge the settled view, which a tree that stopped following
        // never brings back.
        QTest::qWait(300);
        EXPECT_TRUE(QTest::qWaitFor(inView, 30000));
        // It had to scroll: the rows above it do not fit in the viewport.
        EXPECT_GT(tree->verticalScrollBar()->value(), 0);
    }

    QTemporaryDir temp;
    AppState state;
    FakeUi ui;
    QString deep;
};

TEST_F(DirectoryTreeInViewTest, ExtractDialogOpensWithItsDefaultPathInView) {
    state.settings.DefaultPath = deep;
    ExtractDialog dialog(state, ui, nullptr);
    ExpectInView(dialog, "Dir1", deep);
}

TEST_F(DirectoryTreeInViewTest, ExtractDialogWithoutDefaultPathOpensWithHomeInView) {
    state.HomeDir = deep;
    ExtractDialog dialog(state, ui, nullptr);
    ExpectInView(dialog, "Dir1", deep);
}

TEST_F(DirectoryTreeInViewTest, FolderPickerOpensWithItsStartDirectoryInView) {
    DirectoryPicker picker(state, ui, "Selete Directory to Copy Files?", "Copy Files Now!", deep);
    ExpectInView(picker, "FileDir1", deep);
}

TEST_F(DirectoryTreeInViewTest, FolderPickerWithAMissingStartOpensWithHomeInView) {
    state.HomeDir = deep;
    DirectoryPicker picker(state, ui, "t", "OK", temp.filePath("gone"));
    ExpectInView(picker, "FileDir1", deep);
}

TEST_F(DirectoryTreeInViewTest, OpeningAnotherDirectoryIsNotPulledBackToTheStart) {
    DirectoryPicker picker(state, ui, "t", "OK", deep);
    ExpectInView(picker, "FileDir1", deep);
    auto* tree = picker.findChild<QTreeView*>("FileDir1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    // A directory far from the start, whose subdirectories are read only once opened. It
    // sorts before the temporary directory's branch, which is open and which the other tests
    // running meanwhile fill and empty: rows coming and going there must not move it.
    const QModelIndex other = model->index(QStringLiteral("/etc"));
    ASSERT_TRUE(other.isValid());
    ASSERT_FALSE(tree->isExpanded(other));
    tree->scrollTo(other, QAbstractItemView::PositionAtTop);
    QRect row = tree->visualRect(other);
    ASSERT_TRUE(row.intersects(tree->viewport()->rect()));
    // Its expand arrow: the user opens it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - tree->indentation() / 2, row.center().y()));
    ASSERT_TRUE(tree->isExpanded(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(other) > 0; }, 30000));
    QTest::qWait(300);
    const auto otherInView = [&] {
        return tree->visualRect(other).intersects(tree->viewport()->rect());
    };
    EXPECT_TRUE(QTest::qWaitFor(otherInView, 30000)) << "row at " << tree->visualRect(other).y();
    EXPECT_EQ(model->filePath(tree->currentIndex()), deep);
}

}  // namespace
}  // namespace quarrow
