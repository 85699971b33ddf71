// The description and NFO boxes draw CP437 art as a DOS screen does: blocks and lines fill
// their cells with no seam between neighbouring lines or columns, and every line keeps the
// same columns.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "MainWindowFixture.h"
#include "ui/DosFont.h"
#include "ui/ReleaseTextBox.h"
#include "ui/TextScreenView.h"
#include "ui/TextZoom.h"

namespace quarrow::test {
namespace {

// Rows of the art, each a test of its own below.
const QStringList kArt = {
    QStringLiteral("████████"),  // 0..2: a solid area of full blocks
    QStringLiteral("████████"),
    QStringLiteral("████████"),
    QString(),
    QStringLiteral(" ║ │ ║ │"),  // 4..6: vertical lines running through three lines
    QStringLiteral(" ║ │ ║ │"),
    QStringLiteral(" ║ │ ║ │"),
    QString(),
    QStringLiteral("▄▄▄▄▄▄▄▄"),  // 8, 9: a lower half over an upper half make one bar
    QStringLiteral("▀▀▀▀▀▀▀▀"),
    QString(),
    QStringLiteral("════════"),  // 11: a double line across the cells
    QString(),
    QStringLiteral("░░░▒▒▒▓▓▓"),  // 13: the three shades
    QString(),
};

struct Cell {
    int left, top, width, height;
};

// The box's art as drawn on a screen of that device pixel ratio; cells in device pixels.
class Picture {
public:
    Picture(QPlainTextEdit* box, int ratio) : box_(box), ratio_(ratio) {
        box->setPlainText(kArt.join(QLatin1Char('\n')));
        box->verticalScrollBar()->setValue(0);
        box->horizontalScrollBar()->setValue(0);
        // The text cursor would be drawn over the art.
        box->setCursorWidth(0);
        QApplication::processEvents();
        QPixmap pixels(box->viewport()->size() * ratio);
        pixels.setDevicePixelRatio(ratio);
        box->viewport()->render(&pixels);
        image_ = pixels.toImage();
        const QRect a = rect(0, 0), b = rect(0, 1), next = rect(1, 0);
        advance_ = (b.x() - a.x()) * ratio;
        pitch_ = (next.y() - a.y()) * ratio;
    }
    int advance() const { return advance_; }
    int pitch() const { return pitch_; }

