// The window comes back as the user left it: size and place, splitters, column widths and
// sort orders, the file table's view and the preview page, in layout.ini beside the four
// configuration files, which stay byte for byte as they were.

#include <gtest/gtest.h>

#include <QAction>
#include <cctype>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "core/CheckSettings.h"
#include "ui/ContentsTable.h"
#include "ui/RememberedLayout.h"
#include "ui/TextZoom.h"

namespace quarrow::test {
namespace {

// --- where a remembered window goes on the screens there are now ---

struct PlacementCase {
    // Also the source of the test's name: the generator below reduces it to letters, digits and
    // underscores, so two cases must not come out alike.
    const char* name;
    QRect window;
    QList<QRect> screens;
    QRect expected;
    // GoogleTest finds this by argument-dependent lookup and prints the name with a failure
    // instead of the struct's raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class PlaceOnScreensTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceOnScreensTest, KeepsAReachableWindowAndBringsALostOneBack) {
    const PlacementCase& c = GetParam();
    const QRect placed = PlaceOnScreens(c.window, c.screens);
    EXPECT_EQ(placed, c.expected);
    // Whatever happened, the window's top can be grabbed on some screen.
    bool reachable = false;
    // Intersects only the top row of the window's pixels with each screen; an empty intersection
    // has width 0. This demands less than the expected value does: six visible pixels would pass
    // here, while the sliver case wants the window brought back.
    for (const QRect& screen : c.screens)
        reachable |= (QRect(placed.topLeft(), QSize(placed.width(), 1)) & screen).width() > 0;
    // With no screens nothing can be reachable, and the window is to be left where it was.
    EXPECT_TRUE(reachable || c.screens.isEmpty());
}

const QRect kLaptop(0, 0, 1366, 768);
const QRect kRightMonitor(1366, 0, 1920, 1080);

// A lost window is centred on a screen: 1000 x 700 on the laptop goes to (1366 - 1000) / 2 = 183
// and (768 - 700) / 2 = 34. On the right monitor the screen's own origin is added: 1366 + (1920 -
// 800) / 2 = 1926. What counts is how much of the title shows: 366 pixels at x = 1000 are enough,
// 6 pixels at x = 1360 are not.
INSTANTIATE_TEST_SUITE_P(
    Placements, PlaceOnScreensTest,
    ::testing::Values(
        PlacementCase{"a window inside its screen stays", QRect(100, 80, 900, 600), {kLaptop},
                      QRect(100, 80, 900, 600)},
        PlacementCase{"a window hanging over the right edge with its title showing stays",
                      QRect(1000, 100, 900, 600), {kLaptop}, QRect(1000, 100, 900, 600)},
        PlacementCase{"a window on the unplugged right monitor comes to the laptop, centred",
                      QRect(1500, 200, 1000, 700), {kLaptop}, QRect(183, 34, 1000, 700)},
        PlacementCase{"a window on the right monitor stays while it is there",
                      QRect(1500, 200, 1000, 700), {kLaptop, kRightMonitor},
                      QRect(1500, 200, 1000, 700)},
        PlacementCase{"a window above the top of every screen comes back",
                      QRect(200, -900, 800, 600), {kLaptop}, QRect(283, 84, 800, 600)},
        PlacementCase{"a window far off to the left and below comes back",
                      QRect(-20000, 20000, 640, 480), {kLaptop}, QRect(363, 144, 640, 480)},
        PlacementCase{"a lost window larger than the screen is shrunk to it",
                      QRect(5000, 5000, 2560, 1440), {kLaptop}, kLaptop},
        PlacementCase{"a reachable window larger than its screen is shrunk onto it",
                      QRect(50, 30, 1600, 900), {kLaptop}, QRect(0, 0, 1366, 768)},
        PlacementCase{"only a sliver of the title showing is not enough",
                      QRect(1360, 100, 800, 600), {kLaptop}, QRect(283, 84, 800, 600)},
        PlacementCase{"a lost window goes to the nearest screen",
                      QRect(4000, 100, 800, 600), {kLaptop, kRightMonitor},
                      QRect(1926, 240, 800, 600)},
        PlacementCase{"no screens at all: nothing to place on", QRect(10, 10, 300, 200), {},
                      QRect(10, 10, 300, 200)}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "at all:
        // nothing" becomes "at_all__nothing". The cast keeps negative char values away from
        // isalnum(), which is undefined for them.
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// --- the layout across two windows on the same configuration folder ---

class RememberedLayoutTest : public MainWindowTest {
protected:
    // Declared before the window that works on it, so it is destroyed after that window.
    AppState nextState;
    std::unique_ptr<TestWindow> next;

    void SetUp() override {
        MainWindowTest::SetUp();
        // Four archives whose sizes are not in name order (stored, so the sizes are exact).
        const std::pair<const char*, int> archives[] = {
            {"ALPHA.ZIP", 3000}, {"BRAVO.ZIP", 100}, {"CHARLIE.ZIP", 20000}, {"DELTA.ZIP", 700}};
        // By size the order is BRAVO 100, DELTA 700, ALPHA 3000, CHARLIE 20000, which differs from
        // the order by name, so the tests can tell a sorted table from a plain listing.
        for (const auto& [name, size] : archives)
            ASSERT_TRUE(MakeZip(inDir(QString::fromLatin1(name)),
                                {{QStringLiteral("data.bin"), QByteArray(size, 'x'), true}}));
        goTo(dir.path());
    }

    // A second start of the program on the first one's folders.
    TestWindow* startAgain() {
        // Nothing but the folders is copied from the first session; the layout has to come from
        // the files in them.
        nextState.ProgramDir = state.ProgramDir;
        nextState.ConfigDir = state.ConfigDir;
        nextState.HomeDir = state.HomeDir;
        // Replaces the window of an earlier call, so the pointer returned then is no longer valid.
        // Close that window first, as the tests do, to have its layout saved.
        next = std::make_unique<TestWindow>(nextState, engine.get());
        next->messageBoxHook = window->messageBoxHook;
        next->aboutModalHook = window->aboutModalHook;
        next->startUp({});
        next->directoryPane()->setPath(dir.path());
        return next.get();
    }

    static QSplitter* splitter(MainWindow* w, const char* name) {
        return w->findChild<QSplitter*>(QString::fromLatin1(name));
    }
    static QHeaderView* fileHeader(MainWindow* w) {
        return w->fileTable()->reportView()->horizontalHeader();
    }
    static QStringList names(MainWindow* w) {
        QStringList list;
        const FileTableModel* model = w->fileTable()->model();
        for (const FileRow& row : model->rows()) list << row.name;
        return list;
    }
    void settle() {
        // Handling one round of events can post more, as resizes and layouts do, so a few rounds
        // are run.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

TEST_F(RememberedLayoutTest, TheNextStartShowsTheLayoutTheWindowWasClosedWith) {
    const QRect geometry(20, 30, 770, 540);
    window->setGeometry(geometry);
    window->show();
    settle();
    // Set once the window is shown and laid out, as a splitter fits the sizes asked for to the
    // room it really has. For the same reason the sizes to compare with are read back later and
    // not taken from these numbers.
    splitter(window.get(), "MainSplitter")->setSizes({150, 300});
    splitter(window.get(), "UpperSplitter")->setSizes({300, 400});
    fileHeader(window.get())->resizeSection(FileTableModel::NameColumn, 333);
    fileHeader(window.get())->resizeSection(FileTableModel::SizeColumn, 144);
    fileHeader(window.get())->setSortIndicator(FileTableModel::SizeColumn, Qt::DescendingOrder);
    ContentsTable* contents = window->contentsTable();
    contents->horizontalHeader()->resizeSection(0, 277);
    contents->horizontalHeader()->setSortIndicator(3, Qt::AscendingOrder);
    // The report header is set up above and then left for the list view: its widths and sort order
    // must be remembered even when the window closes without showing it.
    window->setListView();
    window->tabs()->setCurrentIndex(2);
    // Two steps for one box and one for the other, so that zooms stored under each other's key
    // would be noticed; the ASSERT_NE below makes sure that they differ.
    ASSERT_TRUE(window->nfoZoom()->zoomIn() && window->nfoZoom()->zoomIn());
    ASSERT_TRUE(window->descriptionZoom()->zoomIn());
    const int nfoZoom = window->nfoZoom()->pixelSize(), dizZoom = window->descriptionZoom()->pixelSize();
    const QFont nfoFont = window->nfoZoom()->font(), dizFont = window->descriptionZoom()->font();
    ASSERT_NE(nfoZoom, dizZoom);
    settle();
    const QList<int> mainSizes = splitter(window.get(), "MainSplitter")->sizes();
    const QList<int> upperSizes = splitter(window.get(), "UpperSplitter")->sizes();
    ASSERT_EQ(names(window.get()),
              (QStringList{"CHARLIE.ZIP", "ALPHA.ZIP", "DELTA.ZIP", "BRAVO.ZIP"}));
    ASSERT_TRUE(window->close());

    ASSERT_TRUE(QFileInfo::exists(LayoutSettingsPath(state)));
    TestWindow* w = startAgain();
    // Compared before and after show(): the start must restore the geometry, and the window's
    // appearing must not move it.
    EXPECT_EQ(w->geometry(), geometry);
    w->show();
    settle();
    EXPECT_EQ(w->geometry(), geometry);
    EXPECT_EQ(splitter(w, "MainSplitter")->sizes(), mainSizes);
    EXPECT_EQ(splitter(w, "UpperSplitter")->sizes(), upperSizes);
    EXPECT_EQ(fileHeader(w)->sectionSize(FileTableModel::NameColumn), 333);
    EXPECT_EQ(fileHeader(w)->sectionSize(FileTableModel::SizeColumn), 144);
    EXPECT_EQ(fileHeader(w)->sortIndicatorSection(), int(FileTableModel::SizeColumn));
    EXPECT_EQ(fileHeader(w)->sortIndicatorOrder(), Qt::DescendingOrder);
    // The order is the table's, not only its heading's: the rows come biggest first.
    EXPECT_EQ(names(w), (QStringList{"CHARLIE.ZIP", "ALPHA.ZIP", "DELTA.ZIP", "BRAVO.ZIP"}));
    EXPECT_EQ(w->contentsTable()->horizontalHeader()->sectionSize(0), 277);
    EXPECT_EQ(w->contentsTable()->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(w->fileTable()->view(), FileTable::View::List);
    EXPECT_EQ(w->tabs()->currentIndex(), 2);
    EXPECT_EQ(w->nfoZoom()->pixelSize(), nfoZoom);
    EXPECT_EQ(w->descriptionZoom()->pixelSize(), dizZoom);
    EXPECT_EQ(w->nfoZoom()->font(), nfoFont);
    EXPECT_EQ(w->descriptionZoom()->font(), dizFont);
}

TEST_F(RememberedLayoutTest, AFirstStartKeepsTheBuiltInLayout) {
    // No layout.ini yet: nothing is made up.
    ASSERT_FALSE(QFileInfo::exists(LayoutSettingsPath(state)));
    EXPECT_EQ(window->size(), QSize(1024, 740));
    EXPECT_EQ(window->fileTable()->view(), FileTable::View::Report);
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    // Section -1 is Qt's sign for no sorting, and the rows stay in the order of the listing.
    EXPECT_EQ(fileHeader(window.get())->sortIndicatorSection(), -1);
    EXPECT_EQ(names(window.get()),
              (QStringList{"ALPHA.ZIP", "BRAVO.ZIP", "CHARLIE.ZIP", "DELTA.ZIP"}));
}

TEST_F(RememberedLayoutTest, GoingBackToTheListingOrderIsRememberedToo) {
    fileHeader(window.get())->setSortIndicator(FileTableModel::SizeColumn, Qt::AscendingOrder);
    ASSERT_TRUE(window->close());
    TestWindow* second = startAgain();
    ASSERT_EQ(names(second), (QStringList{"BRAVO.ZIP", "DELTA.ZIP", "ALPHA.ZIP", "CHARLIE.ZIP"}));
    // Closing with section -1 has to replace the saved sort column; if the old entry merely
    // stayed, the third start would sort by size again.
    fileHeader(second)->setSortIndicator(-1, Qt::AscendingOrder);
    ASSERT_TRUE(second->close());
    TestWindow* third = startAgain();
    EXPECT_EQ(fileHeader(third)->sortIndicatorSection(), -1);
    EXPECT_EQ(names(third), (QStringList{"ALPHA.ZIP", "BRAVO.ZIP", "CHARLIE.ZIP", "DELTA.ZIP"}));
}

TEST_F(RememberedLayoutTest, AMaximizedWindowComesBackMaximizedWithItsNormalSize) {
    const QRect normal(20, 30, 780, 480);
    // Set before maximizing, as this is the geometry the window goes back to and the one to be
    // remembered beside the maximized state.
    window->setGeometry(normal);
    window->showMaximized();
    settle();
    ASSERT_TRUE(window->close());
    TestWindow* w = startAgain();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->normalGeometry(), normal);
}

TEST_F(RememberedLayoutTest, AWindowLeftOffEveryScreenIsBroughtBack) {
    {
        // The end of the block destroys the QSettings object, which writes the file before the
        // next window reads it.
        QSettings ini(LayoutSettingsPath(state), QSettings::IniFormat);
        ini.setValue(QStringLiteral("window/geometry"), QRect(20000, -15000, 600, 400));
    }
    TestWindow* w = startAgain();
    w->show();
    settle();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
    EXPECT_EQ(w->size(), QSize(600, 400).expandedTo(w->minimumSizeHint()));
}

// A layout file edited by hand or cut short: what cannot be read is left at the built-in layout.
TEST_F(RememberedLayoutTest, ADamagedLayoutFileLeavesTheBuiltInLayout) {
    // The entries fail in different ways: words where a number, a flag or a rectangle belongs,
    // byte arrays that are no saved state, a negative size, and numbers out of range such as tab 7
    // and sort column 99.
    ASSERT_TRUE(WriteAll(LayoutSettingsPath(state),
                         "[window]\ngeometry=nonsense\nmaximized=perhaps\nmainSplitter=@ByteArray(xx)\n"
                         "view=sideways\npreviewTab=7\n[fileTable]\ncolumns=4\nheader=@ByteArray(\\0\\x1)\n"
                         "sortColumn=99\nsortOrder=up\n[contentsTable]\ncolumns=seven\nsortColumn=x\n"
                         "[zoom]\nnfo=-5\ndescription=banana\n"));
    // The first window started without a layout file, so it supplies the built-in width and font.
    // It stays open: closing it would write its own layout over the damaged one.
    const int nameWidth = fileHeader(window.get())->sectionSize(FileTableModel::NameColumn);
    const QFont nfoFont = window->nfoZoom()->font();
    TestWindow* w = startAgain();
    EXPECT_EQ(w->size(), QSize(1024, 740));
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->fileTable()->view(), FileTable::View::Report);
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_EQ(fileHeader(w)->sectionSize(FileTableModel::NameColumn), nameWidth);
    EXPECT_EQ(fileHeader(w)->sortIndicatorSection(), -1);
    EXPECT_EQ(w->contentsTable()->horizontalHeader()->sortIndicatorSection(), -1);
    // Pixel size 0 goes with no zoom: the font is then the same as in the first window, which was
    // not zoomed.
    EXPECT_EQ(w->nfoZoom()->pixelSize(), 0);
    EXPECT_EQ(w->nfoZoom()->font(), nfoFont);
    EXPECT_EQ(w->descriptionZoom()->pixelSize(), 0);
    EXPECT_EQ(names(w), (QStringList{"ALPHA.ZIP", "BRAVO.ZIP", "CHARLIE.ZIP", "DELTA.ZIP"}));
}

// The release checks' optional columns change the file table's columns: widths saved for
// one set of columns would land on the wrong ones, so they are taken back only when the
// count matches; the sort order always is.
struct ColumnCase {
    const char* name;
    QStringList before, after;
    bool widthsBack;
    friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds the parameter only; TestWithParam would bring in a second Test base
// beside the one from the fixture.
class ColumnCountTest : public RememberedLayoutTest,
                        public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnCountTest, WidthsComeBackOnlyToAsManyColumns) {
    const ColumnCase& c = GetParam();
    // The column choice has to be saved before the window is made, so the fixture's window is
    // given up and a new one started on the same state.
    SaveCheckColumns(state, c.before);
    window.reset();
    window = std::make_unique<TestWindow>(state, engine.get());
    window->startUp({});
    goTo(dir.path());
    ASSERT_EQ(fileHeader(window.get())->count(), FileTableModel::ColumnCount + c.before.size());
    const int builtIn = fileHeader(window.get())->sectionSize(FileTableModel::NameColumn);
    // A width equal to the built-in one could not tell restored from not restored.
    ASSERT_NE(builtIn, 345);
    fileHeader(window.get())->resizeSection(FileTableModel::NameColumn, 345);
    fileHeader(window.get())->setSortIndicator(FileTableModel::SizeColumn, Qt::DescendingOrder);
    ASSERT_TRUE(window->close());

    SaveCheckColumns(state, c.after);
    TestWindow* w = startAgain();
    ASSERT_EQ(fileHeader(w)->count(), FileTableModel::ColumnCount + c.after.size());
    // With 0 release columns before and 2 after, the counts differ and the built-in width is
    // expected; with 2 and 2 it is 345.
    EXPECT_EQ(fileHeader(w)->sectionSize(FileTableModel::NameColumn), c.widthsBack ? 345 : builtIn);
    // The built-in columns come before the release columns, so Size keeps its index whichever of
    // those are switched on.
    EXPECT_EQ(fileHeader(w)->sortIndicatorSection(), int(FileTableModel::SizeColumn));
    EXPECT_EQ(fileHeader(w)->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(names(w), (QStringList{"CHARLIE.ZIP", "ALPHA.ZIP", "DELTA.ZIP", "BRAVO.ZIP"}));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnCountTest,
    ::testing::Values(
        ColumnCase{"the same columns", {}, {}, true},
        ColumnCase{"release columns switched on", {}, {"DIZ", "NFO"}, false},
        ColumnCase{"release columns switched off", {"DIZ", "NFO", "Set", "Dupe"}, {}, false},
        ColumnCase{"the same release columns", {"DIZ", "Dupe"}, {"DIZ", "Dupe"}, true}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(RememberedLayoutTest, TheBadArchiveTableKeepsItsWidthsAlsoThroughARunThatNeverShowedIt) {
    // The qualified call runs MainWindow's own version, which makes the table, even where
    // TestWindow overrides it.
    window->MainWindow::showStatusOfFiles();
    auto* bad = window->findChild<QTreeWidget*>(QStringLiteral("LstBadZips"));
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(bad->header()->sectionSize(0), 301);
    bad->header()->resizeSection(0, 301);
    ASSERT_TRUE(window->close());

    // Without the table there are no widths to save; this close must leave the stored ones alone
    // instead of replacing them.
    ASSERT_TRUE(startAgain()->close());  // the window was never shown in this run

    TestWindow* w = startAgain();
    // The table is made on demand, so its widths can only be put back once showStatusOfFiles() has
    // created it.
    EXPECT_EQ(w->findChild<QTreeWidget*>(QStringLiteral("LstBadZips")), nullptr);
    w->MainWindow::showStatusOfFiles();
    bad = w->findChild<QTreeWidget*>(QStringLiteral("LstBadZips"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->header()->sectionSize(0), 301);
}

// The four configuration files keep their format: a start and a close, by the window frame or
// by Exit, leave every byte of them as it was, and the layout goes to a file of its own.
TEST_F(RememberedLayoutTest, TheFourConfigurationFilesAreByteForByteTheSameAfterAStartAndAClose) {
    const QByteArray work = QDir(home.path()).filePath(QStringLiteral("work")).toUtf8();
    // The bytes include CRLF line ends, an empty line and numbers with a space on either side,
    // details that a file written anew from parsed values might lose.
    const std::pair<const char*, QByteArray> files[] = {
        {"quarrow.cfg", work + "\r\n/srv/comment.txt\r\n/srv/my group.nfo\r\n/srv/zips/\r\n"
                               " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 9 \r\n 0 \r\n"},
        {"nfo.cfg", "release.nfo\r\n\r\ngroup.nfo\r\n"},
        {"shitlist.cfg", "ad.txt\r\nspam.url\r\n"},
        {"paths.cfg", "/srv/zips/\r\n/srv/in/\r\n"},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(WriteAll(QDir(state.ConfigDir).filePath(QString::fromLatin1(name)), bytes));
    const QStringList before = EntriesIn(state.ConfigDir);

    for (const char* howClosed : {"window frame", "Exit"}) {
        SCOPED_TRACE(howClosed);
        TestWindow* w = startAgain();
        w->resize(700, 500);
        w->setIconView();
        if (std::string(howClosed) == "Exit")
            w->exitProgram();
        else
            ASSERT_TRUE(w->close());
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(ReadAll(QDir(state.ConfigDir).filePath(QString::fromLatin1(name))), bytes)
                << name;
        // Built from the first listing in each round: in the second round layout.ini is there
        // already, and nothing further may have been added.
        QStringList expected = before;
        if (!expected.contains(QStringLiteral("layout.ini"))) expected << QStringLiteral("layout.ini");
        expected.sort();
        EXPECT_EQ(EntriesIn(state.ConfigDir), expected);
    }
    // The layout file holds the layout, and nothing of the settings.
    const QSettings ini(LayoutSettingsPath(state), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("window/view")).toString(), QStringLiteral("icon"));
    // Only the names of the keys are looked at: quarrow.cfg holds the path of a comment file, and
    // no key here may speak of it.
    for (const QString& key : ini.allKeys()) {
        EXPECT_FALSE(key.contains(QStringLiteral("comment"), Qt::CaseInsensitive)) << key.toStdString();
    }
}

}  // namespace
}  // namespace quarrow::test
