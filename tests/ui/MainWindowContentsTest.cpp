// The contents table's commands in the real window: where the keyboard focus goes after them,
// and the line that says how an extraction from the table ended.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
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
        clickFileRow();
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


// r1.zip holds a file the target already has, a new one, and a stored entry whose data is
// damaged, so that it fails its CRC.
class ContentsSummaryTest : public MainWindowTest {
protected:
    QTemporaryDir target;
    const QByteArray payload = "payload " + QByteArray(3000, '-');

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        const QString archive = inDir(QStringLiteral("r1.zip"));
        ASSERT_TRUE(MakeZip(archive, {{QStringLiteral("kept.txt"), "from the archive"},
                                      {QStringLiteral("new.txt"), "new"},
                                      {QStringLiteral("PAY.BIN"), payload, true}}));
        QByteArray bytes = ReadAll(archive);
        const qsizetype at = bytes.indexOf(payload);
        ASSERT_GE(at, 0);
        bytes[at + 100] = 'X';
        ASSERT_TRUE(WriteAll(archive, bytes));
        goTo(dir.path());
        window->show();
        QApplication::processEvents();
        // The click previews the archive, which overwrites its own work files.
        clickFileRow();
        ASSERT_EQ(window->contentsTable()->contents()->rowCount(), 3);
    }
    QString out(const char* name) const { return target.filePath(QString::fromLatin1(name)); }
    void selectAllEntries() {
        ContentsTable* contents = window->contentsTable();
        contents->clearSelection();
        for (int row = 0; row < contents->model()->rowCount(); ++row)
            contents->selectionModel()->select(
                contents->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        contents->setFocus();
    }
};

TEST_F(ContentsSummaryTest, UnzipFilesAndUnzipWithLunchEndWithWhatBecameOfEachEntry) {
    struct Case {
        const char* command;
        bool opens;
    };
    for (const Case& c : {Case{"MnuUnZipFiles", false}, Case{"MnuUnzipLunch", true}}) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(WriteAll(out("kept.txt"), "mine"));
        QFile::remove(out("new.txt"));
        window->opened.clear();
        boxes.clear();
        selectAllEntries();
        window->directoryAnswer = target.path() + QLatin1Char('/');
        answers.push_back(MsgAnswer::No);  // keep kept.txt
        const qsizetype messagesBefore = state.statusOfFiles.messages.size();
        window->action(QString::fromLatin1(c.command))->trigger();

        // The replace question was asked with every answer, after a preview too.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNoToAllCancel);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(ReadAll(out("kept.txt")), "mine");
        EXPECT_EQ(ReadAll(out("new.txt")), "new");
        EXPECT_FALSE(QFileInfo::exists(out("PAY.BIN")));
        // The kept file, the entry that failed and the archive's result, each with a line.
        const QStringList added = state.statusOfFiles.messages.mid(messagesBefore);
        ASSERT_EQ(added.size(), 3) << added.join('\n').toStdString();
        EXPECT_TRUE(added.filter(QStringLiteral("'kept.txt'")).size() == 1);
        EXPECT_TRUE(added.filter(QStringLiteral("'PAY.BIN', CRC does not check out")).size() == 1);
        EXPECT_EQ(statusText(), QStringLiteral("Done! Extracted 3 entries of r1.zip: 1 file "
                                               "written, 1 skipped, 1 failed (3 messages in "
                                               "Status of Files)"));
        EXPECT_EQ(window->opened, c.opens ? QStringList{out("kept.txt")} : QStringList());
        EXPECT_EQ(window->focusWidget(), window->fileTable()->currentView());
    }
}

TEST_F(ContentsSummaryTest, AnArchiveGoneSinceItsPreviewIsReportedNotDone) {
    selectAllEntries();
    ASSERT_TRUE(QFile::remove(inDir(QStringLiteral("r1.zip"))));
    window->directoryAnswer = target.path() + QLatin1Char('/');
    const qsizetype messagesBefore = state.statusOfFiles.messages.size();
    window->action(QStringLiteral("MnuUnZipFiles"))->trigger();

    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_EQ(state.statusOfFiles.messages.size(), messagesBefore + 1);
    EXPECT_EQ(statusText(), QStringLiteral("Done! Extracted 3 entries of r1.zip: 0 files "
                                           "written, 0 skipped, 3 failed (1 message in "
                                           "Status of Files)"));
    EXPECT_EQ(window->focusWidget(), window->fileTable()->currentView());
}

