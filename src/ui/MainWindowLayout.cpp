// The main window's widgets and their places.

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

#include "batch/Preview.h"
#include "batch/TextPictures.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/DosFont.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"
#include "ui/ReleaseTextBox.h"
#include "ui/ScanProgressWindow.h"
#include "ui/StatusFrame.h"

namespace quarrow {

namespace {

QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(200);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit* dosTextBox(const char* name, bool wrap, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(DosFont(9));
    box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // Art reads as on a DOS screen: light grey on black.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0xc0, 0xc0, 0xc0));
    box->setPalette(palette);
    return box;
}

}  // namespace

void MainWindow::buildWidgets() {
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("MainSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildUpperPane());
    splitter->addWidget(buildLowerPane());
    // The preview is what a click is for: it gets as much room as the file table.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    buildStatusBar();
    // Tab goes through the panes as they are laid out: the browser, the table, the preview.
    setTabOrder(dirPane_->favoritesBox(), dirPane_->driveBox());
    setTabOrder(dirPane_->driveBox(), dirPane_->directoryList());
    setTabOrder(dirPane_->directoryList(), fileTable_->reportView());
    setTabOrder(fileTable_->reportView(), tabs_);
    scanProgress_ = new ScanProgressWindow(this);
    scanProgress_->hide();
}

QWidget* MainWindow::buildUpperPane() {
    upperPane_ = new QWidget(this);
    upperPane_->setObjectName(QStringLiteral("Frame1"));
    dirPane_ = new DirectoryPane(upperPane_);
    dirPane_->setMinimumWidth(220);
    dirPane_->setMaximumWidth(320);
    fileTable_ = new FileTable(upperPane_);
    fileTable_->setObjectName(QStringLiteral("ListView1"));

    auto* selectedCaption = new QLabel(QStringLiteral("Selected:"), upperPane_);
    selectedCaption->setObjectName(QStringLiteral("LabelSelected"));
    txtSelected_ = valueLabel("TxtSelected", upperPane_);
    auto* totalCaption = new QLabel(QStringLiteral("Total:"), upperPane_);
    totalCaption->setObjectName(QStringLiteral("LabelTotal"));
    txtTotals_ = valueLabel("TxtTotals", upperPane_);

    auto* labels = new QHBoxLayout;
    labels->addWidget(selectedCaption);
    labels->addWidget(txtSelected_);
    labels->addSpacing(24);
    labels->addWidget(totalCaption);
    labels->addWidget(txtTotals_);
    labels->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(fileTable_, 1);
    right->addLayout(labels);

    auto* layout = new QHBoxLayout(upperPane_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(dirPane_);
    layout->addLayout(right, 1);
    return upperPane_;
}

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
    tabs_->addTab(txtRtn_, QStringLiteral("File_id.diz"));
    tabs_->addTab(contents_, QStringLiteral("View Zip"));
    tabs_->addTab(txtNfo_, QStringLiteral("Nfo"));
    auto* lowerLayout = new QVBoxLayout(lowerPane_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(tabs_);
    buildReleaseTextBoxes();
    lowerLayout->addWidget(textInfo_);

    statusFrame_ = new StatusFrame(holder);
    stack->addWidget(lowerPane_);
    stack->addWidget(statusFrame_);
    statusFrame_->hide();
    return holder;
}

void MainWindow::buildReleaseTextBoxes() {
    dizBox_ = new ReleaseTextBox(txtRtn_, TextKind::Description);
    nfoBox_ = new ReleaseTextBox(txtNfo_, TextKind::Nfo);
    textInfo_ = new QLabel(lowerPane_);
    textInfo_->setObjectName(QStringLiteral("TextInfo"));
    textInfo_->setTextFormat(Qt::PlainText);
    textInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textInfo_->hide();
    for (ReleaseTextBox* box : {dizBox_, nfoBox_}) {
        const TextKind kind = box == dizBox_ ? TextKind::Description : TextKind::Nfo;
        box->currentEncoding = [this] { return TextEncodingFor(state_); };
        connect(box, &ReleaseTextBox::infoChanged, this, &MainWindow::updateTextInfo);
        connect(box, &ReleaseTextBox::encodingChosen, this, [this](EncodingChoice choice) {
            if (session_ && !busy_) SetTextEncoding(*session_, choice);
        });
        connect(box, &ReleaseTextBox::savePictureRequested, this, [this, kind] {
            if (session_) SaveTextPicture(*session_, kind);
        });
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::updateTextInfo);
}

void MainWindow::updateTextInfo() {
    QWidget* page = tabs_->currentWidget();
    const ReleaseTextBox* box = page == txtRtn_ ? dizBox_ : page == txtNfo_ ? nfoBox_ : nullptr;
    const QString line = box ? box->infoLine() : QString();
    textInfo_->setText(line);
    textInfo_->setToolTip(box ? box->infoToolTip() : QString());
    textInfo_->setVisible(!line.isEmpty());
}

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
    timer->start(1000);
    updateClock();
}

void MainWindow::updateClock() {
    const QLocale locale;
    clock_->setText(locale.toString(QTime::currentTime(), QLocale::ShortFormat));
    date_->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
}

}  // namespace quarrow
