// Pictures of texts with SAUCE records against the pictures Debian's ansilove (the
// libansilove command-line renderer) makes of the same file, compared cell by cell: every
// letter spacing, aspect, iCE and font hint. Where we differ from its reading of the record
// on purpose, the row says why and ansilove is given the same hints by hand instead.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "core/TextPicture.h"
#include "support/SauceFixtures.h"

namespace quarrow::test {
namespace {

// Every kind of cell the hints change: box and block bytes 0xC0..0xDF (the 9th column),
// others beside them, bright and blinking colours, letters and Latin-1 high bytes, a line
// longer than the SAUCE width.
const QByteArray kArt =
    "\x1b[0;1;33mHello \xDB\xDB\xC4\xC4\xCD\xB0\xB1\xB2\xC0\xC1\xDF\xDC\xB3\xBA "
    "\x1b[5;44mBlink\x1b[0m\r\n"
    "\xC9\xCD\xCD\xBB \x1b[31mRed \x1b[1;36;41mcyan on red\x1b[0m \x82\x84\xE1\xFC\r\n"
    "\x1b[32m0123456789012345678901234567890123456789012345 wraps at forty\r\n";

struct HintCase {
    const char* name;
    quint8 flags;           // SAUCE TFlags
    const char* font;       // TInfoS
    quint16 width;
    QStringList byHand;     // ansilove's options when its own reading of the record differs
    const char* why;        // why it differs, for those rows
};

QString ansilove() {
    return QStandardPaths::findExecutable(QStringLiteral("ansilove"));
}

// The cells whose every pixel is the same in both pictures, of all the cells; the rows of
// a stretched picture are the stretched rows' pixel spans.
struct CellsCompared {
    int same = 0, total = 0;
};

CellsCompared compareCells(const QImage& ours, const QImage& theirs, int cellWidth, double cellHeight) {
    CellsCompared out;
    const int columns = ours.width() / cellWidth;
    const int rows = int(std::lround(ours.height() / cellHeight));
    for (int row = 0; row < rows; ++row) {
        const int y0 = int(row * cellHeight), y1 = qMin(ours.height(), int((row + 1) * cellHeight));
        for (int column = 0; column < columns; ++column) {
            bool same = true;
            for (int y = y0; y < y1 && same; ++y)
                for (int x = column * cellWidth; x < (column + 1) * cellWidth && same; ++x)
                    same = ours.pixel(x, y) == theirs.pixel(x, y);
            out.same += same;
            ++out.total;
        }
    }
    return out;
}

class SauceAgainstAnsilove : public ::testing::TestWithParam<HintCase> {};

TEST_P(SauceAgainstAnsilove, CellForCell) {
    const QString program = ansilove();
    if (program.isEmpty())
        GTEST_SKIP() << "ansilove is not installed (Debian package ansilove, see scripts/deps.sh): "
                        "no reference pictures to compare with";
    const HintCase& c = GetParam();
    SauceFields sauce;
    sauce.width = c.width;
    sauce.flags = c.flags;
    sauce.fontName = c.font;
    const QByteArray file = kArt + SauceTrailer(sauce);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath("art.ans"), output = dir.filePath("ansilove.png");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(file), file.size());
    }
    QProcess run;
    const QStringList hints = c.byHand.isEmpty() ? QStringList{"-S"} : c.byHand;
    run.start(program, QStringList{"-q"} + hints + QStringList{"-o", output, input});
    ASSERT_TRUE(run.waitForFinished(60000)) << run.errorString().toStdString();
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QImage theirs(output);
    ASSERT_FALSE(theirs.isNull());

    const ReleaseText text = ReadReleaseText(file, TextKind::Nfo);
    const PictureOptions options = PictureOptionsFor(text);
    QString error;
    QImage ours;
    ASSERT_TRUE(ours.loadFromData(ReleaseTextPicturePng(text, options, &error), "PNG")) << error.toStdString();
    ASSERT_EQ(ours.size(), theirs.size()) << c.why;
    ours = ours.convertToFormat(QImage::Format_RGB32);
    theirs = theirs.convertToFormat(QImage::Format_RGB32);

