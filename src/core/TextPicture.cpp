#include "core/TextPicture.h"


#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>
#include <memory>

#include "core/AnsiloveLibrary.h"
#include "core/Cp437.h"
#include "core/DosCodePage.h"
#include "core/GdLibrary.h"
#include "core/TextEncoding.h"

namespace quarrow {

namespace {

// Above this the renderer's one byte a pixel would take hundreds of megabytes.
constexpr qint64 kMaxPixels = 128LL * 1024 * 1024;
// A DOS screen's pixels on a 4:3 monitor: 320 × 200 and 640 × 400 modes shown 4:3.
constexpr double kDosAspect = 1.35;

// Rows up to the last one that shows anything: the line end after a text's last line opens
// a row that stays blank.
int shownRows(const TextScreen& screen) {
    for (int r = screen.height() - 1; r > 0; --r)
        for (int c = 0; c < screen.width(); ++c)
            if (screen.at(r, c) != Cell{}) return r + 1;
    return 1;
}

// The byte of a cell's character in the font's code page (CP437 or the page an IBM font
// names, or Latin-1 for the Amiga fonts), -1 when the code page has none.
int fontByte(const Cell& cell, const PictureFont& font) {
    const QString ch = QString::fromUcs4(&cell.ch, 1);
    if (font.latin1) {
        // The bytes as read: Latin-1 texts are decoded through Windows-1252, which gives
        // every byte back.
        bool exact = false;
        const QByteArray byte = UnicodeToWindows1252(ch, &exact);
        return exact && byte.size() == 1 ? quint8(byte.at(0)) : -1;
    }
    bool exact = false;
    const QByteArray byte = UnicodeToDosCodePage(ch, font.codePage, &exact);
    if (byte.size() != 1 || !exact) return -1;
    return quint8(byte.at(0));
}

// Cells libansilove cannot colour or has no glyph for are drawn over its picture: true
// colours, characters outside CP437, and a bright background from the aixterm codes where
// the bright backgrounds are not iCE colours (libansilove would darken it).
bool drawnOver(const Cell& cell, bool ice, const PictureFont& font) {
    return cell.trueFg || cell.trueBg || fontByte(cell, font) < 0 || (!ice && cell.bg > 7);
}

// The byte a cell is drawn with: its CP437 byte; without one '?' when there is no font to
// draw it from, else -1.
int glyphByte(const Cell& cell, bool fallbackFont, const PictureFont& font) {
    const int byte = fontByte(cell, font);
    return byte >= 0 || fallbackFont ? byte : '?';
}

// The screen as libansilove's binary format: a character byte and an attribute byte
// (foreground in the low nibble, background and blink in the high) a cell, row after row.
// Unlike an ANSI stream it gives every cell as it is: no byte is taken for a control. A cell
// to be drawn over is white on black (its glyph then tells its pixels apart) or a blank.
QByteArray binaryCells(const TextScreen& screen, int rows, bool ice, bool fallbackFont, const PictureFont& font) {
    QByteArray out;
    out.reserve(qsizetype(rows) * screen.width() * 2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < screen.width(); ++c) {
            const Cell cell = screen.at(r, c);
            const int byte = glyphByte(cell, fallbackFont, font);
            if (byte < 0) {
                out += ' ';
                out += char(0);
            } else if (drawnOver(cell, ice, font)) {
                out += char(byte);
                out += char(0x0F);
            } else {
                out += char(byte);
                out += char((cell.fg & 0x0F) | ((cell.bg & 0x07) | (cell.blink ? 8 : 0)) << 4);
            }
        }
    }
    return out;
}

struct AnsiloveContext {
    const AnsiloveLibrary& lib;
    ansilove_ctx ctx{};
    ansilove_options options{};
    bool initialised = false;
    explicit AnsiloveContext(const AnsiloveLibrary& l) : lib(l) {}
    ~AnsiloveContext() {
        if (initialised) lib.clean(&ctx);
    }
};

struct GdImage {
    const GdLibrary& gd;
    gdImagePtr image = nullptr;
    GdImage(const GdLibrary& g, gdImagePtr i) : gd(g), image(i) {}
    ~GdImage() {
        if (image) gd.gdImageDestroy(image);
    }
    GdImage(const GdImage&) = delete;
    GdImage& operator=(const GdImage&) = delete;
};

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

int gdColour(quint32 rgb, bool clear) {
    return clear ? gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent)
                 : gdTrueColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// The cells libansilove could not draw, drawn over its picture (one pixel a pixel, no
// aspect, no scale): true colours by the glyph's pixels, other characters from the fallback
// font, clipped to their cell.
void drawOver(const GdLibrary& gd, gdImagePtr image, const TextScreen& screen, int rows, const PictureOptions& o,
              int spacing, const QString& fontFile) {
    const QByteArray fontPath = QFile::encodeName(fontFile);
    const int height = o.font.cellHeight;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < screen.width(); ++c) {
            const Cell cell = screen.at(r, c);
            if (!drawnOver(cell, o.iceColors, o.font)) continue;
            const quint32 fg = CellForeground(cell), bg = CellBackground(cell, o.iceColors);
            const bool clearBg = o.transparent && bg == 0;
            const int x0 = c * spacing, y0 = r * height;
            if (glyphByte(cell, !fontPath.isEmpty(), o.font) >= 0) {
                for (int y = y0; y < y0 + height; ++y)
                    for (int x = x0; x < x0 + spacing; ++x) {
                        const bool ink = (gd.gdImageGetTrueColorPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
                        gd.gdImageSetPixel(image, x, y, ink ? gdColour(fg, false) : gdColour(bg, clearBg));
                    }
                continue;
            }
            gd.gdImageFilledRectangle(image, x0, y0, x0 + spacing - 1, y0 + height - 1, gdColour(bg, clearBg));
            gd.gdImageSetClip(image, x0, y0, x0 + spacing - 1, y0 + height - 1);
            QByteArray utf8 = QString::fromUcs4(&cell.ch, 1).toUtf8();
            int box[8];
            // The font's em is the cell's height (gd counts 96 pixels an inch); a negative
            // colour draws without smoothing, as the VGA glyphs are.
            gd.gdImageAlphaBlending(image, 1);
            gd.gdImageStringFT(image, box, -gdColour(fg, false), const_cast<char*>(fontPath.constData()),
                            height * 72.0 / 96.0, 0, x0, y0 + height * 14 / 16, utf8.data());
            gd.gdImageAlphaBlending(image, 0);
            gd.gdImageSetClip(image, 0, 0, gdImageSX(image) - 1, gdImageSY(image) - 1);
        }
    }
}

