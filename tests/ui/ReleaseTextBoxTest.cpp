// The description and NFO boxes with release texts in the real window: ANSI art drawn as
// coloured cells over a read-only box, the SAUCE line under the tabs, the context menu's
// character sets and picture, and an untouched description added back byte for byte.

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "batch/DoDizs.h"
#include "core/TextPicture.h"
#include "core/TextSettings.h"
#include "support/SauceFixtures.h"
#include "ui/MainWindowFixture.h"
#include "ui/PictureDialog.h"
#include "ui/ReleaseTextBox.h"
#include "ui/TextScreenView.h"

namespace quarrow::test {
namespace {

// Row 0 has two CP437 full blocks in columns 0 and 1, a blank in column 2 and TOOL from column 3.
// On row 1, ESC[5C moves the cursor five columns to the right, so v1.0 starts in column 5, on
// blue. The pixel checks below rely on these positions.
const QByteArray kAnsiDiz("\x1b[1;33m\xDB\xDB\x1b[0m \x1b[1;37mTOOL\x1b[0m\r\n\x1b[5C\x1b[44mv1.0\x1b[0m\r\n");
// Valid UTF-8 that can also be read as CP437, where each box-drawing character falls apart into
// three. That makes the chosen character set visible in the box.
const QByteArray kUtf8Nfo = QString::fromUtf8("╔═══╗\r\n║ X ║ release\r\n╚═══╝\r\n").toUtf8();

class ReleaseTextBoxTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base class has to run first, as the lines after it change the state and the window
        // it provides.
        MainWindowTest::SetUp();
        state.settings.WorkPath = home.filePath("work");
        state.NfoList = {"release.nfo"};
        ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
        // The tests click rows, grab pixels and ask whether widgets are visible, and all of that
        // needs a window that is shown.
        window->show();
    }
    // Makes the archive, lists the directory and clicks the archive's row.
    void preview(const QString& name, const QVector<FixtureEntry>& entries) {
        ASSERT_TRUE(MakeZip(inDir(name), entries));
        goTo(dir.path());
        window->directoryChanged();
        // Lets pending events run, so that the list and its layout are up to date before the row's
        // position is worked out.
        QApplication::processEvents();
        const QVector<FileRow> rows = fileModel()->rows();
        int row = 0;
        while (row < rows.size() && rows[row].name != name) ++row;
        // The search stops at rows.size() when no row has the name, so this check must come before
        // the row is used for the click.
        ASSERT_LT(row, rows.size()) << name.toStdString();
        QTableView* view = window->fileTable()->reportView();
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates too, so the click goes there and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(fileModel()->index(row, 0)).center());
        QApplication::processEvents();
        // Shows that the click really selected the archive; what a test checks afterwards belongs
        // to this file and not to the one previewed before.
        ASSERT_EQ(state.ZipName, inDir(name));
    }
    QPlainTextEdit* box(const char* name) const {
        return window->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    }
    QLabel* info() const { return window->findChild<QLabel*>(QStringLiteral("TextInfo")); }
    // "Save as PNG..." of the box, its dialog driven by act as a user would; the dialog is
    // cancelled after act unless act closed it.
    void saveAsPng(ReleaseTextBox* textBox, QPlainTextEdit* on, const std::function<void(PictureDialog&)>& act) {
        bool opened = false;
        // Set up before the action is triggered, because trigger() doesn't return while the modal
        // dialog is open. The timer fires inside the dialog's own event loop, and the locals
        // captured by reference are still alive then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PictureDialog*>(QApplication::activeModalWidget());
            // Leaves only the lambda when it fails. The flag then stays false, and the check at
            // the end of the function reports that no picture dialog came up.
            ASSERT_NE(dialog, nullptr);
            opened = true;
            act(*dialog);
            // A dialog left open would keep trigger() from returning, and the test would hang.
            if (dialog->isVisible()) dialog->reject();
        });
        // The caller owns the menu that createContextMenu() returns.
        std::unique_ptr<QMenu> menu(textBox->createContextMenu(on));
        find(menu.get(), "Save as PNG...")->trigger();
        EXPECT_TRUE(opened) << "no picture dialog";
    }
    template <typename T>
    static T* control(PictureDialog& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        // The fatal ASSERT macros work only in functions that return void, so a missing control is
        // reported here and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void clickSave(PictureDialog& dialog) {
        control<QDialogButtonBox>(dialog, "PictureButtons")->button(QDialogButtonBox::Save)->click();
    }
    // The action of that text (its accelerator and shortcut left out) in the menu or its
    // submenus, or null.
    static QAction* find(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            // Both sides of the comparison are bare texts: an action "&Copy\tCtrl+C" is found as
            // "Copy". The ampersands are removed first, then everything from the tab on.
            if (QString(action->text()).remove('&').section('\t', 0, 0) == text) return action;
            // Submenus are searched depth first, so the first match in menu order wins, even if
            // the same text occurs again further down.
            if (action->menu())
                if (QAction* inner = find(action->menu(), text)) return inner;
        }
        return nullptr;
    }
};