    Cell cell(int line, int column) const {
        const QRect r = rect(line, column);
        return {r.x() * ratio_, r.y() * ratio_, advance_, pitch_};
    }
    // Light grey on black: a seam of a smoothed edge is a pixel well below the full grey.
    bool lit(int x, int y) const { return qGray(image_.pixel(x, y)) >= 144; }
    double litShare(const Cell& c) const {
        int count = 0;
        for (int y = c.top; y < c.top + c.height; ++y)
            for (int x = c.left; x < c.left + c.width; ++x) count += lit(x, y);
        return double(count) / (c.width * c.height);
    }
    // The unlit pixels of the area from line first to line last, columns from..to, leaving
    // out one pixel at its outer edges (where a cursor position may sit one pixel off).
    int unlitInside(int first, int last, int from, int to) const {
        const Cell a = cell(first, from), b = cell(last, to);
        int unlit = 0;
        for (int y = a.top + 1; y < b.top + b.height - 1; ++y)
            for (int x = a.left + 1; x < b.left + b.width - 1; ++x) unlit += !lit(x, y);
        return unlit;
    }
    // Runs of lit pixels along row y between x0 and x1, or along column x between y0 and y1.
    int runsInRow(int y, int x0, int x1) const {
        int runs = 0;
        for (int x = x0; x < x1; ++x) runs += lit(x, y) && (x == x0 || !lit(x - 1, y));
        return runs;
    }
    int runsInColumn(int x, int y0, int y1) const {
        int runs = 0;
        for (int y = y0; y < y1; ++y) runs += lit(x, y) && (y == y0 || !lit(x, y - 1));
        return runs;
    }
    // The cursor position before column of line: the left edge of that cell.
    QRect rect(int line, int column) const {
        QTextCursor at(box_->document()->findBlockByNumber(line));
        at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return box_->cursorRect(at);
    }

private:
    QPlainTextEdit* box_;
    int ratio_;
    QImage image_;
    int advance_ = 0, pitch_ = 0;
};

void ExpectDosArt(QPlainTextEdit* box, int ratio = 1) {
    const Picture p(box, ratio);
    ASSERT_GT(p.advance(), 2);
    ASSERT_GT(p.pitch(), 4);

    // Full blocks: one solid area, no light seam between lines or between columns.
    EXPECT_EQ(p.unlitInside(0, 2, 0, 7), 0) << "seams in the full blocks";

    // Vertical lines: every stroke of the middle line runs on through the lines above and
    // below it.
    for (int column : {1, 3, 5, 7}) {
        const Cell middle = p.cell(5, column);
        const int y = middle.top + middle.height / 2;
        int strokes = 0;
        for (int x = middle.left; x < middle.left + middle.width; ++x) {
            if (!p.lit(x, y)) continue;
            ++strokes;
            const Cell top = p.cell(4, column), bottom = p.cell(6, column);
            EXPECT_EQ(p.runsInColumn(x, top.top + 1, bottom.top + bottom.height - 1), 1)
                << "line " << column << " broken at x " << x;
        }
        EXPECT_GT(strokes, 0) << "no vertical line in column " << column;
        // A double line keeps its two strokes apart where a cell has room for them.
        if (column % 4 == 1 && p.advance() >= 6) {
            EXPECT_EQ(p.runsInRow(y, middle.left, middle.left + middle.width), 2)
                << "double line drawn as one in column " << column;
        }
    }

    // Half blocks: the lower half of line 8 and the upper half of line 9 form one bar with
    // no seam; the other halves stay dark.
    {
        const Cell lower = p.cell(8, 0), upper = p.cell(9, 0), end = p.cell(9, 7);
        for (int x = lower.left + 1; x < end.left + end.width - 1; ++x) {
            EXPECT_EQ(p.runsInColumn(x, lower.top + lower.height / 2 + 1,
                                     upper.top + upper.height / 2 - 1),
                      1)
                << "the halves do not meet at x " << x;
            EXPECT_FALSE(p.lit(x, lower.top + lower.height / 4)) << "x " << x;
            EXPECT_FALSE(p.lit(x, upper.top + upper.height * 3 / 4)) << "x " << x;
        }
    }

    // The double line runs through its cells with its two lines apart where there is room.
    {
        const Cell first = p.cell(11, 0), last = p.cell(11, 7);
        int lines = 0;
        for (int y = first.top; y < first.top + first.height; ++y) {
            if (!p.lit(first.left + first.width / 2, y)) continue;
            ++lines;
            EXPECT_EQ(p.runsInRow(y, first.left + 1, last.left + last.width - 1), 1)
                << "double line broken in row " << y;
        }
        EXPECT_GT(lines, 0);
        const int x = first.left + first.width / 2;
        if (p.pitch() >= 12) {
            EXPECT_EQ(p.runsInColumn(x, first.top, first.top + first.height), 2)
                << "double line drawn as one";
        }
    }

    // Shades: light, medium and dark, each denser than the one before, none empty or solid.
    const double light = p.litShare(p.cell(13, 1)), medium = p.litShare(p.cell(13, 4)),
                 dark = p.litShare(p.cell(13, 7));
    EXPECT_GT(light, 0.05);
    EXPECT_LT(light, medium);
    EXPECT_LT(medium, dark);
    EXPECT_LT(dark, 0.95);

    // Columns: box and block characters take the same width as letters, so a frame drawn
    // over text lines keeps its right edge.
    box->setPlainText(QStringLiteral("╔══════════╗\n║ab ░▒▓█ x.║\n╟──┼──┬────╢\n╚══════════╝"));
    for (int line = 1; line < 4; ++line)
        EXPECT_EQ(p.rect(line, 11).x(), p.rect(0, 11).x()) << "line " << line;
}

TEST_F(MainWindowTest, DescriptionAndNfoBoxesDrawArtWithoutSeams) {
    window->resize(1024, 740);
    window->show();
    window->tabs()->setCurrentIndex(2);
    for (const char* name : {"TxtNfo", "txtRtn"}) {
        SCOPED_TRACE(name);
        auto* box = window->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
        window->tabs()->setCurrentWidget(box);
        ExpectDosArt(box);
    }
}

// At the description box's 9 points every candidate face must draw the art cleanly: they
// are what the boxes fall back to where the first is missing. (At 6 points an outline face
// has 5-pixel cells, too narrow to keep its lines joined; the boxes' own face is held to
// both sizes above.)
TEST_F(MainWindowTest, EveryDosFaceOnTheSystemDrawsArtWithoutSeams) {
    const QStringList families = DosFontFamilies();
    ASSERT_FALSE(families.isEmpty()) << "no fixed-pitch face with box drawing";
    EXPECT_EQ(window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"))->font().family(),
              families.first());
    window->show();
    auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    window->tabs()->setCurrentWidget(box);
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        box->setFont(DosFont(family, 9));
        ExpectDosArt(box);
    }
}

// On a screen scaled twice every face offered keeps the art whole at both sizes: a bitmap
// face, drawn at its one pixel size in cells twice as large, would fall apart there.
TEST_F(MainWindowTest, EveryDosFaceForAScaledScreenDrawsArtWithoutSeams) {
    const QStringList families = DosFontFamilies(2);
    ASSERT_FALSE(families.isEmpty()) << "no outline face with box drawing";
    window->show();
    auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    window->tabs()->setCurrentWidget(box);
    for (const QString& family : families)
        for (int points : {6, 9}) {
            SCOPED_TRACE((family + QStringLiteral(" %1 pt").arg(points)).toStdString());
            box->setFont(DosFont(family, points, 2));
            ExpectDosArt(box, 2);
        }
}

// Which faces are offered is decided by what they draw, not by their names: every candidate
// left out fails the same art check the offered ones pass (Liberation Mono's dark shade
// fills nearly all of its cell, for one), at the size it was judged at.
TEST_F(MainWindowTest, TheFacesLeftOutAreTheCandidatesThatCannotDrawTheArt) {
    window->show();
    auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    window->tabs()->setCurrentWidget(box);
    const QStringList candidates = DosFontCandidates();
    for (const int ratio : {1, 2}) {
        const QStringList offered = DosFontFamilies(ratio);
        for (const QString& family : offered) EXPECT_TRUE(candidates.contains(family)) << family.toStdString();
        // In the candidates' order.
        QStringList kept = candidates;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const QString& f) { return !offered.contains(f); }),
                   kept.end());
        EXPECT_EQ(kept, offered);
        for (const QString& family : candidates) {
            if (offered.contains(family)) continue;
            if (ratio != 1 && !QFontDatabase::isScalable(family)) continue;  // never drawn scaled
            SCOPED_TRACE((family + QStringLiteral(" at ratio %1").arg(ratio)).toStdString());
            int failures = 0;
            const std::vector<int> sizes = ratio == 1 ? std::vector<int>{9} : std::vector<int>{6, 9};
            for (int points : sizes) {
                box->setFont(DosFont(family, points, ratio));
                ::testing::TestPartResultArray results;
                {
                    ::testing::ScopedFakeTestPartResultReporter quiet(
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                    ExpectDosArt(box, ratio);
                }
                failures += results.size();
            }
            EXPECT_GT(failures, 0) << "left out, yet it draws the art whole";
        }
    }
}

