/*
 * Builds the About window in code and shows it in one of two ways. The constructor lays out the
 * picture, the framed texts and the button, then has showTexts fill the two labels that depend on
 * the state. A modal window lives for one call; the modeless one is kept in g_modeless, reused
 * while it exists, and refilled through showTexts at each call.
 */
#include "ui/AboutDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow {

namespace {

// The modeless window opened from the menu, so that a second "About Quarrow" brings it
// forward instead of stacking copies.
QPointer<AboutDialog> g_modeless;

}  // namespace

AboutDialog::AboutDialog(const AppState& state, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About Quarrow"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/quarrow/about.png")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* frame = new QGroupBox(QStringLiteral("About Quarrow!"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    auto* versionCaption = new QLabel(QStringLiteral("Version:"), frame);
    versionCaption->setObjectName(QStringLiteral("lbVersion"));
    versionCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version_ = new QLabel(frame);
    version_->setObjectName(QStringLiteral("TxtQuarrowVersion"));
    QFont bold = version_->font();
    bold.setBold(true);
    version_->setFont(bold);
    auto* homeCaption = new QLabel(QStringLiteral("The official home page is:"), frame);
    homeCaption->setObjectName(QStringLiteral("lbHomePage"));
    homePage_ = new QLabel(frame);
    homePage_->setObjectName(QStringLiteral("TxtHomePage"));
    homePage_->setWordWrap(true);
    // Plain text keeps markup in the state's home page string from being interpreted; the user can
    // select and copy it with the mouse.
    homePage_->setTextFormat(Qt::PlainText);
    homePage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette blue = homePage_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    homePage_->setPalette(blue);
    grid->addWidget(versionCaption, 0, 0);
    grid->addWidget(version_, 0, 1);
    // Row 1 holds no widget: it is the gap between the version and the home page.
    grid->setRowMinimumHeight(1, 16);
    grid->addWidget(homeCaption, 2, 0, 1, 2);
    grid->addWidget(homePage_, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    QFont serif(QStringLiteral("MS Serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setPointSizeF(8.25);
    serif.setBold(true);
    ok->setFont(serif);
    QPalette grey = ok->palette();
    grey.setColor(QPalette::Button, QColor(0xc0, 0xc0, 0xc0));
    ok->setPalette(grey);
    ok->setMinimumWidth(90);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 10, 10, 10);
    right->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(picture);
    layout->addLayout(right, 1);
    setMinimumWidth(460);
    // The outer layout has no margins, so a window as high as the picture shows it from edge to
    // edge; 280 stands in when the picture did not load.
    setFixedHeight(picture->pixmap().isNull() ? 280 : picture->pixmap().height());

    // Comes after the labels are made, since showTexts writes through both pointers.
    showTexts(state);
}

void AboutDialog::showTexts(const AppState& state) {
    // An empty version text in the state falls back to the built-in one; the home page has no such
    // fallback.
    version_->setText(state.VersionText.isEmpty() ? kVersionText : state.VersionText);
    homePage_->setText(state.HomePage);
}

void AboutDialog::showModal(const AppState& state, QWidget* parent) {
    // The dialog lives on the stack: exec() returns once it is closed, and it is destroyed with
    // this call.
    AboutDialog dialog(state, parent);
    dialog.exec();
}

AboutDialog* AboutDialog::showModeless(const AppState& state, QWidget* parent) {
    // The parent counts only when a window is created; one that is still open keeps the parent it
    // was given first.
    if (!g_modeless) {
        g_modeless = new AboutDialog(state, parent);
        g_modeless->setModal(false);
        // However the dialog is closed, it deletes itself once the event loop runs again. The
        // QPointer then turns null, and the next call builds a new window.
        connect(g_modeless, &QDialog::finished, g_modeless, &QObject::deleteLater);
    }
    g_modeless->showTexts(state);
    g_modeless->show();
    g_modeless->raise();
    g_modeless->activateWindow();
    return g_modeless;
}

}  // namespace quarrow