// The black background of the cells libansilove drew, left out. Its own transparent mode
// clears a palette slot that, in a scaled picture, can hold the text's ink instead of black.
void clearBackground(const GdLibrary& gd, gdImagePtr image, const TextScreen& screen, int rows,
                     const PictureOptions& o, int spacing) {
    const int height = o.font.cellHeight;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < screen.width(); ++c) {
            const Cell cell = screen.at(r, c);
            if (drawnOver(cell, o.iceColors, o.font) || CellBackground(cell, o.iceColors) != 0) continue;
            for (int y = r * height; y < (r + 1) * height; ++y)
                for (int x = c * spacing; x < (c + 1) * spacing; ++x)
                    if ((gd.gdImageGetTrueColorPixel(image, x, y) & 0xFFFFFF) == 0)
                        gd.gdImageSetPixel(image, x, y, gdColour(0, true));
        }
}

}  // namespace

QString FallbackFontFile() {
    for (const char* path : {"/usr/share/fonts/opentype/unifont/unifont.otf",
                             "/usr/share/fonts/truetype/unifont/unifont.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"})
        if (QFileInfo(QString::fromLatin1(path)).isFile()) return QString::fromLatin1(path);
    return {};
}

PictureFont PictureFontFor(const QString& sauceFontName) {
    const QString name = sauceFontName.simplified();
    PictureFont font;
    if (name.isEmpty()) return font;
    const auto named = [](int id, int height, const QString& drawn, const QString& note = {}) {
        PictureFont f;
        f.id = id;
        f.cellHeight = height;
        f.name = drawn;
        f.note = note;
        return f;
    };
    static const std::pair<const char*, int> amiga[] = {
        {"Amiga Topaz 1", ANSILOVE_FONT_TOPAZ500},     {"Amiga Topaz 1+", ANSILOVE_FONT_TOPAZ500_PLUS},
        {"Amiga Topaz 2", ANSILOVE_FONT_TOPAZ},        {"Amiga Topaz 2+", ANSILOVE_FONT_TOPAZ_PLUS},
        {"Amiga P0T-NOoDLE", ANSILOVE_FONT_POT_NOODLE}, {"Amiga MicroKnight", ANSILOVE_FONT_MICROKNIGHT},
        {"Amiga MicroKnight+", ANSILOVE_FONT_MICROKNIGHT_PLUS}, {"Amiga mOsOul", ANSILOVE_FONT_MOSOUL},
    };
    for (const auto& [known, id] : amiga)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) {
            PictureFont f = named(id, 16, QLatin1String(known));
            f.latin1 = true;
            return f;
        }

    static const QRegularExpression ibm(QStringLiteral("^IBM (VGA|VGA50|VGA25G|EGA|EGA43)(?: (\\d+))?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ibm.match(name);
    if (!m.hasMatch()) {
        font.note = QStringLiteral("The font \"%1\" is not known: drawn in IBM VGA (CP437).").arg(name);
        return font;
    }
    static const std::pair<int, int> pages[] = {
        {437, ANSILOVE_FONT_CP437}, {737, ANSILOVE_FONT_CP737}, {775, ANSILOVE_FONT_CP775},
        {850, ANSILOVE_FONT_CP850}, {852, ANSILOVE_FONT_CP852}, {855, ANSILOVE_FONT_CP855},
        {857, ANSILOVE_FONT_CP857}, {860, ANSILOVE_FONT_CP860}, {861, ANSILOVE_FONT_CP861},
        {862, ANSILOVE_FONT_CP862}, {863, ANSILOVE_FONT_CP863}, {865, ANSILOVE_FONT_CP865},
        {866, ANSILOVE_FONT_CP866}, {869, ANSILOVE_FONT_CP869},
    };
    const QString kind = m.captured(1).toUpper();
    int page = m.captured(2).isEmpty() ? 437 : m.captured(2).toInt();
    int id = -1;
    for (const auto& [number, pageFont] : pages)
        if (number == page) id = pageFont;
    QStringList notes;
    if (id < 0) {
        notes << QStringLiteral("Code page %1 is not known: drawn in CP437.").arg(page);
        page = 437;
        id = ANSILOVE_FONT_CP437;
    }
    const QString pageName = page == 437 ? QString() : QStringLiteral(" %1").arg(page);
    if (kind == QLatin1String("VGA50") || kind == QLatin1String("EGA43")) {
        // The 8-pixel-high font of 50 (VGA) and 43 (EGA) line modes is the same.
        if (page == 437) return named(ANSILOVE_FONT_CP437_80x50, 8, QStringLiteral("IBM VGA50"), notes.join(u' '));
        notes << QStringLiteral("There is no 8-pixel-high font for code page %1: drawn 16 high.").arg(page);
    } else if (kind == QLatin1String("EGA") || kind == QLatin1String("VGA25G")) {
        notes << QStringLiteral("IBM %1 is drawn in the 16-pixel-high IBM VGA font.").arg(m.captured(1));
    }
    PictureFont font16 = named(id, 16, QStringLiteral("IBM VGA") + pageName, notes.join(u' '));
    font16.codePage = page;
    return font16;
}

PictureOptions PictureOptionsFor(const ReleaseText& source, bool allowAspect) {
    PictureOptions options;
    if (!source.sauce) return options;
    const SauceRecord& sauce = *source.sauce;
    if (sauce.letterSpacing() == 9) options.letterSpacing = 9;
    options.iceColors = sauce.iceColors();
    options.dosAspect = allowAspect && sauce.dosAspect();
    options.font = PictureFontFor(sauce.fontName);
    return options;
}

namespace {

// Whether a cell of the rows shown is drawn over libansilove's picture.
bool anyDrawnOver(const TextScreen& screen, int rows, const PictureOptions& options) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < screen.width(); ++c)
            if (drawnOver(screen.at(r, c), options.iceColors, options.font)) return true;
    return false;
}

}  // namespace