TEST_F(ReleaseTextBoxTest, AnAnsiDescriptionIsDrawnInItsColoursWithItsSauceLineAndEditsAsPlainText) {
    SauceFields sauce;
    sauce.comments = {"drawn for the test"};
    // The SAUCE record is appended to the description's bytes, as it would be at the end of a real
    // file.
    preview("ansi.zip", {{"file_id.diz", kAnsiDiz + SauceTrailer(sauce)}});
    window->tabs()->setCurrentWidget(box("txtRtn"));
    ReleaseTextBox* diz = window->descriptionBox();
    ASSERT_TRUE(diz->showsScreen());
    EXPECT_TRUE(box("txtRtn")->isReadOnly()) << "keys cannot edit the text under the screen";
    // The plain text keeps the layout but not the colours: the cursor move of five columns comes
    // back as five spaces before v1.0.
    EXPECT_EQ(window->descriptionText(), QString::fromUtf8("██ TOOL\r\n     v1.0\r\n"));
    ASSERT_FALSE(info()->isHidden());
    // The test sets only the comments, so this title is the default one of SauceFields.
    EXPECT_TRUE(info()->text().contains("Title: Cool Tool")) << info()->text().toStdString();
    EXPECT_TRUE(info()->text().contains("ANSI (read-only)"));
    EXPECT_EQ(info()->toolTip(), QStringLiteral("drawn for the test"));

    // The screen covers the box and draws each cell in its DOS colours.
    TextScreenView* view = diz->screenView();
    // The geometry is relative to the parent, so being equal to the box's rect() means the view
    // starts at the box's top left corner and covers its frame as well.
    EXPECT_EQ(view->geometry(), box("txtRtn")->rect());
    const QImage image = view->viewport()->grab().toImage();
    const auto colourAt = [&](int row, int column, int dx, int dy) {
        const QRect cell = view->cellRect(row, column);
        // The alpha byte is masked off, so that the values compare with plain RGB constants.
        return image.pixel(cell.x() + dx, cell.y() + dy) & 0xFFFFFF;
    };
    const QSize cell = view->cellSize();
    // Colour 33 with the bold attribute is the bright yellow of the DOS palette, FFFF55, not the
    // brown that 33 gives without it.
    EXPECT_EQ(colourAt(0, 0, cell.width() / 2, cell.height() / 2), 0xFFFF55u) << "bold yellow block";
    // The corner pixel, unlike the middle one, shows that the block fills its cell right to the
    // edge, with no gap between neighbours.
    EXPECT_EQ(colourAt(0, 1, 0, 0), 0xFFFF55u);
    EXPECT_EQ(colourAt(0, 2, cell.width() / 2, cell.height() / 2), 0x000000u) << "a blank";
    // First cell of v1.0. The corner is used because the middle could be covered by the letter's
    // own pixels.
    EXPECT_EQ(colourAt(1, 5, 0, 0), 0x0000AAu) << "blue background";
    // Which pixels the letter covers depends on the font, so the whole cell is searched for one in
    // pure white.
    bool white = false;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) white |= colourAt(0, 3, x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white) << "the T in bright white";

    // "Edit Plain Text" uncovers the box; what is typed there is the description.
    std::unique_ptr<QMenu> menu(diz->createContextMenu(view));
    QAction* edit = find(menu.get(), "Edit Plain Text");
    ASSERT_TRUE(edit);
    edit->trigger();
    EXPECT_FALSE(diz->showsScreen());
    EXPECT_FALSE(box("txtRtn")->isReadOnly());
    EXPECT_TRUE(info()->text().contains("ANSI as plain text"));
    box("txtRtn")->moveCursor(QTextCursor::End);
    // Real key events, which a read-only box would ignore, so this also proves that the box can be
    // edited again.
    QTest::keyClicks(box("txtRtn"), "new");
    EXPECT_TRUE(window->descriptionText().contains("new"));
}

