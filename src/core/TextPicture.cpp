#include "core/TextPicture.h"

#include <QTemporaryFile>
#include <memory>

#include "core/AnsiloveLibrary.h"
#include "core/Cp437.h"

namespace quarrow {

namespace {

// Above this the renderer's one byte a pixel would take hundreds of megabytes.
constexpr qint64 kMaxPixels = 128LL * 1024 * 1024;
constexpr int kCellHeight = 16;

// Rows up to the last one that shows anything: the line end after a text's last line opens
// a row that stays blank.
int shownRows(const TextScreen& screen) {
    for (int r = screen.height() - 1; r > 0; --r)
        for (int c = 0; c < screen.width(); ++c)
            if (screen.at(r, c) != Cell{}) return r + 1;
    return 1;
}

// The screen as libansilove's binary format: a character byte and an attribute byte
// (foreground in the low nibble, background in the high) a cell, row after row. Unlike an
// ANSI stream it gives every cell as it is: no byte is taken for a control.
QByteArray binaryCells(const TextScreen& screen) {
    QByteArray out;
    const int rows = shownRows(screen);
    out.reserve(qsizetype(rows) * screen.width() * 2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < screen.width(); ++c) {
            const Cell cell = screen.at(r, c);
            const QString ch = QString::fromUcs4(&cell.ch, 1);
            const QByteArray byte = unicodeToCp437(ch);
            out += byte.size() == 1 ? byte.at(0) : '?';
            out += char((cell.fg & 0x0F) | ((cell.bg & 0x0F) << 4));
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

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

QByteArray ScreenPicturePng(const TextScreen& screen, const PictureOptions& options,
                            QString* error) {
    const int spacing = options.letterSpacing == 9 ? 9 : 8;
    const int scale = qBound(1, options.scale, kMaxPictureScale);
    const qint64 width = qint64(screen.width()) * spacing * scale;
    const qint64 height = qint64(shownRows(screen)) * kCellHeight * scale;
    if (width * height > kMaxPixels) {
        setError(error, QStringLiteral("The picture would be %1 × %2 pixels, too large to draw.")
                            .arg(width)
                            .arg(height));
        return {};
    }
    // libansilove reads its input from a file it maps itself.
    QTemporaryFile cells;
    if (!cells.open() || cells.write(binaryCells(screen)) < 0 || !cells.flush()) {
        setError(error, QStringLiteral("The picture could not be drawn: ") + cells.errorString());
        return {};
    }
    QString missing;
    const AnsiloveLibrary* lib = Ansilove(&missing);
    if (!lib) {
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
    a.options.icecolors = true;
    a.options.font = ANSILOVE_FONT_CP437;
    a.options.scale_factor = quint8(scale == 1 ? 0 : scale);  // 0: no scaling; 1 is refused
    if (lib->loadfile(&a.ctx, path.constData()) != 0 || lib->binary(&a.ctx, &a.options) != 0 ||
        !a.ctx.png.buffer || a.ctx.png.length <= 0) {
        const char* why = lib->error(&a.ctx);
        setError(error, QStringLiteral("The picture could not be drawn") +
                            (why ? QStringLiteral(": ") + QString::fromLocal8Bit(why)
                                 : QStringLiteral(".")));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(a.ctx.png.buffer), a.ctx.png.length);
}

QByteArray ReleaseTextPicturePng(const ReleaseText& source, int scale, QString* error) {
    PictureOptions options;
    options.scale = scale;
    if (source.sauce && source.sauce->letterSpacing() == 9) options.letterSpacing = 9;
    return ScreenPicturePng(ScreenOf(source), options, error);
}

}  // namespace quarrow