QByteArray ScreenPicturePng(const TextScreen& screen, const PictureOptions& options,
                            QString* error) {
    const int spacing = options.letterSpacing == 9 ? 9 : 8;
    const int scale = qBound(1, options.scale, kMaxPictureScale);
    const int rows = shownRows(screen);
    const int cellHeight = options.font.cellHeight > 0 ? options.font.cellHeight : 16;
    const qint64 width = qint64(screen.width()) * spacing * scale;
    const qint64 plainHeight = qint64(rows) * cellHeight;
    const qint64 height = qint64(options.dosAspect ? plainHeight * kDosAspect : plainHeight) * scale;
    if (width * height > kMaxPixels) {
        setError(error, QStringLiteral("The picture would be %1 × %2 pixels, too large to draw.")
                            .arg(width)
                            .arg(height));
        return {};
    }
    const bool over = anyDrawnOver(screen, rows, options);
    const QString fontFile = over ? FallbackFontFile() : QString();

    // libansilove reads its input from a file it maps itself.
    QTemporaryFile cells;
    if (!cells.open() || cells.write(binaryCells(screen, rows, options.iceColors, !fontFile.isEmpty(), options.font)) < 0 || !cells.flush()) {
        setError(error, QStringLiteral("The picture could not be drawn: ") + cells.errorString());
        return {};
    }
    QString missing;
    const AnsiloveLibrary* lib = Ansilove(&missing);
    const GdLibrary* gdLib = over || options.transparent ? Gd(&missing) : nullptr;
    if (!lib || ((over || options.transparent) && !gdLib)) {
        setError(error, QStringLiteral("The picture could not be drawn: ") + missing);
        return {};
    }
    AnsiloveContext a(*lib);
    if (lib->init(&a.ctx, &a.options) != 0) {
        setError(error, QStringLiteral("The picture could not be drawn."));
        return {};
    }
    a.initialised = true;
    const QByteArray path = QFile::encodeName(cells.fileName());
    a.options.columns = qint16(screen.width());
    a.options.bits = quint8(spacing);
    a.options.icecolors = options.iceColors;
    a.options.font = quint8(options.font.id);
    // What is drawn over, and the background left out, is done before the aspect and the scale.
    const bool finished = over || options.transparent;
    a.options.mode = 0;
    a.options.dos = options.dosAspect && !finished;
    a.options.scale_factor = quint8(scale == 1 || finished ? 0 : scale);  // 0: no scaling; 1 is refused
    if (lib->loadfile(&a.ctx, path.constData()) != 0 || lib->binary(&a.ctx, &a.options) != 0 ||
        !a.ctx.png.buffer || a.ctx.png.length <= 0) {
        const char* why = lib->error(&a.ctx);
        setError(error, QStringLiteral("The picture could not be drawn") +
                            (why ? QStringLiteral(": ") + QString::fromLocal8Bit(why)
                                 : QStringLiteral(".")));
        return {};
    }
    if (!finished) return QByteArray(reinterpret_cast<const char*>(a.ctx.png.buffer), a.ctx.png.length);

    const GdLibrary& gd = *gdLib;
    GdImage drawn(gd, gd.gdImageCreateFromPngPtr(a.ctx.png.length, a.ctx.png.buffer));
    if (!drawn.image || !gd.gdImagePaletteToTrueColor(drawn.image)) {
        setError(error, QStringLiteral("The picture could not be drawn."));
        return {};
    }
    gd.gdImageAlphaBlending(drawn.image, 0);
    gd.gdImageSaveAlpha(drawn.image, 1);
    if (over) drawOver(gd, drawn.image, screen, rows, options, spacing, fontFile);
    if (options.transparent) clearBackground(gd, drawn.image, screen, rows, options, spacing);
    gdImagePtr result = drawn.image;
    GdImage sized(gd, nullptr);
    if (scale > 1 || options.dosAspect) {
        sized.image = gd.gdImageCreateTrueColor(int(width), int(height));
        if (!sized.image) {
            setError(error, QStringLiteral("The picture could not be drawn."));
            return {};
        }
        gd.gdImageAlphaBlending(sized.image, 0);
        gd.gdImageSaveAlpha(sized.image, 1);
        if (options.dosAspect)
            gd.gdImageCopyResampled(sized.image, drawn.image, 0, 0, 0, 0, int(width), int(height),
                                 gdImageSX(drawn.image), gdImageSY(drawn.image));
        else
            gd.gdImageCopyResized(sized.image, drawn.image, 0, 0, 0, 0, int(width), int(height),
                               gdImageSX(drawn.image), gdImageSY(drawn.image));
        result = sized.image;
    }
    int size = 0;
    void* png = gd.gdImagePngPtr(result, &size);
    if (!png || size <= 0) {
        setError(error, QStringLiteral("The picture could not be drawn."));
        return {};
    }
    QByteArray out(static_cast<const char*>(png), size);
    gd.gdFree(png);
    return out;
}

QByteArray ReleaseTextPicturePng(const ReleaseText& source, const PictureOptions& options,
                                 QString* error) {
    return ScreenPicturePng(ScreenOf(source), options, error);
}

QByteArray ReleaseTextPicturePng(const ReleaseText& source, int scale, QString* error) {
    PictureOptions options = PictureOptionsFor(source);
    options.scale = scale;
    return ReleaseTextPicturePng(source, options, error);
}

}  // namespace quarrow