TEST_F(ReleaseTextBoxTest, AnUntouchedDescriptionWithSauceIsAddedBackByteForByte) {
    SauceFields sauce;
    sauce.comments = {"one", "two"};
    // The cases are colour codes with SAUCE, CP437 box drawing with the bytes 01 and FF, which are
    // easily lost on the way to Unicode and back, and UTF-8 without SAUCE.
    for (const QByteArray& diz : {kAnsiDiz + SauceTrailer(sauce),
                                  QByteArray("\xDA\xC4\xBF \x01 tool\r\n\xFF\r\n") + SauceTrailer(sauce),
                                  kUtf8Nfo}) {
        // Previewing the source loads its description into the window. The target made next has
        // none, so whatever it holds in the end was added from there.
        preview("source.zip", {{"file_id.diz", diz}});
        ASSERT_TRUE(MakeZip(inDir("target.zip"), {{"readme.txt", "x"}}));
        state.Dolist = {inDir("target.zip")};
        DoDizs(*window->session());
        waitForBatch();
        // Compares the stored bytes, not the decoded text, so a changed line end, a lost SAUCE
        // record or another encoding would fail here.
        EXPECT_EQ(ZipEntryData(inDir("target.zip"), "file_id.diz"), diz);
        EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join('\n').toStdString();
        // Both archives are removed so that the next description starts with new ones under the
        // same names.
        QFile::remove(inDir("target.zip"));
        QFile::remove(inDir("source.zip"));
    }
}

TEST_F(ReleaseTextBoxTest, TheContextMenuChoosesTheCharacterSetAndSavesAPicture) {
    preview("utf8.zip", {{"release.nfo", kUtf8Nfo}});
    window->tabs()->setCurrentWidget(box("TxtNfo"));
    // QPlainTextEdit gives its lines back with a bare \n, although the file has \r\n.
    EXPECT_EQ(box("TxtNfo")->toPlainText(), QString::fromUtf8("╔═══╗\n║ X ║ release\n╚═══╝\n"));
    EXPECT_EQ(info()->text(), QStringLiteral("UTF-8"));

    std::unique_ptr<QMenu> menu(window->nfoBox()->createContextMenu(box("TxtNfo")));
    ASSERT_TRUE(find(menu.get(), "Copy")) << "the box's own commands stay";
    QAction* automatic = find(menu.get(), "Auto");
    ASSERT_TRUE(automatic);
    EXPECT_TRUE(automatic->isChecked());
    find(menu.get(), "CP437")->trigger();
    // The UTF-8 bytes E2 95 94 of the first corner read as Γòö in CP437, and E2 95 90 of the line
    // after it as ΓòÉ.
    EXPECT_TRUE(box("TxtNfo")->toPlainText().startsWith(QString::fromUtf8("ΓòöΓòÉ")));
    EXPECT_TRUE(info()->isHidden()) << "CP437 without SAUCE needs no line";

    // A new menu is asked for, as the check has to show the choice made through the previous one.
    menu.reset(window->nfoBox()->createContextMenu(box("TxtNfo")));
    EXPECT_TRUE(find(menu.get(), "CP437")->isChecked());
    // Its dialog's "Browse..." is the window's save dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PictureDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("PictureBrowse"))->click();
        // Only the title of the save dialog matters here, so the picture dialog is cancelled,
        // which also lets the trigger() below return.
        dialog->reject();
    });
    find(menu.get(), "Save as PNG...")->trigger();
    EXPECT_EQ(window->saveTitles, QStringList{"Save as PNG"});

    // A plain text after ANSI art shows the box again.
    preview("ansi.zip", {{"file_id.diz", kAnsiDiz}});
    EXPECT_TRUE(window->descriptionBox()->showsScreen());
    // Previewed in the same window, so the screen left over from the ANSI archive has to be taken
    // away.
    preview("plain.zip", {{"file_id.diz", "plain\r\n"}});
    EXPECT_FALSE(window->descriptionBox()->showsScreen());
}

