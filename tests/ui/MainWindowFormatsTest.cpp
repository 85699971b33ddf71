// A file area of mixed formats (ZIP, ARJ, LZH, 7z, RAR) in the real window: every archive
// listed, each previewed with its description and NFO, and tested with a verdict each.

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "MainWindowFixture.h"
#include "core/NameEncoding.h"
#include "support/DosFixtures.h"
#include "support/FormatFixtures.h"
#include "ui/ContentsTable.h"
#include "ui/ReleaseTextBox.h"

namespace quarrow::test {
namespace {

// Builds archives on disk, drives the real window with mouse clicks and menu actions, and compares
// what its tables, text pages and batch summary show with what went in. A test writes its files
// first, then calls goTo so that the window lists them, then picks one with clickRow, after which
// state.ZipName names the previewed archive. The first test walks a table of formats; the others
// patch name bytes in a ZIP or use the menus of the text pages. Work begun by a menu item or a
// batch may end later, so its results are polled with a time limit.
const QByteArray kNfo("\xc9\xcd\xcd\xcd\xbb\r\n\xba NFO \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n");

// One case of the format table: make writes the archive to path from the folder src and returns
// false when that fails. Where diz is empty no folder is built and src is an empty string, so make
// has to bring its own content, as the RAR cases do.
struct Archive {
    const char* name;
    QByteArray diz;  // empty: the archive has none
    std::function<bool(const QString& path, const QString& src)> make;
};

class FormatsWindowTest : public MainWindowTest {
protected:
    // The base set-up comes first because home, state and window are used right after it. The
    // window is exposed before a test starts, since the clicks are aimed at row positions in the
    // laid-out view.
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
        // The folder is named by the first four bytes of the description, so descriptions must
        // differ there: "ZIP release" gives "ZIP " and "7ZIP release" gives "7ZIP". Two with the
        // same start would share one folder.
        const QString src = home.filePath(QString::fromLatin1(diz.left(4)));
        EXPECT_TRUE(WriteTree(src, {{"file_id.diz", diz},
                                    {"release.nfo", kNfo},
                                    {"prog/tool.exe", NoiseBytes(4000)}}));
        return src;
    }

