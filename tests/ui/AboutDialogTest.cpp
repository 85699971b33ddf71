/*
 * Opens the About window both ways, modeless and modal, and compares what its widgets show with
 * fixed texts and the given AppState. Read copies the widgets' state into a Shown, so the checks
 * can run after the window has closed. The modal case needs its answer queued beforehand, since
 * showModal does not return until the window is done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/AboutDialog.h"

namespace quarrow {
namespace {

// The defaults are values ExpectAbout rejects, so a widget that was not found fails there.
struct Shown {
    QString frame, versionCaption, version, homeCaption, homePage, ok;
    bool wrapped = false, blue = false, picture = false;
};

Shown Read(QWidget& about) {
    Shown s;
    if (auto* frame = about.findChild<QGroupBox*>()) s.frame = frame->title();
    auto text = [&](const char* name) {
        auto* label = about.findChild<QLabel*>(name);
        // A missing label is reported by name and reading goes on, so one run shows all the
        // missing ones.
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    };
    s.versionCaption = text("lbVersion");
    s.version = text("TxtQuarrowVersion");
    s.homeCaption = text("lbHomePage");
    s.homePage = text("TxtHomePage");
    if (auto* home = about.findChild<QLabel*>("TxtHomePage")) {
        s.wrapped = home->wordWrap();
        s.blue = home->palette().color(QPalette::WindowText) == QColor(Qt::blue);
    }
    if (auto* picture = about.findChild<QLabel*>("Image1")) s.picture = !picture->pixmap().isNull();
    if (auto* ok = about.findChild<QPushButton*>("OK")) s.ok = ok->text();
    return s;
}

void ExpectAbout(const Shown& s, const AppState& state) {
    EXPECT_EQ(s.frame, "About Quarrow!");
    EXPECT_EQ(s.versionCaption, "Version:");
    // Spelled out rather than taken from state, so the same check serves when VersionText is
    // empty.
    EXPECT_EQ(s.version, "Quarrow Beta 1 Build 4b");
    EXPECT_EQ(s.homeCaption, "The official home page is:");
    EXPECT_EQ(s.homePage, state.HomePage);
    EXPECT_TRUE(s.wrapped);
    EXPECT_TRUE(s.blue);
    EXPECT_TRUE(s.picture);
    EXPECT_EQ(s.ok, "&OK");
}

// Answers the modal About window once it is up.
Shown ShowModalAndPressOk(const AppState& state) {
    Shown seen;
    // The zero timer fires only once an event loop runs, and that is the one inside showModal.
    // Capturing seen by reference works because showModal returns before seen goes out of scope.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        seen = Read(*about);
        about->findChild<QPushButton*>("OK")->click();
        // Ends the modal loop even if OK left the window open, so the test cannot hang.
        if (about->isVisible()) about->reject();
    });
    AboutDialog::showModal(state, nullptr);
    return seen;
}

TEST(AboutDialogTest, FromTheMenuTwiceThenAtExitShowsTheVersionEachTime) {
    AppState state;
    state.VersionText = kVersionText;
    // The second pass opens the window after OK has closed it once.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        AboutDialog* about = AboutDialog::showModeless(state, nullptr);
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->isModal());
        ExpectAbout(Read(*about), state);
        about->findChild<QPushButton*>("OK")->click();
        EXPECT_FALSE(about->isVisible());
    }
    ExpectAbout(ShowModalAndPressOk(state), state);
}

TEST(AboutDialogTest, AnEmptyVersionTextFallsBackToTheProgramsOwn) {
    AppState state;  // start-up has not set it yet
    state.HomePage = "https://example.org/a/rather/long/address/that/needs/wrapping/over/lines";
    ExpectAbout(ShowModalAndPressOk(state), state);
}

TEST(AboutDialogTest, ASecondMenuCallBringsTheOpenWindowForwardWithFreshTexts) {
    AppState state;
    state.HomePage = "https://one.example/";
    AboutDialog* first = AboutDialog::showModeless(state, nullptr);
    // Changed while the first window is still open, so the new address can only show if the second
    // call refreshes the texts.
    state.HomePage = "https://two.example/";
    AboutDialog* second = AboutDialog::showModeless(state, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Read(*second).homePage, "https://two.example/");
    // Closed here so that the window does not stay open into later tests.
    second->close();
}

}  // namespace
}  // namespace quarrow
