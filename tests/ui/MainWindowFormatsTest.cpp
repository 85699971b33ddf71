// A file area of mixed formats (ZIP, ARJ, LZH, 7z, RAR) in the real window: every archive
// listed, each previewed with its description and NFO, and tested with a verdict each.

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <vector>

#include "MainWindowFixture.h"
#include "support/FormatFixtures.h"
#include "ui/ContentsTable.h"

namespace quarrow::test {
namespace {

// Builds one directory of archives in several formats, then takes the window through listing,
// previewing and testing them. A table of Archive records supplies a maker function per archive,
// and release() prepares the folder that the makers pack where a description is given. The files
// must all exist before goTo() scans the directory. After that, a click on a row fills the preview
// that is checked, and the batch test runs last over the whole selection, with a damaged copy
// among the good archives.
const QByteArray kNfo("\xc9\xcd\xcd\xcd\xbb\r\n\xba NFO \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n");

// An empty diz has two effects: no release folder is built, so make gets an empty src, and the
// checks of description, NFO and entry names are skipped. A false result from make stops the test.
struct Archive {
    const char* name;
    QByteArray diz;  // empty: the archive has none
    std::function<bool(const QString& path, const QString& src)> make;
};

class FormatsWindowTest : public MainWindowTest {
protected:
    // The work directory lies inside the temporary home. NfoList names the same file that
    // release() writes, and the window must be exposed before clicks are aimed at its rows.
    void SetUp() override {
        MainWindowTest::SetUp();
        state.settings.WorkPath = home.filePath("work");
        state.NfoList = {"release.nfo"};
        ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
        window->resize(1100, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A release folder with this description, the NFO and a program file.
    QString release(const QByteArray& diz) {
        // The first four characters of the description name the folder: "ARJ release" gives "ARJ "
        // and "7ZIP release" gives "7ZIP". Descriptions must therefore differ within those
        // characters, or two releases would share a folder.
        const QString src = home.filePath(QString::fromLatin1(diz.left(4)));
        EXPECT_TRUE(WriteTree(src, {{"file_id.diz", diz},
                                    {"release.nfo", kNfo},
                                    {"prog/tool.exe", NoiseBytes(4000)}}));
        return src;
    }

    // Finds the row by name, so the table's sort order does not matter. A failed assertion here
    // ends just this helper; the caller's check of state.ZipName then stops the test.
    void clickRow(const QString& name) {
        const QVector<FileRow> rows = fileModel()->rows();
        int row = 0;
        while (row < rows.size() && rows[row].name != name) ++row;
        ASSERT_LT(row, rows.size()) << name.toStdString();
        QTableView* view = window->fileTable()->reportView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(fileModel()->index(row, 0)).center());
        // Lets events that the click queued run before the caller looks at the preview.
        QApplication::processEvents();
    }
    QString boxText(const char* name) const {
        return window->findChild<QPlainTextEdit*>(QString::fromLatin1(name))->toPlainText();
    }
};

TEST_F(FormatsWindowTest, AMixedAreaIsListedPreviewedAndTested) {
    const std::vector<Archive> archives = {
        {"release.zip", "ZIP release\r\n",
         [](const QString& p, const QString& s) {
             return RunTool("zip", {"-q", "-r", p, "."}, s);
         }},
        // The first bytes decide the format, not the name.
        {"dosarj.arj", "ARJ release\r\n", [](const QString& p, const QString& s) { return MakeArj(p, s); }},
        {"lharc.lzh", "LZH release\r\n",
         [](const QString& p, const QString& s) {
             // The entries are named one by one, so this list has to match the files that
             // release() writes.
             return MakeLha(p, s, {"file_id.diz", "release.nfo", "prog/tool.exe"});
         }},
        {"seven.7z", "7ZIP release\r\n", [](const QString& p, const QString& s) { return Make7z(p, s); }},
        {"normal.rar", {},
         [](const QString& p, const QString&) {
             // Copied from a ready-made fixture rather than packed, so src goes unused.
             return QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), p);
         }},
        {"rar5.rar", {},
         [](const QString& p, const QString&) {
             return QFile::copy(RarFixture("test_read_format_rar5_compressed.rar"), p);
         }},
    };
    // Collects what the table should list: six archives from the records and the damaged copy,
    // seven in all.
    QStringList names;
    for (const Archive& a : archives) {
        const QString src = a.diz.isEmpty() ? QString() : release(a.diz);
        ASSERT_TRUE(a.make(inDir(a.name), src)) << a.name;
        names << a.name;
    }
    // A damaged 7z: a byte of its packed data inverted.
    ASSERT_TRUE(WriteFlipped(inDir("seven.7z"), inDir("damaged.7z"), 40));
    names << "damaged.7z";
    // Left out of names on purpose, so the comparison below fails if the table lists it.
    ASSERT_TRUE(WriteAll(inDir("notes.txt"), "not an archive"));

    goTo(dir.path());
    QStringList listed = tableNames();
    // Both lists are sorted because the test is about which files are listed, not their order.
    listed.sort();
    names.sort();
    EXPECT_EQ(listed, names);

    // The damaged copy is not in archives, so it is not previewed here and first matters in the
    // batch test.
    for (const Archive& a : archives) {
        SCOPED_TRACE(a.name);
        clickRow(a.name);
        ASSERT_EQ(state.ZipName, inDir(a.name));
        EXPECT_EQ(window->tabs()->tabText(1), QString::fromLatin1(a.name));
        const QVector<ContentsRow> rows = window->contentsRows();
        EXPECT_FALSE(rows.isEmpty());
        if (a.diz.isEmpty()) continue;
        // The description keeps its CRLF line ends, while the NFO box below gives plain newlines
        // and shows the high bytes as line-drawing characters.
        EXPECT_EQ(window->descriptionText(), QString::fromLatin1(a.diz));
        EXPECT_EQ(boxText("TxtNfo"), QStringLiteral("╔═══╗\n║ NFO ║\n╚═══╝\n"));
        QStringList entryNames;
        for (const ContentsRow& r : rows) entryNames << r.name;
        // Packed as prog/tool.exe, but a contents row carries the name without its folder.
        EXPECT_TRUE(entryNames.contains("tool.exe")) << entryNames.join(',').toStdString();
    }

    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), names.size());
    // Clears earlier results, so that the bad archives counted below come from this run.
    state.statusOfFiles.reset();
    window->toolbarButtonClicked(QStringLiteral("test"));
    // The batch runs while the event loop turns, so the labels are read once the window is idle,
    // or after 30 seconds at the latest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 30000));
    // Seven archives less the damaged one leave six good.
    EXPECT_EQ(label("lbGoodFiles"), QString::number(names.size() - 1));
    EXPECT_EQ(label("lbBadFiles"), QStringLiteral("1"));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("damaged.7z"));
    EXPECT_EQ(state.statusOfFiles.badZips[0].fullPath, inDir("damaged.7z"));
    // The reason must be given, but its wording is left open.
    EXPECT_FALSE(state.statusOfFiles.badZips[0].status.isEmpty());
}

}  // namespace
}  // namespace quarrow::test
