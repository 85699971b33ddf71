// The main window's widgets and their places.

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "batch/DraftDiz.h"
#include "core/NamePageSettings.h"
#include "batch/Preview.h"
#include "batch/TextPictures.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"
#include "ui/ReleaseTextBox.h"
#include "ui/ScanProgressWindow.h"
#include "ui/StatusFrame.h"
#include "ui/TextScreenView.h"
#include "ui/TextZoom.h"

namespace quarrow {

namespace {

// Builds the main window's widget tree and keeps its small live parts current: the text info line,
// the zoom and the clock. buildWidgets starts it, stacking an upper pane (directory browser beside
// file table) over a lower one (preview tabs and status frame), and then adds the status bar. The
// lower pane wraps its two text boxes in ReleaseTextBox objects, whose callbacks read the window's
// state and whose signals act on the session. The helpers store their widgets in members that
// later steps use, so the order of the calls matters.
QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(200);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Makes a read-out box for DOS text. The wrap flag decides two things together: a wrapping box
// follows the widget's width and needs no horizontal bar, while a box that does not wrap keeps its
// line breaks and gets one.
QPlainTextEdit* dosTextBox(const char* name, bool wrap, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Its DOS face is set once it is needed (MainWindow::useDosFonts).
    box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Bars that are permanently shown keep the text area's width from changing with the length of
    // the text.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next pane; a description holds no tab characters.
    box->setTabChangesFocus(true);
    // Art reads as on a DOS screen: light grey on black.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0xc0, 0xc0, 0xc0));
    box->setPalette(palette);
    return box;
}

}  // namespace

// Creates the panes first, because the tab order below uses dirPane_, fileTable_ and tabs_, which
// buildUpperPane and buildLowerPane set.
void MainWindow::buildWidgets() {
    mainSplitter_ = new QSplitter(Qt::Vertical, this);
    mainSplitter_->setObjectName(QStringLiteral("MainSplitter"));
    mainSplitter_->setChildrenCollapsible(false);
    mainSplitter_->addWidget(buildUpperPane());
    mainSplitter_->addWidget(buildLowerPane());
    // The preview is what a click is for: it gets as much room as the file table.
    mainSplitter_->setStretchFactor(0, 1);
    mainSplitter_->setStretchFactor(1, 1);
    setCentralWidget(mainSplitter_);
    buildStatusBar();
    // Tab goes through the panes as they are laid out: the browser, the table, the preview.
    setTabOrder(dirPane_->favoritesBox(), dirPane_->driveBox());
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(dirPane_->driveBox(), dirPane_->directoryList());
    setTabOrder(dirPane_->directoryList(), fileTable_->reportView());
    setTabOrder(fileTable_->reportView(), tabs_);
    scanProgress_ = new ScanProgressWindow(this);
    scanProgress_->hide();
}

// Fills upperPane_ with a horizontal splitter: the directory browser on the left, the file table
// with its two counters on the right. It sets dirPane_, fileTable_, txtSelected_ and txtTotals_.
QWidget* MainWindow::buildUpperPane() {
    upperPane_ = new QWidget(this);
    upperPane_->setObjectName(QStringLiteral("Frame1"));
    // The browser and the table share the pane's width as the user drags it; deep paths
    // want a wider tree.
    upperSplitter_ = new QSplitter(Qt::Horizontal, upperPane_);
    upperSplitter_->setObjectName(QStringLiteral("UpperSplitter"));
    upperSplitter_->setChildrenCollapsible(false);
    dirPane_ = new DirectoryPane(upperSplitter_);
    dirPane_->setMinimumWidth(220);
    dirPane_->setMaximumWidth(640);
    auto* tableSide = new QWidget(upperSplitter_);
    tableSide->setObjectName(QStringLiteral("FileTableSide"));
    fileTable_ = new FileTable(tableSide);
    fileTable_->setObjectName(QStringLiteral("ListView1"));

    auto* selectedCaption = new QLabel(QStringLiteral("Selected:"), tableSide);
    selectedCaption->setObjectName(QStringLiteral("LabelSelected"));
    txtSelected_ = valueLabel("TxtSelected", tableSide);
    auto* totalCaption = new QLabel(QStringLiteral("Total:"), tableSide);
    totalCaption->setObjectName(QStringLiteral("LabelTotal"));
    txtTotals_ = valueLabel("TxtTotals", tableSide);

    auto* labels = new QHBoxLayout;
    labels->addWidget(selectedCaption);
    labels->addWidget(txtSelected_);
    labels->addSpacing(24);
    labels->addWidget(totalCaption);
    labels->addWidget(txtTotals_);
    labels->addStretch(1);

    auto* right = new QVBoxLayout(tableSide);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(fileTable_, 1);
    right->addLayout(labels);

    // The order of adding fixes the indexes that the stretch factors and setSizes use: 0 is the
    // browser, 1 the table.
    upperSplitter_->addWidget(dirPane_);
    upperSplitter_->addWidget(tableSide);
    // With factors 0 and 1 a wider window gives its extra width to the table, and the browser
    // keeps the width the user gave it.
    upperSplitter_->setStretchFactor(0, 0);
    upperSplitter_->setStretchFactor(1, 1);
    // A starting width only; 260 lies within the browser's limits of 220 to 640, and restoreLayout
    // may replace it with the stored state.
    upperSplitter_->setSizes({260, 760});
    auto* layout = new QHBoxLayout(upperPane_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(upperSplitter_);
    return upperPane_;
}

// Returns a holder that stacks the preview tabs over the status frame. The tabs sit in lowerPane_,
// a widget of their own, apart from statusFrame_.
QWidget* MainWindow::buildLowerPane() {
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("LowerPane"));
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(4, 0, 4, 4);

    lowerPane_ = new QWidget(holder);
    lowerPane_->setObjectName(QStringLiteral("Frame2"));
    tabs_ = new QTabWidget(lowerPane_);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    txtRtn_ = dosTextBox("txtRtn", true, tabs_);
    contents_ = new ContentsTable(tabs_);
    contents_->setObjectName(QStringLiteral("MainList"));
    txtNfo_ = dosTextBox("TxtNfo", false, tabs_);
    // The order of the tabs gives the indexes 0, 1 and 2. saveLayout stores the index, so another
    // order would make a stored value open a different page.
    tabs_->addTab(txtRtn_, QStringLiteral("File_id.diz"));
    tabs_->addTab(contents_, QStringLiteral("View Zip"));
    tabs_->addTab(txtNfo_, QStringLiteral("Nfo"));
    auto* lowerLayout = new QVBoxLayout(lowerPane_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(tabs_);
    // Needs txtRtn_, txtNfo_, tabs_ and lowerPane_ and creates textInfo_, so it stands between the
    // tabs and the line that places the label.
    buildReleaseTextBoxes();
    lowerLayout->addWidget(textInfo_);

    statusFrame_ = new StatusFrame(holder);
    stack->addWidget(lowerPane_);
    stack->addWidget(statusFrame_);
    statusFrame_->hide();
    return holder;
}

// Wraps both text boxes and wires them alike. Values a box shows in its menu are pulled through
// callbacks when it asks, so they follow state_; choices come back as signals. Most handlers test
// session_ and busy_ first, so that a choice does nothing without a session or during a batch.
void MainWindow::buildReleaseTextBoxes() {
    dizBox_ = new ReleaseTextBox(txtRtn_, TextKind::Description);
    nfoBox_ = new ReleaseTextBox(txtNfo_, TextKind::Nfo);
    textInfo_ = new QLabel(lowerPane_);
    textInfo_->setObjectName(QStringLiteral("TextInfo"));
    textInfo_->setTextFormat(Qt::PlainText);
    textInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textInfo_->hide();
    for (ReleaseTextBox* box : {dizBox_, nfoBox_}) {
        // A local copy for each box; the savePictureRequested handler captures it by value and so
        // still knows its own kind after the loop has ended.
        const TextKind kind = box == dizBox_ ? TextKind::Description : TextKind::Nfo;
        box->currentEncoding = [this] { return TextEncodingFor(state_); };
        connect(box, &ReleaseTextBox::infoChanged, this, &MainWindow::updateTextInfo);
        connect(box, &ReleaseTextBox::encodingChosen, this, [this](EncodingChoice choice) {
            if (session_ && !busy_) SetTextEncoding(*session_, choice);
        });
        box->currentNamePage = [this] { return NameCodePageFor(state_.ZipName); };
        // The archive is read again with its names in the chosen page, which lets events run:
        // queued, that starts once the menu the choice came from is done with the click (the
        // menu, deleted on close, was deleted under its own mouse event while the preview ran).
        connect(box, &ReleaseTextBox::namePageChosen, this, [this](NameCodePage page) {
            // Tested when the queued call runs, not when the menu is clicked: a batch may have
            // started or the archive changed in between.
            if (!session_ || busy_ || state_.ZipName.isEmpty()) return;
            // Stored under the archive's name before the row is read again, since fileRowClicked
            // is not given the page.
            RememberNamePage(state_, state_.ZipName, page);
            fileRowClicked();
        }, Qt::QueuedConnection);
        connect(box, &ReleaseTextBox::savePictureRequested, this, [this, kind] {
            if (session_) SaveTextPicture(*session_, kind);
        });
        box->currentTextSettings = [this] { return LoadTextSettings(state_); };
        box->nfoEntries = [this] { return state_.NfoEntries; };
        box->shownNfo = [this] { return state_.NfoEntry; };
        // Reading the other NFO lets events run (an external reader's wait): queued, as the
        // Entry Names choice is, it runs once the menu it came from is done with the click.
        connect(box, &ReleaseTextBox::nfoChosen, this, [this](const QString& entry) {
            if (session_ && !busy_) ShowOtherNfo(*session_, entry);
        }, Qt::QueuedConnection);
        connect(box, &ReleaseTextBox::draftRequested, this, [this] {
            if (session_ && !busy_) DraftDescriptionInPreview(*session_);
        });
        // The settings are shared by both boxes: a choice made in one is saved once and its blink
        // setting is applied to both views.
        connect(box, &ReleaseTextBox::textSettingsChosen, this, [this](const TextSettings& settings) {
            SaveTextSettings(state_, settings);
            for (ReleaseTextBox* each : {dizBox_, nfoBox_}) each->screenView()->setBlinking(settings.blink);
        });
    }
    // Connected only now, when dizBox_, nfoBox_ and textInfo_ exist. Adding the first tab already
    // emits currentChanged, and updateTextInfo uses all three.
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::updateTextInfo);
    // Each zoom covers the plain text box and the viewport of the screen view that belongs to it.
    dizZoom_ = new TextZoom(txtRtn_, dizBox_->screenView()->viewport());
    nfoZoom_ = new TextZoom(txtNfo_, nfoBox_->screenView()->viewport());
    buildZoomCommands();
}

// Creates the three zoom actions once and hands the same list to both text boxes. One handler
// serves them all, told apart by direction: 1 enlarges, -1 reduces, 0 resets.
void MainWindow::buildZoomCommands() {
    const struct {
        const char* name;
        const char* caption;
        QList<QKeySequence> keys;
        int direction;
    } commands[] = {
        // Ctrl+= as well: on most keyboards "+" needs Shift.
        {"MnuZoomIn", "Zoom In",
         QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(QStringLiteral("Ctrl+=")),
         1},
        {"MnuZoomOut", "Zoom Out", QKeySequence::keyBindings(QKeySequence::ZoomOut), -1},
        {"MnuZoomReset", "Reset Zoom", {QKeySequence(QStringLiteral("Ctrl+0"))}, 0},
    };
    QList<QAction*> zoomActions;
    for (const auto& command : commands) {
        // The window is the parent, so showHelp finds these actions among its children although
        // the menu bar does not hold them.
        auto* item = new QAction(QString::fromLatin1(command.caption), this);
        const QString name = QString::fromLatin1(command.name);
        item->setObjectName(name);
        item->setShortcuts(command.keys);
        item->setShortcutContext(Qt::WindowShortcut);
        // Copied out because the command table is a local of this method, while the connected
        // lambda lives as long as the action.
        const int direction = command.direction;
        connect(item, &QAction::triggered, this, [this, direction] { zoomShownText(direction); });
        // A shortcut works only for an action that belongs to some widget; adding it to the window
        // makes the keys act on whichever page is shown.
        addAction(item);
        actions_.insert(name, item);
        zoomActions << item;
    }
    dizBox_->zoomActions = zoomActions;
    nfoBox_->zoomActions = zoomActions;
}

// Zooms the text page in front. On the contents page neither box matches, zoom stays null and the
// keys do nothing.
void MainWindow::zoomShownText(int direction) {
    QWidget* page = tabs_->currentWidget();
    TextZoom* zoom = page == txtRtn_ ? dizZoom_ : page == txtNfo_ ? nfoZoom_ : nullptr;
    if (!zoom) return;
    // The zoom is a size of the DOS face, so that face has to be set before the size changes.
    useDosFonts();
    if (direction > 0)
        zoom->zoomIn();
    else if (direction < 0)
        zoom->zoomOut();
    else
        zoom->reset();
}

// Shows the info line of the page in front. It runs on a change of tab and on infoChanged from
// either box; since it asks for the current page each time, news from the hidden box does not
// overwrite the line.
void MainWindow::updateTextInfo() {
    QWidget* page = tabs_->currentWidget();
    const ReleaseTextBox* box = page == txtRtn_ ? dizBox_ : page == txtNfo_ ? nfoBox_ : nullptr;
    const QString line = box ? box->infoLine() : QString();
    textInfo_->setText(line);
    textInfo_->setToolTip(box ? box->infoToolTip() : QString());
    // An empty line, as on the contents page, hides the label and gives its height to the tabs.
    textInfo_->setVisible(!line.isEmpty());
}

// Lays out clock, date and message from left to right; the message has the only stretch and takes
// the remaining width.
void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    clock_ = new QLabel(bar);
    clock_->setObjectName(QStringLiteral("StatusClock"));
    date_ = new QLabel(bar);
    date_->setObjectName(QStringLiteral("StatusDate"));
    message_ = new QLabel(bar);
    message_->setObjectName(QStringLiteral("StatusMessage"));
    for (QLabel* panel : {clock_, date_, message_}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    clock_->setMinimumWidth(90);
    date_->setMinimumWidth(100);
    bar->addWidget(clock_);
    bar->addWidget(date_);
    bar->addWidget(message_, 1);

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MainWindow::updateClock);
    // Fires every 1000 ms. The first tick comes a second later, so updateClock is also called
    // directly to keep the panels from starting empty.
    timer->start(1000);
    updateClock();
}

void MainWindow::updateClock() {
    const QLocale locale;
    clock_->setText(locale.toString(QTime::currentTime(), QLocale::ShortFormat));
    date_->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
}

}  // namespace quarrow