    // Finds the row by name in the model's present order and clicks the middle of its first cell.
    // An unknown name leaves row equal to rows.size(), which the ASSERT catches; that ends this
    // helper but not the test, so a test that relies on the preview checks state.ZipName next.
    void clickRow(const QString& name) {
        const QVector<FileRow> rows = fileModel()->rows();
        int row = 0;
        while (row < rows.size() && rows[row].name != name) ++row;
        ASSERT_LT(row, rows.size()) << name.toStdString();
        QTableView* view = window->fileTable()->reportView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(fileModel()->index(row, 0)).center());
        QApplication::processEvents();
    }
    QString boxText(const char* name) const {
        return window->findChild<QPlainTextEdit*>(QString::fromLatin1(name))->toPlainText();
    }
    // Opens box's pop-up menu as a right click does and clicks item of its submenu with real
    // mouse events; returns the menu (to watch it go), null when a step failed.
    QPointer<QMenu> clickInPopUp(QPlainTextEdit* box, const char* submenu, const QString& item) {
        emit box->customContextMenuRequested(QPoint(20, 20));
        QPointer<QMenu> menu;
        if (!QTest::qWaitFor([&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return !menu.isNull();
            }, 10000)) {
            ADD_FAILURE() << "no pop-up menu";
            return {};
        }
        // The submenu is found by object name and the item by its shown text, both before anything
        // is clicked. A missing submenu leaves action null too, so one check covers both cases.
        QPointer<QMenu> sub = menu->findChild<QMenu*>(QString::fromLatin1(submenu));
        QAction* action = nullptr;
        if (sub)
            for (QAction* a : sub->actions())
                if (a->text() == item) action = a;
        if (!action) {
            ADD_FAILURE() << "no " << item.toStdString() << " under " << submenu;
            return {};
        }
        PostClickAt(menu, menu->actionGeometry(sub->menuAction()).center());
        if (!QTest::qWaitFor([&] { return sub->isVisible(); }, 10000)) {
            ADD_FAILURE() << submenu << " not shown";
            return {};
        }
        // The effect of this last click is not awaited here. The caller waits for what it expects,
        // and can see through the QPointer, which turns null by itself, when the menu has been
        // deleted.
        PostClickAt(sub, sub->actionGeometry(action).center());
        return menu;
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
             return MakeLha(p, s, {"file_id.diz", "release.nfo", "prog/tool.exe"});
         }},
        {"seven.7z", "7ZIP release\r\n", [](const QString& p, const QString& s) { return Make7z(p, s); }},
        {"normal.rar", {},
         [](const QString& p, const QString&) {
             return QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), p);
         }},
        {"rar5.rar", {},
         [](const QString& p, const QString&) {
             return QFile::copy(RarFixture("test_read_format_rar5_compressed.rar"), p);
         }},
    };
    QStringList names;
    for (const Archive& a : archives) {
        const QString src = a.diz.isEmpty() ? QString() : release(a.diz);
        ASSERT_TRUE(a.make(inDir(a.name), src)) << a.name;
        names << a.name;
    }
    // A damaged 7z: a byte of its packed data inverted.
    ASSERT_TRUE(WriteFlipped(inDir("seven.7z"), inDir("damaged.7z"), 40));
    // The inverted byte, at offset 40, lies behind the 32-byte start header of a 7z file, so the
    // signature stays whole: the copy is listed like the others and only the test batch finds it
    // bad.
    names << "damaged.7z";
    // Not added to names, so the comparison below fails if a plain text file gets into the table.
    ASSERT_TRUE(WriteAll(inDir("notes.txt"), "not an archive"));

    goTo(dir.path());
    QStringList listed = tableNames();
    listed.sort();
    names.sort();
    EXPECT_EQ(listed, names);

    for (const Archive& a : archives) {
        SCOPED_TRACE(a.name);
        clickRow(a.name);
        // Fatal, because after a missed click the checks below would read the preview of the
        // archive before.
        ASSERT_EQ(state.ZipName, inDir(a.name));
        EXPECT_EQ(window->tabs()->tabText(1), QString::fromLatin1(a.name));
        const QVector<ContentsRow> rows = window->contentsRows();
        EXPECT_FALSE(rows.isEmpty());
        if (a.diz.isEmpty()) continue;
        EXPECT_EQ(window->descriptionText(), QString::fromLatin1(a.diz));
        // The bytes of kNfo are read as CP437, where 0xCD is the double horizontal line, so the
        // three of them between the corners become ═══. descriptionText() keeps its \r\n, but the
        // text box gives back plain \n.
        EXPECT_EQ(boxText("TxtNfo"), QStringLiteral("╔═══╗\n║ NFO ║\n╚═══╝\n"));
        QStringList entryNames;
        for (const ContentsRow& r : rows) entryNames << r.name;
        EXPECT_TRUE(entryNames.contains("tool.exe")) << entryNames.join(',').toStdString();
    }

    window->selectAllFiles();
    ASSERT_EQ(state.Dolist.size(), names.size());
    state.statusOfFiles.reset();
    window->toolbarButtonClicked(QStringLiteral("test"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 30000));
    // Six archives from the table and the damaged copy make seven, so 6 are good and 1 is bad.
    EXPECT_EQ(label("lbGoodFiles"), QString::number(names.size() - 1));
    EXPECT_EQ(label("lbBadFiles"), QStringLiteral("1"));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("damaged.7z"));
    EXPECT_EQ(state.statusOfFiles.badZips[0].fullPath, inDir("damaged.7z"));
    EXPECT_FALSE(state.statusOfFiles.badZips[0].status.isEmpty());
}