    const int cellWidth = options.letterSpacing;
    const double cellHeight = options.font.cellHeight * (options.dosAspect ? 1.35 : 1.0);
    const CellsCompared cells = compareCells(ours, theirs, cellWidth, cellHeight);
    RecordProperty("cells_same", cells.same);
    RecordProperty("cells", cells.total);
    std::printf("%s: %d of %d cells the same\n", c.name, cells.same, cells.total);
    EXPECT_GT(cells.total, 0);
    EXPECT_EQ(cells.same, cells.total) << c.why;
}

const char* const kNoDifference = "";

INSTANTIATE_TEST_SUITE_P(
    Hints, SauceAgainstAnsilove,
    ::testing::Values(
        HintCase{"NoHints", 0x00, "", 0, {}, kNoDifference},
        HintCase{"SauceWidth", 0x00, "", 40, {}, kNoDifference},
        HintCase{"IceColours", 0x01, "", 40, {}, kNoDifference},
        HintCase{"BlinkWithoutIce", 0x00, "IBM VGA", 40, {}, kNoDifference},
        HintCase{"EightPixelLetters", 0x02, "", 40, {}, kNoDifference},
        HintCase{"NinePixelLettersRepeatTheLineColumn", 0x04, "IBM VGA", 40, {}, kNoDifference},
        HintCase{"DosAspect", 0x08, "", 40, {}, kNoDifference},
        HintCase{"SquarePixels", 0x10, "", 40, {}, kNoDifference},
        HintCase{"IceNineAndAspect", 0x01 | 0x04 | 0x08, "IBM VGA", 40, {}, kNoDifference},
        HintCase{"Vga50", 0x00, "IBM VGA50", 40, {}, kNoDifference},
        HintCase{"Vga50Cp437", 0x00, "IBM VGA50 437", 40, {}, kNoDifference},
        HintCase{"UnknownFontIsVga", 0x00, "Commodore 64", 40, {}, kNoDifference},
        HintCase{"AmigaTopaz2", 0x00, "Amiga Topaz 2", 40, {}, kNoDifference},
        HintCase{"AmigaTopaz2Plus", 0x00, "Amiga Topaz 2+", 40, {}, kNoDifference},
        HintCase{"AmigaTopaz1Plus", 0x00, "Amiga Topaz 1+", 40, {}, kNoDifference},
        HintCase{"AmigaMicroKnight", 0x00, "Amiga MicroKnight", 40, {}, kNoDifference},
        HintCase{"AmigaMicroKnightPlus", 0x00, "Amiga MicroKnight+", 40, {}, kNoDifference},
        HintCase{"AmigaPotNoodle", 0x00, "Amiga P0T-NOoDLE", 40, {}, kNoDifference},
        HintCase{"AmigaMosoul", 0x00, "Amiga mOsOul", 40, {}, kNoDifference},
        HintCase{"AmigaTopaz1", 0x00, "Amiga Topaz 1", 40, {"-c", "40", "-f", "topaz500"},
                 "ansilove 4.1.6 does not know the name \"Amiga Topaz 1\" (only \"Topaz 1+\") "
                 "and draws it in IBM VGA; it is Topaz of Kickstart 1.x"},
        HintCase{"CodePage866", 0x00, "IBM VGA 866", 40, {"-c", "40", "-f", "cp866"},
                 "ansilove's reading of the record drops the code page and draws CP437"},
        HintCase{"CodePage850NineAndIce", 0x05, "IBM VGA 850", 40,
                 {"-c", "40", "-f", "cp850", "-b", "9", "-i"},
                 "ansilove's reading of the record drops the code page and draws CP437"},
        HintCase{"Ega43IsTheEightPixelFont", 0x00, "IBM EGA43", 40, {"-c", "40", "-f", "80x50"},
                 "ansilove draws IBM EGA43 16 pixels high; the 43-line EGA font is the "
                 "8-pixel-high one of the VGA's 50 lines"}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarrow::test
