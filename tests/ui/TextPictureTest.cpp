// Pictures of release texts, checked by their pixels: each cell is 8 (or 9) by 16 pixels of
// the VGA font, its glyph in the cell's foreground colour on its background.

#include <gtest/gtest.h>

#include <QImage>

#include "core/TextPicture.h"
#include "support/SauceFixtures.h"

namespace quarrow::test {
namespace {

// Decodes the PNG that ReleaseTextPicturePng returns, so the tests below compare pixels and not
// file bytes. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value. After a failed load the returned image is null, and the callers' size
// checks then fail too. Converting to RGB32 drops transparency and the palette format, so tests
// about either load the PNG themselves.
QImage picture(const ReleaseText& source, int scale = 1) {
    QString error;
    const QByteArray png = ReleaseTextPicturePng(source, scale, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The cell's pixels that are not its background, as a mask; every pixel must be one of the
// two colours.
QVector<bool> glyph(const QImage& image, int row, int column, QRgb fg, QRgb bg, int cellWidth = 8) {
    // The mask is filled row by row, so pixel (x, y) of the cell is at index y * cellWidth + x.
    // Two masks compare equal when the shapes match, whatever the colours. cellWidth has to match
    // the picture's font: with 8 on a 9-pixel picture, the cells after column 0 would be read from
    // the wrong place.
    QVector<bool> mask;
    for (int y = row * 16; y < row * 16 + 16; ++y)
        for (int x = column * cellWidth; x < column * cellWidth + cellWidth; ++x) {
            // An RGB32 pixel reads back with 0xFF in its alpha byte, while the colour constants
            // have none, so alpha is masked off before comparing.
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            EXPECT_TRUE(pixel == fg || pixel == bg)
                << "cell " << row << "," << column << " pixel " << std::hex << pixel;
            mask << (pixel == fg);
        }
    return mask;
}

int count(const QVector<bool>& mask) { return int(std::count(mask.begin(), mask.end(), true)); }

constexpr QRgb kBlack = 0x000000, kGrey = 0xAAAAAA, kYellow = 0xFFFF55,
               kBlue = 0x0000AA, kRed = 0xAA0000, kBrightBlue = 0x5555FF;

TEST(TextPicture, AnNfoIsDrawnAsAnEightyColumnScreenInTheDosColours) {
    // Row 0 holds a bright yellow A, a blank and a grey A on blue; row 1 holds a red block, a
    // question mark and the byte 0x01. The final line break must not add a third row.
    const ReleaseText nfo = ReadReleaseText(
        "\x1b[1;33mA\x1b[0m \x1b[37;44mA\x1b[0m\r\n\x1b[31m\xDB\x1b[0m?\x01\r\n", TextKind::Nfo);
    const QImage image = picture(nfo);
    ASSERT_EQ(image.width(), 80 * 8);
    ASSERT_EQ(image.height(), 2 * 16);

    const QVector<bool> yellowA = glyph(image, 0, 0, kYellow, kBlack);
    const QVector<bool> greyA = glyph(image, 0, 2, kGrey, kBlue);
    // An 8 by 16 cell has 128 pixels. More than 20 and fewer than 64 in ink rules out both an
    // empty cell and a solid one.
    EXPECT_GT(count(yellowA), 20);
    EXPECT_LT(count(yellowA), 16 * 8 / 2);
    EXPECT_EQ(yellowA, greyA) << "the same glyph whatever its colours";
    EXPECT_EQ(count(glyph(image, 0, 1, kGrey, kBlack)), 0) << "a blank";
    EXPECT_EQ(count(glyph(image, 1, 0, kRed, kBlack)), 16 * 8) << "a full block fills its cell";
    const QVector<bool> smiley = glyph(image, 1, 2, kGrey, kBlack);
    EXPECT_GT(count(smiley), 10) << "a control byte is drawn as its DOS symbol";
    // The ink count alone would also accept a question mark drawn in place of the symbol, so the
    // two cells are compared.
    EXPECT_NE(smiley, glyph(image, 1, 1, kGrey, kBlack));
}

TEST(TextPicture, UnicodeTextIsDrawnWithTheCodePageGlyphsAndTheFallbackFontBeyondIt) {
    if (FallbackFontFile().isEmpty())
        GTEST_SKIP() << "no fallback font (fonts-unifont, see scripts/deps.sh) on this system";
    const ReleaseText nfo =
        ReadReleaseText(QString::fromUtf8("█╔?—“”Ø語\r\n").toUtf8(), TextKind::Nfo);
    // The column numbers below count one cell per character. Read as single-byte text, each
    // multi-byte character would take several cells and shift the rest.
    ASSERT_EQ(int(nfo.encoding.encoding), int(TextEncoding::Utf8));
    const QImage image = picture(nfo);
    ASSERT_EQ(image.width(), 80 * 8);
    ASSERT_EQ(image.height(), 16);
    EXPECT_EQ(count(glyph(image, 0, 0, kGrey, kBlack)), 16 * 8);
    EXPECT_GT(count(glyph(image, 0, 1, kGrey, kBlack)), 10);
    const QVector<bool> question = glyph(image, 0, 2, kGrey, kBlack);
    // Starting with the question mark and adding each new mask makes the loop compare every
    // character with all those before it, so the opening and closing quotes must differ as well.
    QVector<QVector<bool>> seen{question};
    for (int column = 3; column <= 7; ++column) {
        SCOPED_TRACE(column);
        const QVector<bool> drawn = glyph(image, 0, column, kGrey, kBlack);
        EXPECT_GT(count(drawn), 3) << "drawn, not left blank";
        EXPECT_FALSE(seen.contains(drawn)) << "its own glyph, not a '?' or another's";
        seen << drawn;
    }
    // A dash sits in the middle rows, as a VGA glyph would.
    const QVector<bool> dash = glyph(image, 0, 3, kGrey, kBlack);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_FALSE(dash[y * 8 + x]) << x << "," << y;
}

TEST(TextPicture, TrueColoursAreDrawnAsGivenInTheGlyphsShape) {
    // Decimal 18, 52, 86 is 0x123456 and 200, 100, 50 is 0xC86432. Palette entry 196 lies 180 = 5
    // * 36 past the start of the colour cube at 16, which is full red with no green or blue.
    const ReleaseText ansi = ReadReleaseText(
        "\x1b[38;2;18;52;86;48;2;200;100;50mA\x1b[0mA\x1b[38;5;196m\xDB\r\n", TextKind::Nfo);
    const QImage image = picture(ansi);
    ASSERT_EQ(image.width(), 80 * 8);
    const QVector<bool> coloured = glyph(image, 0, 0, 0x123456, 0xC86432);
    EXPECT_EQ(coloured, glyph(image, 0, 1, kGrey, kBlack)) << "the same glyph in its own colours";
    EXPECT_EQ(count(glyph(image, 0, 2, 0xFF0000, kBlack)), 16 * 8);
}

TEST(TextPicture, SauceGivesTheWidthAndTheLetterSpacingAndTheScaleEnlarges) {
    SauceFields sauce;
    sauce.width = 20;
    sauce.flags = 0x04 | 0x01;  // 9-pixel font, iCE colours
    const ReleaseText diz = ReadReleaseText("\x1b[5;44;37mB\x1b[0m\r\n" + SauceTrailer(sauce),
                                            TextKind::Description);
    const QImage image = picture(diz);
    EXPECT_EQ(image.width(), 20 * 9);
    EXPECT_EQ(image.height(), 16);
    EXPECT_GT(count(glyph(image, 0, 0, kGrey, kBrightBlue, 9)), 10) << "blink: bright background";

    sauce.flags = 0x04;  // no iCE colours: blink keeps the dark background
    // The trailer is built from the flags at this moment. diz was read before they changed, so it
    // still has iCE colours when it is scaled below.
    const ReleaseText blinking = ReadReleaseText("\x1b[5;44;37mB\x1b[0m\r\n" + SauceTrailer(sauce),
                                                 TextKind::Description);
    EXPECT_GT(count(glyph(picture(blinking), 0, 0, kGrey, kBlue, 9)), 10) << "blink without iCE";

    const QImage twice = picture(diz, 3);
    EXPECT_EQ(twice.width(), 3 * 20 * 9);
    EXPECT_EQ(twice.height(), 3 * 16);
    // Pixel (12, 24) of the enlarged picture lies in the 3 by 3 square that came from pixel (4,
    // 8).
    EXPECT_EQ(twice.pixel(3 * 4, 3 * 8), image.pixel(4, 8));
}

TEST(TextPicture, AScreenTooLargeToDrawIsRefusedWithAReason) {
    TextScreen screen(1000);
    // One character in the last permitted row is enough to make the screen kMaxRows high, at 1000
    // columns wide.
    screen.put(TextScreen::kMaxRows - 1, 0, Cell{U'x'});
    QString error;
    EXPECT_TRUE(ScreenPicturePng(screen, {}, &error).isEmpty());
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();

    const ReleaseText empty = ReadReleaseText("", TextKind::Description);
    QImage image;
    ASSERT_TRUE(image.loadFromData(ReleaseTextPicturePng(empty), "PNG"));
    EXPECT_EQ(image.height(), 16) << "an empty text is one blank row";
}

TEST(TextPicture, TransparentLeavesOnlyTheBlackBackgroundOut) {
    // Both texts start with the same three cells: a blank on blue, a blank on black and a grey
    // block. Their centres are sampled at x = 4, 12 and 20, multiplied by the scale.
    for (const QByteArray& art : {QByteArray("\x1b[44m \x1b[0m \xDB\r\n"),
                                  // drawn over libansilove's picture: a true colour in the row
                                  QByteArray("\x1b[44m \x1b[0m \xDB\x1b[38;2;1;2;3mX\r\n")}) {
        SCOPED_TRACE(art.size());
        const ReleaseText nfo = ReadReleaseText(art, TextKind::Nfo);
        for (const bool transparent : {false, true})
            for (const int scale : {1, 2, 3}) {
                SCOPED_TRACE(scale);
                PictureOptions options = PictureOptionsFor(nfo);
                options.transparent = transparent;
                options.scale = scale;
                QImage image;
                ASSERT_TRUE(image.loadFromData(ReleaseTextPicturePng(nfo, options), "PNG"));
                // The alpha channel is what is tested here, so the format must keep it; RGB32
                // would make each pixel opaque.
                image = image.convertToFormat(QImage::Format_ARGB32);
                const auto at = [&](int x, int y) { return image.pixel(x * scale, y * scale); };
                EXPECT_EQ(qAlpha(at(4, 8)), 255) << "a blue background stays";
                EXPECT_EQ(qAlpha(at(8 + 4, 8)), transparent ? 0 : 255) << "the black one";
                EXPECT_EQ(qAlpha(at(16 + 4, 8)), 255) << "a grey block stays";
                EXPECT_EQ(at(16 + 4, 8) & 0xFFFFFF, kGrey);
            }
    }
    // A text whose first cell is ink: scaled, libansilove's own transparent mode took the ink
    // for the background and left the black.
    SauceFields sauce;
    // Four columns give block, blank, block and one unwritten cell, with centres at x = 4, 12, 20
    // and 28 before scaling.
    sauce.width = 4;
    for (const quint8 flags : {quint8(0), quint8(0x08)}) {
        const ReleaseText nfo = ReadReleaseText("\xDB \xDB\r\n" + SauceTrailer([&] {
                                                    SauceFields f = sauce;
                                                    f.flags = flags;
                                                    return f;
                                                }()),
                                                TextKind::Nfo);
        for (const int scale : {1, 2, 4}) {
            SCOPED_TRACE(QString("flags %1 scale %2").arg(flags).arg(scale).toStdString());
            PictureOptions options = PictureOptionsFor(nfo);
            options.transparent = true;
            options.scale = scale;
            QImage image;
            ASSERT_TRUE(image.loadFromData(ReleaseTextPicturePng(nfo, options), "PNG"));
            image = image.convertToFormat(QImage::Format_ARGB32);
            const int rowHeight = image.height();  // one row
            ASSERT_EQ(image.width(), 4 * 8 * scale);
            // The stretched height is cut to whole pixels before scaling: 16 * 1.35 = 21.6 becomes
            // 21, so scale 2 gives 42 and not 43.
            EXPECT_EQ(rowHeight, flags ? int(16 * 1.35) * scale : 16 * scale);
            // Rows near the top, middle and bottom are sampled, so a stretched cell must be filled
            // over its height and not just in its first 16 rows.
            for (const int y : {1, rowHeight / 2, rowHeight - 2}) {
                EXPECT_EQ(image.pixel(4 * scale, y), 0xFF000000 | kGrey) << "the first block, row " << y;
                EXPECT_EQ(qAlpha(image.pixel(12 * scale, y)), 0) << "the blank between, row " << y;
                EXPECT_EQ(image.pixel(20 * scale, y), 0xFF000000 | kGrey) << "the second block, row " << y;
                EXPECT_EQ(qAlpha(image.pixel(28 * scale, y)), 0) << "the rest of the row, row " << y;
            }
        }
    }
}

TEST(TextPicture, TheDosAspectStretchesTheRowsAndTheSettingTurnsItOff) {
    SauceFields sauce;
    sauce.width = 10;
    sauce.flags = 0x08;
    const ReleaseText nfo = ReadReleaseText("A\r\nB\r\n" + SauceTrailer(sauce), TextKind::Nfo);
    for (const bool allowed : {true, false}) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(ReleaseTextPicturePng(nfo, PictureOptionsFor(nfo, allowed)), "PNG"));
        // The stretch applies to the whole picture and not row by row: 32 * 1.35 = 43.2 gives 43,
        // where two rows of 21 would give 42.
        EXPECT_EQ(image.size(), QSize(10 * 8, allowed ? 43 : 32));
    }
    // An unknown font name is not an error: the note says so and names IBM VGA. A font that is
    // known leaves the note empty.
    const QString note = PictureFontFor("Amiga Topaz 3").note;
    EXPECT_TRUE(note.contains("not known")) << note.toStdString();
    EXPECT_TRUE(note.contains("IBM VGA")) << note.toStdString();
    EXPECT_TRUE(PictureFontFor("Amiga Topaz 2").note.isEmpty());
    EXPECT_EQ(PictureFontFor("IBM VGA50").cellHeight, 8);
    EXPECT_TRUE(PictureFontFor("IBM VGA 720").note.contains("720"));
}

TEST(TextPicture, ATextInAnAmigaFontIsLatin1AndDrawnByItsOwnBytes) {
    SauceFields sauce;
    sauce.width = 10;
    sauce.fontName = "Amiga Topaz 2+";
    // The literal is split after \xAB because the A of "Amiga" is itself a hex digit and would be
    // taken into the escape.
    const QByteArray bytes = "\xAB" "Amiga\xBB \xB7\r\n";
    const ReleaseText amiga = ReadReleaseText(bytes + SauceTrailer(sauce), TextKind::Nfo);
    EXPECT_EQ(int(amiga.encoding.encoding), int(TextEncoding::Latin1));
    EXPECT_EQ(amiga.text, QString::fromUtf8("«Amiga» ·\r\n"));
    // Every cell drawn by the font's own byte: libansilove's palette picture, nothing drawn
    // over it from the fallback font.
    QImage image;
    ASSERT_TRUE(image.loadFromData(ReleaseTextPicturePng(amiga), "PNG"));
    // The format is read from the loaded image directly, since picture() would have converted it
    // to RGB32.
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    // The same bytes in the VGA font: another picture.
    sauce.fontName = "IBM VGA";
    // The font name travels in the trailer, so the text has to be read again for the new name to
    // count.
    EXPECT_NE(ReleaseTextPicturePng(amiga), ReleaseTextPicturePng(ReadReleaseText(bytes + SauceTrailer(sauce), TextKind::Nfo)));
}

}  // namespace
}  // namespace quarrow::test
