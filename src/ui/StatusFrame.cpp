/*
 * Builds the panel that a batch run reports to and switches its parts on and off. The constructor
 * creates the labels, bars and button, lays them out and leaves them hidden. The setters take
 * finished texts for the labels, and the two bars are driven through the pointers the class hands
 * out. Entering with setBusyParts(true) leaves the good and bad counters as they were, so
 * setCountersVisible(true) is a separate step; setBusyParts(false) hides everything again. A click
 * on the button only emits a signal, and stopping the work is up to the receiver.
 */
#include "ui/StatusFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow {

namespace {

const QColor kBackground(24, 24, 40);

// The label's own palette and font are copied and changed in one point each, so the other colours
// and the font family and size stay as inherited. The parent owns the label.
QLabel* makeLabel(const QString& text, const char* name, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Adding the bar to the layout also makes the new box its parent, so the bar is deleted with the
// box, although the constructor created it as a child of the StatusFrame.
QGroupBox* barFrame(const QString& caption, const char* name, QProgressBar* bar, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(bar);
    return frame;
}

}  // namespace

StatusFrame::StatusFrame(QWidget* parent) : QGroupBox(QStringLiteral("File Status"), parent) {
    setObjectName(QStringLiteral("Frame3"));
    // A child widget does not normally fill its own background, so without this the dark Window
    // colour below would have no effect and the white captions would stand on the parent's colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    totalCaption_ = makeLabel(QStringLiteral("Total Files:"), "Label1_1", Qt::white, this);
    total_ = makeLabel(QString(), "TxtTotal", Qt::yellow, this);
    leftCaption_ = makeLabel(QStringLiteral("Files Left:"), "Label1_2", Qt::white, this);
    left_ = makeLabel(QString(), "TxtFilesLeft", Qt::yellow, this);
    goodCaption_ = makeLabel(QStringLiteral("Good Files:"), "Label4", Qt::white, this);
    good_ = makeLabel(QStringLiteral("0"), "lbGoodFiles", Qt::yellow, this);
    badCaption_ = makeLabel(QStringLiteral("Bad Files:"), "Label2", Qt::white, this);
    bad_ = makeLabel(QStringLiteral("0"), "lbBadFiles", Qt::yellow, this);
    // Two of the values start empty; the minimum width keeps the captions after them from shifting
    // when the first digits arrive.
    for (QLabel* value : {total_, left_, good_, bad_}) value->setMinimumWidth(60);

    overall_ = new QProgressBar(this);
    overall_->setObjectName(QStringLiteral("ProgressBar1"));
    // Minimum and maximum both 0 make Qt draw a moving busy bar with no percentage, until a real
    // range is set through overallBar(). The per-file bar keeps Qt's default range of 0 to 100.
    overall_->setRange(0, 0);
    file_ = new QProgressBar(this);
    file_->setObjectName(QStringLiteral("ProgressBar2"));
    for (QProgressBar* bar : {overall_, file_}) {
        bar->setTextVisible(true);
        // The bars would otherwise inherit the white text colour set on the frame above.
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::WindowText, Qt::black);
        barPalette.setColor(QPalette::Text, Qt::black);
        bar->setPalette(barPalette);
    }

    abort_ = new QPushButton(QStringLiteral("Abort"), this);
    abort_->setObjectName(QStringLiteral("Command15"));
    QFont bold = abort_->font();
    bold.setBold(true);
    abort_->setFont(bold);
    QPalette buttonPalette = abort_->palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::black);
    abort_->setPalette(buttonPalette);
    abort_->setMinimumWidth(110);
    // The button goes off before the signal is sent, so a second click cannot repeat the request.
    // It stays off until setBusyParts(true) enables it for the next run.
    connect(abort_, &QPushButton::clicked, this, [this] {
        abort_->setEnabled(false);
        emit abortRequested();
    });

    auto* counters = new QHBoxLayout;
    for (auto [caption, value] : {std::pair{totalCaption_, total_}, std::pair{leftCaption_, left_},
                                  std::pair{goodCaption_, good_}, std::pair{badCaption_, bad_}}) {
        counters->addWidget(caption);
        counters->addWidget(value);
        counters->addSpacing(16);
    }
    counters->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counters);
    layout->addWidget(barFrame(QStringLiteral("Overall Status"), "Frame4", overall_, this));
    layout->addWidget(barFrame(QStringLiteral("File Status"), "Frame5", file_, this));
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(abort_);
    layout->addLayout(bottom);

    // Parts hidden explicitly stay hidden when the frame itself is shown later, so the frame
    // starts idle until setBusyParts(true).
    setCountersVisible(false);
    setBusyParts(false);
}

// The four text setters do no counting or formatting, and nothing here clears the texts between
// runs: the caller sets fresh values for each batch.
void StatusFrame::setTotalText(const QString& text) {
    total_->setText(text);
}
void StatusFrame::setFilesLeftText(const QString& text) {
    left_->setText(text);
}
void StatusFrame::setGoodText(const QString& text) {
    good_->setText(text);
}
void StatusFrame::setBadText(const QString& text) {
    bad_->setText(text);
}

void StatusFrame::setProgressBarsVisible(bool visible) {
    overall_->setVisible(visible);
    file_->setVisible(visible);
}

void StatusFrame::setCountersVisible(bool visible) {
    for (QLabel* label : {goodCaption_, good_, badCaption_, bad_}) label->setVisible(visible);
}

// The counters are touched only on leaving, so entering twice does not hide counters that are
// already in use.
void StatusFrame::setBusyParts(bool shown) {
    setProgressBarsVisible(shown);
    for (QLabel* label : {totalCaption_, total_, leftCaption_, left_}) label->setVisible(shown);
    abort_->setVisible(shown);
    // The last run may have ended by "Abort", which left the button disabled.
    if (shown) abort_->setEnabled(true);
    if (!shown) setCountersVisible(false);
}

}  // namespace quarrow