// A DOS-era area: an archive nothing here reads is counted apart in the summary line, never
// bad, and the names of a ZIP written on a Russian DOS follow the code page chosen in the
// preview's menu, in the contents table at once.
TEST_F(FormatsWindowTest, UnsupportedIsCountedApartAndEntryNamesFollowTheChosenCodePage) {
    const QString ru = inDir("russian.zip");
    // The ZIP is made with an ASCII name as long as the final one, 10 bytes. Swapping the bytes
    // afterwards therefore moves no offset and changes no stored length, and replace() reaches
    // both copies of the name, in the local header and in the central directory. An entry's
    // checksum covers its data, not its name, so the archive still tests good.
    ASSERT_TRUE(MakeZip(ru, {{"file_id.diz", "Russian release\r\n"}, {"ABCDEF.TXT", "text"}}));
    QByteArray bytes = ReadAll(ru);
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");  // CP866
    ASSERT_TRUE(WriteAll(ru, bytes));
    ASSERT_TRUE(MakeZip(inDir("good.zip"), {{"file_id.diz", "Good release\r\n"}}));
    // UltraCompressor II, uploaded as a ZIP.
    ASSERT_TRUE(WriteAll(inDir("ultra.zip"), QByteArray("UC2\x1a", 4) + NoiseBytes(300)));
    goTo(dir.path());

    const auto contentsNames = [this] {
        QStringList names;
        for (const ContentsRow& r : window->contentsRows()) names << r.name;
        return names;
    };
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    clickRow("russian.zip");
    ASSERT_EQ(state.ZipName, ru);
    EXPECT_FALSE(contentsNames().contains(cyrillic));
    std::unique_ptr<QMenu> menu(window->descriptionBox()->createContextMenu(
        window->findChild<QPlainTextEdit*>(QStringLiteral("TxtRtn"))));
    auto* names = menu->findChild<QMenu*>(QStringLiteral("EntryNamesMenu"));
    ASSERT_TRUE(names);
    QStringList pages;
    QAction* cp866 = nullptr;
    for (QAction* a : names->actions()) {
        // A star marks the checked page, so one comparison covers the pages offered, their order
        // and the current choice.
        pages << a->text() + (a->isChecked() ? "*" : "");
        if (a->text() == QLatin1String("CP866")) cp866 = a;
    }
    EXPECT_EQ(pages, (QStringList{"CP437*", "CP850", "CP866", "CP932", "Latin-1"}));
    ASSERT_TRUE(cp866);
    cp866->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentsNames().contains(cyrillic); }, 30000))
        << contentsNames().join(',').toStdString();
    EXPECT_EQ(window->descriptionText(), QStringLiteral("Russian release\r\n"));

    window->selectAllFiles();
    state.statusOfFiles.reset();
    window->toolbarButtonClicked(QStringLiteral("test"));
    waitForBatch();
    // russian.zip and good.zip are the 2 good ones, and ultra.zip is the unsupported one. It
    // leaves a message but no entry in badZips.
    EXPECT_EQ(statusText(), QStringLiteral("Tested 3 archives: 2 good, 0 bad, 1 unsupported "
                                           "(1 message in Status of Files)"));
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
}

// The page chosen for an archive is kept: after the program ends and starts again, the
// archive's names are read in it at once, by the contents table and by extraction.
TEST_F(FormatsWindowTest, TheChosenCodePageOfAnArchiveHoldsAfterARestart) {
    const QString ru = inDir("russian.zip");
    ASSERT_TRUE(MakeZip(ru, {{"file_id.diz", "Russian release\r\n"}, {"ABCDEF.TXT", "text"}}));
    QByteArray bytes = ReadAll(ru);
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");  // CP866
    ASSERT_TRUE(WriteAll(ru, bytes));
    ASSERT_TRUE(MakeZip(inDir("other.zip"), {{"file_id.diz", "Other release\r\n"}}));
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    const auto contentsNames = [this] {
        QStringList names;
        for (const ContentsRow& r : window->contentsRows()) names << r.name;
        return names;
    };
    // Returns the labels together with the menu, because the actions live only as long as the menu
    // does: a caller that triggers one has to hold the second part, one that only reads the labels
    // may drop it.
    const auto pageMenu = [this] {
        std::unique_ptr<QMenu> menu(window->descriptionBox()->createContextMenu(
            window->findChild<QPlainTextEdit*>(QStringLiteral("TxtRtn"))));
        QStringList pages;
        if (auto* names = menu->findChild<QMenu*>(QStringLiteral("EntryNamesMenu")))
            for (QAction* a : names->actions()) pages << a->text() + (a->isChecked() ? "*" : "");
        return std::make_pair(pages, std::shared_ptr<QMenu>(std::move(menu)));
    };
    goTo(dir.path());
    clickRow("russian.zip");
    ASSERT_EQ(state.ZipName, ru);
    {
        // The menu is held in this block only, so it is gone before the window is destroyed below.
        auto [pages, menu] = pageMenu();
        EXPECT_EQ(pages, (QStringList{"CP437*", "CP850", "CP866", "CP932", "Latin-1"}));
        auto* names = menu->findChild<QMenu*>(QStringLiteral("EntryNamesMenu"));
        ASSERT_TRUE(names);
        for (QAction* a : names->actions())
            if (a->text() == QLatin1String("CP866")) a->trigger();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return contentsNames().contains(cyrillic); }, 30000));

    // The program ends; nothing of this run's choices is left; it starts again.
    window->close();
    window.reset();
    // The pages are held outside the window, so destroying it does not clear them. Without this
    // call the checks below could pass on what is still in memory instead of on what was saved.
    ReplaceNameCodePages({});
    window = std::make_unique<TestWindow>(state, engine.get());
    watchModels();
    window->messageBoxHook = [](const MessageBox& box) { return box.defaultButton; };
    window->startUp({});
    window->resize(1100, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    goTo(dir.path());
    // Previewing the other archive first means that russian.zip is read after one that uses the
    // default page.
    clickRow("other.zip");
    clickRow("russian.zip");
    ASSERT_EQ(state.ZipName, ru);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentsNames().contains(cyrillic); }, 30000))
        << contentsNames().join(',').toStdString();
    EXPECT_EQ(pageMenu().first, (QStringList{"CP437", "CP850", "CP866*", "CP932", "Latin-1"}));
    EXPECT_EQ(NameCodePageFor(inDir("other.zip")), NameCodePage::Cp437);

    // Extraction writes the name in that page.
    QTemporaryDir out;
    const auto reader = createZipEngine();
    // This reader is not the window's engine and is told no page, only the path, so the right file
    // name shows that the page is looked up by archive. The target is a new empty folder, so
    // Overwrite::Never skips nothing.
    reader->ArchivePath = ru;
    reader->FileSpec = QStringLiteral("*.*");
    reader->TargetDir = out.path();
    reader->OverwriteMode = Overwrite::Never;
    EXPECT_EQ(reader->Extract(0), ZipResult::Success);
    EXPECT_EQ(ReadAll(out.filePath(cyrillic)), QByteArray("text"));
}

