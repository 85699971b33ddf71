// Archives dropped from a file manager on the file table are copied (Shift: moved) into the
// shown directory; rows dragged out of it are their files.

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "MainWindowFixture.h"

namespace quarrow::test {
namespace {

// Plays the file manager's side of a drag by sending Qt's drag events straight to the table's
// viewport, with no real pointer involved. The shown directory starts with a.zip and c.zip;
// archives made in `elsewhere` are what gets dropped.
class DragDropTest : public MainWindowTest {
protected:
    QTemporaryDir elsewhere;  // the file manager's directory

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(elsewhere.isValid());
        // Made before goTo, so the first listing already holds them.
        for (const char* name : {"a.zip", "c.zip"}) makeArchive(name);
        goTo(dir.path());
        window->resize(900, 600);
        window->show();
        // The drop point and the row rectangles come from the table's laid-out geometry, so the
        // window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTableView* table() const { return window->fileTable()->reportView(); }
    QString outside(const QString& name) const { return elsewhere.filePath(name); }
    void makeOutside(const QString& name, const QByteArray& diz) {
        ASSERT_TRUE(MakeZip(outside(name), {{QStringLiteral("file_id.diz"), diz}}));
    }
    // The description inside an archive serves as its mark: it tells which of two archives with
    // the same name now lies in a directory.
    static QByteArray descriptionOf(const QString& archive) {
        return ZipEntryData(archive, QStringLiteral("file_id.diz"));
    }
    // A file manager's drag of these files, entered, moved over the table and dropped.
    // Whether the table took it.
    bool drop(const QStringList& paths, Qt::KeyboardModifiers modifiers = {}) {
        // The events only point to this object, so it has to outlive all three of them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QWidget* viewport = table()->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        // A refused enter ends the drag here, since Qt sends no move or drop to a widget that did
        // not accept the enter.
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(at.toPoint(), offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &dropped);
        // The copying runs as a batch, so the files, the listing and the status text may be
        // checked only after it has ended.
        waitForBatch();
        // The action reported back tells the source of the drag what became of its files: Move
        // with Shift held, otherwise Copy.
        EXPECT_EQ(dropped.dropAction(),
                  modifiers.testFlag(Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
        return dropped.isAccepted();
    }
};

// Runs the same drop twice, once plain and once with Shift. The shown directory must end up the
// same both times; only the fate of the source files and the summary differ.
TEST_F(DragDropTest, DroppedArchivesAreCopiedOrMovedIntoTheShownDirectoryAndListed) {
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool sourcesStay;
        const char* summary;
    };
    const Case cases[] = {
        {"a plain drop copies", Qt::NoModifier, true, "Copied 2 files"},
        {"Shift moves", Qt::ShiftModifier, false, "Moved 2 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round brought in, as the names must be free for no prompt to
        // appear. In the first round there is nothing to remove and the call just returns false.
        QFile::remove(inDir("b.zip"));
        QFile::remove(inDir("d.zip"));
        makeOutside(QStringLiteral("b.zip"), "dropped b");
        makeOutside(QStringLiteral("d.zip"), "dropped d");
        // Files were removed behind the window's back, so the listing is refreshed before its
        // starting state is checked.
        window->directoryChanged();
        ASSERT_EQ(tableNames(), (QStringList{"a.zip", "c.zip"}));

        EXPECT_TRUE(drop({outside("b.zip"), outside("d.zip")}, c.modifiers));

        EXPECT_EQ(tableNames(), (QStringList{"a.zip", "b.zip", "c.zip", "d.zip"}));
        // The contents are compared as well, since a name in the table alone would not show that
        // the right archive arrived.
        EXPECT_EQ(descriptionOf(inDir("b.zip")), QByteArray("dropped b"));
        EXPECT_EQ(descriptionOf(inDir("d.zip")), QByteArray("dropped d"));
        EXPECT_EQ(QFileInfo::exists(outside("b.zip")), c.sourcesStay);
        EXPECT_EQ(QFileInfo::exists(outside("d.zip")), c.sourcesStay);
        EXPECT_EQ(statusText(), QString::fromLatin1(c.summary));
        EXPECT_TRUE(window->fileExistsAsked.isEmpty());
        EXPECT_FALSE(window->isBusy());
    }
}

TEST_F(DragDropTest, ADroppedArchiveOfAListedNameIsReplacedOnlyAfterTheCopyCommandsPrompt) {
    makeOutside(QStringLiteral("a.zip"), "new a");
    makeOutside(QStringLiteral("c.zip"), "new c");
    const QByteArray oldA = descriptionOf(inDir("a.zip"));
    window->fileExistsAnswers = {1, 0};  // "YES" for a.zip, "NO" for c.zip

    EXPECT_TRUE(drop({outside("a.zip"), outside("c.zip")}));

    // One question for each name that is taken, in the order of the drop, naming the file in the
    // shown directory and not the dropped one.
    EXPECT_EQ(window->fileExistsAsked, (QStringList{inDir("a.zip"), inDir("c.zip")}));
    EXPECT_EQ(descriptionOf(inDir("a.zip")), QByteArray("new a"));
    EXPECT_EQ(descriptionOf(inDir("c.zip")), oldA);  // kept: both began as the same text
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "c.zip"}));
}

TEST_F(DragDropTest, OnlyLocalFilesAreTakenAndOnlyArchivesAreCopied) {
    ASSERT_TRUE(WriteAll(outside("notes.txt"), "not an archive"));
    makeOutside(QStringLiteral("e.zip"), "dropped e");
    // Nothing but local files is taken; the table's own rows dropped on it do nothing.
    {
        // Built by hand because `drop` makes nothing but local file URLs. The enter event alone
        // decides, so no move or drop follows.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/e.zip"))});
        QDragEnterEvent enter(table()->viewport()->rect().center(), Qt::CopyAction, &web,
                              Qt::LeftButton, {});
        QApplication::sendEvent(table()->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
    // A mixed drop is accepted as a whole: notes.txt is passed over with a message and stays where
    // it was, while e.zip is still copied.
    EXPECT_TRUE(drop({outside("notes.txt"), outside("e.zip")}));
    EXPECT_EQ(tableNames(), (QStringList{"a.zip", "c.zip", "e.zip"}));
    EXPECT_FALSE(QFileInfo::exists(inDir("notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside("notes.txt")));
    // Comparing the whole list also shows that e.zip left no message of its own.
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{outside("notes.txt") +
                          "  Not copied: only archive files are taken into the file table."});
}

// A press has two meanings, settled by the row under it: on a highlighted row it can start a file
// drag, on another it begins a new highlight.
TEST_F(DragDropTest, RowsDraggedOutAreTheHighlightedFilesAndAPressElsewhereStillHighlights) {
    makeArchive("b.zip");
    makeArchive("d.zip");
    window->directoryChanged();
    ASSERT_EQ(tableNames(), (QStringList{"a.zip", "b.zip", "c.zip", "d.zip"}));
    QItemSelectionModel* selection = window->fileTable()->selectionModel();
    // Worked out afresh at each call, so it follows the table's current layout.
    const auto rowRect = [this](int row) {
        return table()->visualRect(fileModel()->index(row, 0));
    };
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    // Leaves rows 1 and 3 highlighted with a gap at row 2, so a drag that took the whole range
    // would wrongly include c.zip.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(3).center());
    ASSERT_EQ(state.Dolist, (QStringList{inDir("b.zip"), inDir("d.zip")}));

    // A press on a highlighted row readies a drag of the highlighted rows' files.
    QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, rowRect(3).center());
    // Has to be read between press and release, because the press is what switches dragging on or
    // off.
    EXPECT_TRUE(table()->dragEnabled());
    // The model is asked directly, as a real drag would enter the platform's own drag loop. The
    // caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(fileModel()->mimeData(selection->selectedIndexes()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(inDir("b.zip")),
                                         QUrl::fromLocalFile(inDir("d.zip"))}));
    EXPECT_TRUE(fileModel()->supportedDragActions().testFlag(Qt::CopyAction));
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, rowRect(3).center());

    // A press on a row not highlighted drags a highlight, as before.
    QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_FALSE(table()->dragEnabled());
    // The left button is given as held, not as the cause of the event, which is how Qt describes a
    // move during a press; without it this would be mere hovering.
    QMouseEvent move(QEvent::MouseMove, rowRect(2).center(),
                     table()->viewport()->mapToGlobal(rowRect(2).center()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table()->viewport(), &move);
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, rowRect(2).center());
    // Sweeping from row 0 to row 2 replaces the old highlight: a, b and c are in, and d,
    // highlighted before, has dropped out.
    EXPECT_EQ(state.Dolist, (QStringList{inDir("a.zip"), inDir("b.zip"), inDir("c.zip")}));
}

}  // namespace
}  // namespace quarrow::test