TEST_F(MainWindowTest, ClicksDuringAContentsExtractionDoNotReachTheEngineInTheMiddleOfIt) {
    // Large enough to report progress inside the entry, when pending events run.
    const QString archive = inDir(QStringLiteral("big.zip"));
    const qint64 size = 32 << 20;
    ASSERT_TRUE(MakeZipWithLargeEntry(archive, QStringLiteral("big.bin"), "0123456789abcdef",
                                      size, {{QStringLiteral("small.txt"), "small"}}));
    makeArchive(QStringLiteral("other.zip"));
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    goTo(dir.path());
    window->show();
    QApplication::processEvents();
    clickFileRow();
    ContentsTable* contents = window->contentsTable();
    ASSERT_EQ(contents->model()->rowCount(), 2);
    contents->selectAll();
    window->directoryAnswer = target.path() + QLatin1Char('/');

    // As the extraction starts, the user double-clicks a row and clicks the file table.
    QStringList statuses;
    window->onStatus = [&](const QString& text) {
        statuses << text;
        if (!text.startsWith(QLatin1String("Unziping Files to ")) || statuses.size() > 1) return;
        PostClickAt(contents->viewport(),
                    QRectF(contents->visualRect(contents->model()->index(0, 0))).center(), true);
        // The other archive's row: previewed once the extraction is over.
        QTableView* files = window->fileTable()->reportView();
        PostClickAt(files->viewport(), QRectF(files->visualRect(fileModel()->index(1, 0))).center());
    };
    window->action(QStringLiteral("MnuUnZipFiles"))->trigger();
    window->onStatus = nullptr;
    QApplication::processEvents();

    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), QStringLiteral("Unziping Files to ") + target.path() + "/");
    // The extraction the user asked for ran to its end by itself, into its own target.
    // The double-click was not run inside it (it would have unzipped into the work directory
    // and opened the file).
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses[1], QStringLiteral("Done! Extracted 2 entries of big.zip: 2 files "
                                          "written, 0 skipped"))
        << statuses.join('\n').toStdString();
    EXPECT_EQ(statuses.filter(QStringLiteral("Unziping")).size(), 1);
    EXPECT_TRUE(window->opened.isEmpty());
    EXPECT_EQ(state.ZipName, inDir(QStringLiteral("other.zip")));
    EXPECT_EQ(contents->model()->rowCount(), 2);
    EXPECT_EQ(QFileInfo(target.filePath(QStringLiteral("big.bin"))).size(), size);
    EXPECT_EQ(ReadAll(target.filePath(QStringLiteral("small.txt"))), "small");
    EXPECT_EQ(window->focusWidget(), window->fileTable()->currentView());
}

TEST_F(MainWindowTest, ACommandOrClickGivenWhileAPreviewRunsWaitsForItsEnd) {
    makeArchive(QStringLiteral("a.zip"));
    makeArchive(QStringLiteral("b.zip"));
    goTo(dir.path());
    window->show();
    QApplication::processEvents();
    QTableView* files = window->fileTable()->reportView();
    // While a.zip's preview lets events run, the user clicks b.zip and presses TEST's key.
    QStringList statuses;
    bool inPreview = false;
    int previews = 0;
    window->onNfoText = [&] {
        ++previews;
        if (previews > 1) return;
        inPreview = true;
        PostClickAt(files->viewport(), QRectF(files->visualRect(fileModel()->index(1, 0))).center());
        QMetaObject::invokeMethod(window->action(QStringLiteral("MnuTest")), &QAction::trigger,
                                  Qt::QueuedConnection);
    };
    window->onStatus = [&](const QString& text) {
        if (inPreview) statuses << text;
    };
    clickFileRow();
    inPreview = false;
    window->onNfoText = nullptr;
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    WaitForBatch(*window);
    window->onStatus = nullptr;

    // Nothing of the test ran inside the preview; b.zip was previewed once a.zip's was over,
    // and the test then worked on what was highlighted: b.zip.
    EXPECT_EQ(statuses.filter(QStringLiteral("Test")), QStringList()) << statuses.join('\n').toStdString();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(state.ZipName, inDir(QStringLiteral("b.zip")));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("b.zip"));
    EXPECT_EQ(statusText(), QStringLiteral("Tested 1 archive: 1 good, 0 bad"));
}

}  // namespace
}  // namespace quarrow::test