// A click on a page of the real pop-up menu: the preview it starts lets events run, and the
// menu, deleted when it closes, must not be deleted under its own click meanwhile.
TEST_F(FormatsWindowTest, APageClickedInThePopUpMenuReadsTheNamesAgain) {
    const QString ru = inDir("russian.zip");
    ASSERT_TRUE(MakeZip(ru, {{"file_id.diz", "Russian release\r\n"}, {"ABCDEF.TXT", "text"}}));
    QByteArray bytes = ReadAll(ru);
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");  // CP866
    ASSERT_TRUE(WriteAll(ru, bytes));
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    goTo(dir.path());
    clickRow("russian.zip");
    ASSERT_EQ(state.ZipName, ru);
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    ASSERT_TRUE(text);
    const QPointer<QMenu> menu = clickInPopUp(text, "EntryNamesMenu", QStringLiteral("CP866"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QStringList shown;
        for (const ContentsRow& r : window->contentsRows()) shown << r.name;
        return shown.contains(cyrillic);
    }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 10000)) << "the menu is deleted once closed";
    EXPECT_EQ(NameCodePageFor(ru), NameCodePage::Cp866);
}

// The same for Other NFOs of an archive read by an outside program (its reading raises
// progress, which lets events run).
TEST_F(FormatsWindowTest, AnNfoClickedInThePopUpMenuOfAnAceArchiveIsShown) {
    if (QStandardPaths::findExecutable(QStringLiteral("unace")).isEmpty())
        GTEST_SKIP() << "unace missing (Debian unace)";
    // Replaces the single name from SetUp: with the pattern both NFOs match, so one is shown and
    // the other is left for the menu.
    state.NfoList = {"*.nfo"};
    ASSERT_TRUE(WriteAll(inDir("tool.ace"), MakeAce({{"file_id.diz", "An ACE release\r\n"},
                                                      {"grp.nfo", "by the group\r\n"},
                                                      {"notes.nfo", "notes\r\n"}})));
    goTo(dir.path());
    clickRow("tool.ace");
    ASSERT_EQ(state.ZipName, inDir("tool.ace"));
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == QStringLiteral("by the group\n"); }, 30000))
        << text->toPlainText().toStdString();
    window->tabs()->setCurrentWidget(text);
    ASSERT_TRUE(clickInPopUp(text, "OtherNfosMenu", QStringLiteral("notes.nfo")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == QStringLiteral("notes\n"); }, 30000))
        << text->toPlainText().toStdString();
}

}  // namespace
}  // namespace quarrow::test
