// The window's layout between runs (RememberedLayout.h): what the user arranged is what the
// next start shows.

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include "core/SampleArea.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"
#include "ui/RememberedLayout.h"
#include "ui/StatusOfFilesWindow.h"
#include "ui/TextZoom.h"

namespace quarrow {

namespace {

// Stores the window's layout in an INI file and puts it back at the next start: geometry,
// splitters, column headers, view, preview tab, zoom and directory. saveLayout and restoreLayout
// use the same keys, so a changed key loses the value stored under the old one. The bad archives
// table is handled apart, because its window is made only when first needed. Both need the widgets
// to exist already.
const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");
const QString kMainSplitter = QStringLiteral("window/mainSplitter");
const QString kUpperSplitter = QStringLiteral("window/upperSplitter");
const QString kView = QStringLiteral("window/view");
const QString kDirectory = QStringLiteral("window/directory");
const QString kPreviewTab = QStringLiteral("window/previewTab");
const QString kDescriptionZoom = QStringLiteral("zoom/description");
const QString kNfoZoom = QStringLiteral("zoom/nfo");
// Passed to SaveHeader and RestoreHeader to keep the three tables' headers apart in the file.
const QString kFileTable = QStringLiteral("fileTable");
const QString kContentsTable = QStringLiteral("contentsTable");
const QString kBadTable = QStringLiteral("badArchives");

// Translates in both directions, so the file holds a word and does not depend on the enum's
// numbers.
const std::pair<const char*, FileTable::View> kViews[] = {
    {"report", FileTable::View::Report},
    {"list", FileTable::View::List},
    {"icon", FileTable::View::Icon},
};

// The usable area of each screen, without space reserved for task bars or docks.
QList<QRect> availableScreens() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

}  // namespace

// Applies what the file holds; a missing value leaves the default. On a first start the geometry
// is invalid, the splitter states are empty, no view name matches and the tab number does not
// convert, so those steps change nothing.
void MainWindow::restoreLayout() {
    const QSettings ini(LayoutSettingsPath(state_), QSettings::IniFormat);
    const QRect geometry = ini.value(kGeometry).toRect();
    // The window cannot be made smaller than its panes need; it is placed at the size it gets.
    if (geometry.isValid())
        setGeometry(PlaceOnScreens(QRect(geometry.topLeft(), geometry.size().expandedTo(minimumSizeHint())),
                                   availableScreens()));
    // Written as "true"; any other text (a hand edit) is a normal window.
    if (ini.value(kMaximized).toString() == QLatin1String("true")) setWindowState(windowState() | Qt::WindowMaximized);
    mainSplitter_->restoreState(ini.value(kMainSplitter).toByteArray());
    upperSplitter_->restoreState(ini.value(kUpperSplitter).toByteArray());
    RestoreHeader(ini, kFileTable, fileTable_->reportView());
    RestoreHeader(ini, kContentsTable, contents_);
    const QString view = ini.value(kView).toString();
    for (const auto& [name, mode] : kViews)
        if (view == QLatin1String(name)) fileTable_->setView(mode);
    bool ok = false;
    const int tab = ini.value(kPreviewTab).toInt(&ok);
    // With three tabs, 0 to 2 are accepted; -1, 3 or text that is no number leaves the current
    // tab.
    if (ok && tab >= 0 && tab < tabs_->count()) tabs_->setCurrentIndex(tab);
    const int dizPixels = ini.value(kDescriptionZoom, 0).toInt();
    const int nfoPixels = ini.value(kNfoZoom, 0).toInt();
    // A zoom is a size of the boxes' own face.
    if (dizPixels != 0 || nfoPixels != 0) useDosFonts();
    dizZoom_->setPixelSize(dizPixels);
    nfoZoom_->setPixelSize(nfoPixels);
}

// Called by showStatusOfFiles right after it creates the window; before that there is no table to
// restore.
void MainWindow::restoreBadTableLayout() {
    if (!statusOfFiles_) return;
    auto* table = statusOfFiles_->findChild<QTreeWidget*>(QStringLiteral("LstBadZips"));
    if (table) RestoreHeader(QSettings(LayoutSettingsPath(state_), QSettings::IniFormat), kBadTable, table);
}

// Returns the directory to start in. A stored directory that no longer exists gives an empty
// string, not the sample area, which is meant for a start with no directory stored at all.
QString MainWindow::lastDirectoryOrSample() const {
    const QSettings ini(LayoutSettingsPath(state_), QSettings::IniFormat);
    if (ini.contains(kDirectory)) {
        const QString left = ini.value(kDirectory).toString();
        return QFileInfo(left).isDir() ? left : QString();
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString()
                          : EnsureSampleArea(state_.ProgramDir, data + QStringLiteral("/quarrow"));
}

// Writes the present layout under the keys restoreLayout reads.
void MainWindow::saveLayout() const {
    QSettings ini(LayoutSettingsPath(state_), QSettings::IniFormat);
    // Full screen is stored as maximized, so the next start opens maximized.
    const bool maximized = isMaximized() || isFullScreen();
    // While maximized, full screen or minimized, the normal rectangle is stored; otherwise leaving
    // the maximized state after a restart would have no smaller size to go back to.
    ini.setValue(kGeometry, maximized || isMinimized() ? normalGeometry() : geometry());
    ini.setValue(kMaximized, maximized);
    ini.setValue(kMainSplitter, mainSplitter_->saveState());
    ini.setValue(kUpperSplitter, upperSplitter_->saveState());
    SaveHeader(ini, kFileTable, fileTable_->reportView());
    SaveHeader(ini, kContentsTable, contents_);
    for (const auto& [name, mode] : kViews)
        if (fileTable_->view() == mode) ini.setValue(kView, QString::fromLatin1(name));
    ini.setValue(kPreviewTab, tabs_->currentIndex());
    ini.setValue(kDirectory, dirPane_->path());
    ini.setValue(kDescriptionZoom, dizZoom_->pixelSize());
    ini.setValue(kNfoZoom, nfoZoom_->pixelSize());
    // Not shown in this run: the widths of an earlier one stay as they were.
    if (statusOfFiles_)
        if (auto* table = statusOfFiles_->findChild<QTreeWidget*>(QStringLiteral("LstBadZips")))
            SaveHeader(ini, kBadTable, table);
    // Writes the values to the file now instead of leaving it to the destructor.
    ini.sync();
}

}  // namespace quarrow