TEST_F(ReleaseTextBoxTest, ATextInTheCodePageItsSauceFontNamesIsShownInItAndSaysSo) {
    SauceFields sauce;
    sauce.fontName = "IBM VGA 852";
    sauce.title = "Polski";
    // In CP852 the bytes 9D, A2 and AB are Ł, ó and ź; CP437 would show ¥ and ½ for the first and
    // last. The literal is split before the d because a hex escape takes every hex digit that
    // follows, and \xA2d would be one escape.
    preview("pl.zip", {{"release.nfo", "\xDA\xC4\xBF \x9D\xA2" "d\xAB\r\n" + SauceTrailer(sauce)}});
    window->tabs()->setCurrentWidget(box("TxtNfo"));
    EXPECT_EQ(box("TxtNfo")->toPlainText(), QString::fromUtf8("┌─┐ Łódź\n"));
    EXPECT_TRUE(info()->text().startsWith("CP852  ·  Title: Polski")) << info()->text().toStdString();
}

TEST_F(ReleaseTextBoxTest, AnArchiveWithSeveralNfosSaysSoAndTheMenuShowsAnother) {
    state.NfoList = {"*.nfo"};
    preview("Tool-GRP.zip", {{"docs/notes.nfo", "notes\r\n"}, {"grp.nfo", "by the group\r\n"},
                             {"zzz.nfo", "other\r\n"}});
    window->tabs()->setCurrentWidget(box("TxtNfo"));
    EXPECT_EQ(box("TxtNfo")->toPlainText(), QStringLiteral("by the group\n"));
    // The numbering isn't the order in the archive, where docs/notes.nfo comes first: grp.nfo is 1
    // here, and docs/notes.nfo turns out to be 3 below.
    EXPECT_EQ(info()->text(), QStringLiteral("NFO 1 of 3: right-click for the others"));
    EXPECT_TRUE(info()->isVisible());

    std::unique_ptr<QMenu> menu(window->nfoBox()->createContextMenu(box("TxtNfo")));
    QAction* first = find(menu.get(), "grp.nfo");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isChecked());
    QAction* deeper = find(menu.get(), "docs/notes.nfo");
    ASSERT_TRUE(deeper);
    deeper->trigger();
    // The choice runs once the menu's click is done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box("TxtNfo")->toPlainText() == QStringLiteral("notes\n"); }, 10000))
        << box("TxtNfo")->toPlainText().toStdString();
    // The tab shows the file name without its folder, while the menu lists the path within the
    // archive.
    EXPECT_EQ(window->tabs()->tabText(window->tabs()->indexOf(box("TxtNfo"))), QStringLiteral("notes.nfo"));
    EXPECT_EQ(info()->text(), QStringLiteral("NFO 3 of 3: right-click for the others"));

    // The description box has no such choice; an archive with one NFO neither.
    menu.reset(window->descriptionBox()->createContextMenu(box("txtRtn")));
    EXPECT_FALSE(find(menu.get(), "grp.nfo"));
    preview("one.zip", {{"release.nfo", "one\r\n"}});
    menu.reset(window->nfoBox()->createContextMenu(box("TxtNfo")));
    EXPECT_FALSE(find(menu.get(), "release.nfo"));
    // With a single UTF-8 or plain NFO there is neither a count nor a SAUCE title to show, so the
    // line goes away again.
    EXPECT_TRUE(info()->isHidden());
}

