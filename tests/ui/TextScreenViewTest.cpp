// The ANSI screen widget on Qt's offscreen platform: true colours drawn as given, blink as
// a bright background with iCE colours, else blinking when the user asks for it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "core/ReleaseText.h"
#include "support/SauceFixtures.h"
#include "ui/TextScreenView.h"

namespace quarrow::test {
namespace {

QImage grab(TextScreenView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits (up to timeout ms) until the blinking characters are shown as asked.
bool waitForBlink(TextScreenView& view, bool shown, int timeout = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (view.blinkShown() != shown && timer.elapsed() < timeout) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return view.blinkShown() == shown;
}

ReleaseText art(const QByteArray& ansi, quint8 flags) {
    SauceFields sauce;
    sauce.width = 10;
    sauce.flags = flags;
    return ReadReleaseText(ansi + SauceTrailer(sauce), TextKind::Nfo);
}

TEST(TextScreenView, TrueColoursAndIceBackgroundsAreDrawnAsGiven) {
    TextScreenView view;
    view.resize(200, 100);
    view.show();
    view.setScreen(ScreenOf(art("\x1b[48;2;18;52;86m \x1b[0m\x1b[5;41m \x1b[0m", 0x01)));
    const QImage ice = grab(view);
    const QSize cell = view.cellSize();
    EXPECT_EQ(ice.pixel(cell.width() / 2, cell.height() / 2) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(ice.pixel(cell.width() * 3 / 2, cell.height() / 2) & 0xFFFFFF, 0xFF5555u);

    view.setScreen(ScreenOf(art("\x1b[5;41m \x1b[0m", 0x00)));
    EXPECT_EQ(grab(view).pixel(cell.width() / 2, cell.height() / 2) & 0xFFFFFF, 0xAA0000u)
        << "blink without iCE keeps the dark background";
}

TEST(TextScreenView, BlinkBlinksOnlyWhenAskedAndWithoutIce) {
    TextScreenView view;
    view.resize(200, 100);
    view.show();
    view.setScreen(ScreenOf(art("\x1b[5;37;44m\xDB\x1b[0m", 0x00)));
    const QSize cell = view.cellSize();
    const QPoint middle(cell.width() / 2, cell.height() / 2);
    EXPECT_EQ(grab(view).pixel(middle) & 0xFFFFFF, 0xAAAAAAu) << "a full block in grey";

    view.setBlinking(true);
    ASSERT_TRUE(waitForBlink(view, false));
    EXPECT_EQ(grab(view).pixel(middle) & 0xFFFFFF, 0x0000AAu) << "hidden: only its background";
    ASSERT_TRUE(waitForBlink(view, true));
    EXPECT_EQ(grab(view).pixel(middle) & 0xFFFFFF, 0xAAAAAAu);

    // iCE colours: the blink bit is a background, nothing blinks.
    view.setScreen(ScreenOf(art("\x1b[5;37;44m\xDB\x1b[0m", 0x01)));
    EXPECT_FALSE(waitForBlink(view, false, 1200)) << "several blink periods";
    view.setBlinking(false);
    view.setScreen(ScreenOf(art("\x1b[5;37;44m\xDB\x1b[0m", 0x00)));
    EXPECT_FALSE(waitForBlink(view, false, 1200)) << "not asked to blink";
}

}  // namespace
}  // namespace quarrow::test