// The boxes' zoom goes in whole pixel sizes of the face: cells stay whole pixels wide and
// high, and at every step, from the smallest to the largest, the art stays joined, in the
// box and on the ANSI screen over it.
TEST_F(MainWindowTest, EveryZoomStepKeepsWholePixelCellsAndTheArtJoined) {
    // Tall enough for the art at the largest size.
    window->resize(1600, 2400);
    window->show();
    const struct {
        const char* box;
        TextZoom* zoom;
        ReleaseTextBox* text;
    } boxes[] = {{"txtRtn", window->descriptionZoom(), window->descriptionBox()},
                 {"TxtNfo", window->nfoZoom(), window->nfoBox()}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        auto* box = window->findChild<QPlainTextEdit*>(QString::fromLatin1(b.box));
        window->tabs()->setCurrentWidget(box);
        b.zoom->reset();
        EXPECT_EQ(box->font(), b.zoom->baseFont());
        while (b.zoom->zoomOut()) {
        }
        int steps = 0, lastPitch = 0;
        do {
            SCOPED_TRACE(QStringLiteral("step %1, %2 px").arg(steps).arg(b.zoom->pixelSize()).toStdString());
            const QFont font = box->font();
            if (b.zoom->pixelSize() != 0) EXPECT_EQ(font.pixelSize(), b.zoom->pixelSize());
            const QFontMetricsF metrics(font);
            const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
            EXPECT_EQ(advance, std::floor(advance)) << "columns drift apart";
            // Every line the same whole number of pixels below the one before.
            box->setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
            QApplication::processEvents();
            auto top = [box](int line) {
                return box->cursorRect(QTextCursor(box->document()->findBlockByNumber(line))).top();
            };
            const int pitch = top(1) - top(0);
            for (int line = 2; line < 8; ++line) EXPECT_EQ(top(line) - top(0), line * pitch) << line;
            EXPECT_GT(pitch, lastPitch) << "a step that changed nothing";
            lastPitch = pitch;
            // The ANSI screen draws in the same cells.
            EXPECT_EQ(b.text->screenView()->cellSize(),
                      QSize(int(advance), QFontMetrics(font).height()));
            ExpectDosArt(box);
            ++steps;
        } while (b.zoom->zoomIn());
        EXPECT_GE(steps, 4);
        EXPECT_LE(QFontInfo(box->font()).pixelSize(), TextZoom::kLargest);
        b.zoom->reset();
        EXPECT_EQ(box->font(), b.zoom->baseFont());
        EXPECT_EQ(b.zoom->pixelSize(), 0);
    }
}