TEST_F(ReleaseTextBoxTest, DraftDescriptionFillsTheDescriptionPageFromTheNfo) {
    ASSERT_TRUE(MakeZip(inDir("tool01.zip"), {{"setup.exe", "MZ"}}));
    preview("tool02.zip", {{"release.nfo", "Title ...: Disk Tool\r\nVersion .: 2.1\r\n"
                                           "Group ...: GRP\r\nDisks ...: 02\r\n"},
                           {"setup.exe", "MZ"}});
    window->tabs()->setCurrentWidget(box("txtRtn"));
    std::unique_ptr<QMenu> menu(window->descriptionBox()->createContextMenu(box("txtRtn")));
    QAction* draft = find(menu.get(), "Draft Description");
    ASSERT_TRUE(draft);
    ASSERT_TRUE(draft->isEnabled());
    draft->trigger();
    // Title and version make "Disk Tool v2.1", 14 characters. With 24 spaces and the 7 of
    // "[02/02]" the line is 45 wide, the customary width of a file_id.diz.
    EXPECT_EQ(box("txtRtn")->toPlainText(),
              QStringLiteral("Disk Tool v2.1                        [02/02]\n\nReleased by GRP\nDisks: 02\n"));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(statusText().contains("ADD DIZ")) << statusText().toStdString();

    // An archive with a description of its own keeps it; one without an NFO has nothing to
    // draft from.
    preview("has-diz.zip", {{"file_id.diz", "mine\r\n"}, {"release.nfo", "Title: X\r\n"}});
    menu.reset(window->descriptionBox()->createContextMenu(box("txtRtn")));
    find(menu.get(), "Draft Description")->trigger();
    EXPECT_EQ(box("txtRtn")->toPlainText(), QStringLiteral("mine\n"));
    preview("bare.zip", {{"setup.exe", "MZ"}});
    menu.reset(window->descriptionBox()->createContextMenu(box("txtRtn")));
    find(menu.get(), "Draft Description")->trigger();
    // The messages of both refusals, in order; the draft that worked before them added none.
    EXPECT_EQ(boxTexts(), (QStringList{"This archive has a file_id.diz already.",
                                       "There is no NFO to draft a description from."}));
}

// The picture as the window's choices draw it: the text's own picture at scale 1, each pixel
// drawn scale x scale, its black background left out when transparent.
void ExpectPicture(const QString& file, const ReleaseText& text, int scale, bool transparent) {
    // A PNG may be loaded in one of several pixel formats, so both pictures are brought to the
    // same one before their pixels are compared.
    const QImage got = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(got.isNull()) << file.toStdString();
    const QImage plain = QImage::fromData(ReleaseTextPicturePng(text, PictureOptionsFor(text)))
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(plain.isNull());
    // Has to hold before the loops, as x / scale and y / scale are used as positions in the
    // unscaled picture.
    ASSERT_EQ(got.size(), plain.size() * scale) << file.toStdString();
    int clear = 0, ink = 0, wrong = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            // Integer division maps each block of scale x scale pixels to one source pixel: at
            // scale 2, columns 4 and 5 both compare with column 2.
            const QRgb want = plain.pixel(x / scale, y / scale), have = got.pixel(x, y);
            // Background means pure black, whatever drew it. In a transparent picture those pixels
            // must have alpha 0; everything else must be opaque and of the exact colour.
            const bool background = (want & 0xFFFFFF) == 0;
            if (transparent && background) {
                clear += qAlpha(have) == 0;
                wrong += qAlpha(have) != 0;
            } else {
                ink += !background;
                wrong += qAlpha(have) != 255 || (have & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        }
    // Mismatches are counted and reported once, rather than with a failure for every pixel.
    EXPECT_EQ(wrong, 0) << file.toStdString();
    // Guards against an empty result: two wholly black pictures would agree in every pixel.
    EXPECT_GT(ink, 0);
    if (transparent) EXPECT_GT(clear, 0);
}

TEST_F(ReleaseTextBoxTest, SaveAsPngWritesTheTextOrEveryTextAtTheChosenScaleAndBackground) {
    SauceFields sauce;
    // Wider than the text, whose longest line has 9 characters, so a picture 16 columns wide can
    // only get its width from the SAUCE record.
    sauce.width = 16;
    const QByteArray diz = QByteArray("\xDA\xC4\xC4\xBF TOOL\r\n\xC0\xC4\xC4\xD9\r\n") + SauceTrailer(sauce);
    preview("Tool.zip", {{"file_id.diz", diz}, {"release.nfo", "\xDB\xDB\xB1 the NFO\r\nline two\r\n"}});
    const QString pics = home.filePath("pics/tool");
    saveAsPng(window->nfoBox(), box("TxtNfo"), [&](PictureDialog& d) {
        EXPECT_EQ(control<QLineEdit>(d, "PicturePath")->text(), inDir("Tool.nfo.png"));
        EXPECT_TRUE(control<QRadioButton>(d, "PictureOneText")->isChecked());
        EXPECT_TRUE(control<QRadioButton>(d, "PictureEveryPage")->isEnabled());
        EXPECT_EQ(control<QSpinBox>(d, "PictureScale")->value(), 1);
        EXPECT_FALSE(control<QCheckBox>(d, "PictureTransparent")->isChecked());
        control<QRadioButton>(d, "PictureEveryPage")->click();
        // Choosing every text turns the path from a file into a folder, since several files will
        // be written.
        EXPECT_EQ(control<QLineEdit>(d, "PicturePath")->text(), dir.path()) << "the file's folder";
        control<QLineEdit>(d, "PicturePath")->setText(pics);
        control<QSpinBox>(d, "PictureScale")->setValue(2);
        control<QCheckBox>(d, "PictureTransparent")->click();
        clickSave(d);
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join('\n').toStdString();
    // The folder did not exist before the save. Each text has its own name in it, and entryList()
    // sorts by name, which puts the NFO's picture first.
    EXPECT_EQ(QDir(pics).entryList(QDir::Files), (QStringList{"Tool.nfo.png", "Tool.png"}));
    ExpectPicture(pics + "/Tool.png", state.DizSource, 2, true);
    ExpectPicture(pics + "/Tool.nfo.png", state.NfoSource, 2, true);
    // 16 columns of 8 pixels at scale 2 are 256 pixels.
    EXPECT_EQ(QImage(pics + "/Tool.png").width(), 16 * 8 * 2) << "the SAUCE width kept";
    EXPECT_TRUE(statusText().startsWith("Saved the pictures ")) << statusText().toStdString();

    // The choices are kept for the next picture; the one text into a file typed in, which is
    // replaced only on Yes.
    EXPECT_EQ(LoadTextSettings(state).scale, 2);
    EXPECT_TRUE(LoadTextSettings(state).transparent);
    const QString mine = home.filePath("mine.png");
    ASSERT_TRUE(WriteAll(mine, "mine"));
    // One answer for each attempt below: the first save is refused at the question, the second
    // goes through.
    answers = {MsgAnswer::No, MsgAnswer::Yes};
    for (int attempt = 0; attempt < 2; ++attempt)
        saveAsPng(window->descriptionBox(), box("txtRtn"), [&](PictureDialog& d) {
            EXPECT_EQ(control<QLineEdit>(d, "PicturePath")->text(), inDir("Tool.png"));
            // Holds in the second attempt too, although the first had already set 6: a save that
            // ends with No doesn't keep its choices.
            EXPECT_EQ(control<QSpinBox>(d, "PictureScale")->value(), 2);
            EXPECT_TRUE(control<QCheckBox>(d, "PictureTransparent")->isChecked());
            control<QLineEdit>(d, "PicturePath")->setText(mine);
            control<QSpinBox>(d, "PictureScale")->setValue(6);
            // The box starts checked from the kept choice, so this click turns transparency off,
            // and the picture is expected to be opaque.
            control<QCheckBox>(d, "PictureTransparent")->click();
            clickSave(d);
        });
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_EQ(boxTexts().first(), "The file " + mine + " already exists. Do you want to replace it?");
    ExpectPicture(mine, state.DizSource, 6, false);
    // The suggested path was replaced in the dialog, so nothing may appear under it.
    EXPECT_FALSE(QFile::exists(inDir("Tool.png"))) << "only the file named is written";
    std::unique_ptr<QMenu> menu(window->descriptionBox()->createContextMenu(box("txtRtn")));
    QAction* six = find(menu.get(), "6×");
    ASSERT_TRUE(six) << "the menu shows the scale the dialog set";
    EXPECT_TRUE(six->isChecked());

    // An archive with one text offers no folder of every text.
    boxes.clear();
    preview("Only.zip", {{"release.nfo", "just this\r\n"}});
    saveAsPng(window->nfoBox(), box("TxtNfo"), [&](PictureDialog& d) {
        EXPECT_FALSE(control<QRadioButton>(d, "PictureEveryPage")->isEnabled());
        // With only one text the name needs no ".nfo" to tell two pictures apart, as it did for
        // Tool.zip.
        EXPECT_EQ(control<QLineEdit>(d, "PicturePath")->text(), inDir("Only.png"));
    });
    // Nothing here clicks Save, so saveAsPng() rejects the dialog.
    EXPECT_FALSE(QFile::exists(inDir("Only.png"))) << "cancelled";
}

}  // namespace
}  // namespace quarrow::test