// Ctrl+wheel over the box or its ANSI screen, and Ctrl++, Ctrl+- and Ctrl+0 anywhere in the
// window, zoom the box of the page shown, and only that one.
TEST_F(MainWindowTest, CtrlWheelAndTheZoomKeysZoomTheShownBox) {
    window->resize(1024, 740);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* nfo = window->findChild<QPlainTextEdit*>(QStringLiteral("TxtNfo"));
    auto* diz = window->findChild<QPlainTextEdit*>(QStringLiteral("txtRtn"));
    window->tabs()->setCurrentWidget(nfo);
    const QFont nfoBase = nfo->font(), dizBase = diz->font();
    auto height = [](QWidget* w) { return QFontMetrics(w->font()).height(); };

    auto turn = [](QWidget* on, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(on, &wheel);
    };
    turn(nfo->viewport(), 120, Qt::ControlModifier);
    EXPECT_GT(height(nfo), QFontMetrics(nfoBase).height());
    EXPECT_GT(window->nfoZoom()->pixelSize(), 0);
    // Half a notch of a touchpad waits for the other half.
    const int once = height(nfo);
    turn(nfo->viewport(), 60, Qt::ControlModifier);
    EXPECT_EQ(height(nfo), once);
    turn(nfo->viewport(), 60, Qt::ControlModifier);
    EXPECT_GT(height(nfo), once);
    // Without Ctrl the wheel scrolls and the size stays.
    const int twice = height(nfo);
    turn(nfo->viewport(), 120, Qt::NoModifier);
    EXPECT_EQ(height(nfo), twice);
    // Over the ANSI screen as over the box.
    turn(window->nfoBox()->screenView()->viewport(), -120, Qt::ControlModifier);
    EXPECT_EQ(height(nfo), once);

    window->fileTable()->reportView()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(nfo->font(), nfoBase);
    QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(height(nfo), twice);
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(nfo->font(), nfoBase);
    EXPECT_EQ(diz->font(), dizBase) << "the description box was zoomed with the NFO box";

    // The contents page has nothing to zoom.
    window->tabs()->setCurrentIndex(1);
    QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(nfo->font(), nfoBase);
    EXPECT_EQ(diz->font(), dizBase);
    // The commands are in the box's context menu, with their keys.
    std::unique_ptr<QMenu> menu(window->nfoBox()->createContextMenu(nfo));
    QStringList zoomItems;
    for (QAction* item : menu->actions())
        if (item->objectName().startsWith(QStringLiteral("MnuZoom")))
            zoomItems << item->text() + QLatin1Char('\t') + item->shortcut().toString();
    EXPECT_EQ(zoomItems, (QStringList{"Zoom In\tCtrl++", "Zoom Out\tCtrl+-", "Reset Zoom\tCtrl+0"}));
}

}  // namespace
}  // namespace quarrow::test
