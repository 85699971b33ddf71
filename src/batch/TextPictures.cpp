/*
 * Turns the previewed archive's description and NFO into PNG files. PictureSource decides which
 * text is drawn, PictureOptionsOf combines its hints with the user's settings, and
 * WriteTextPicture renders and writes one file. PagePictures only plans sources and paths, which
 * lets a caller check for existing files before anything is written. SaveTextPicture drives these
 * from the dialog: choice, settings, questions about replacing, then the writing.
 */
#include "batch/TextPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "batch/Preview.h"
#include "core/TextPicture.h"
#include "core/TextSettings.h"

namespace quarrow {

ReleaseText PictureSource(const Session& session, TextKind kind) {
    const AppState& state = session.state;
    if (kind == TextKind::Nfo) return state.NfoSource;
    const QString text = session.ui.descriptionText();
    // Text that still equals what was read returns the original source, without a trip through
    // encoding.
    if (!state.DizSource.isNull() && text == state.DizSource.text) return state.DizSource;
    // A blank box means no picture, even if the archive has a description. The placeholder text
    // counts as nothing only when no description was read; otherwise it is taken as the user's
    // text.
    if (text.trimmed().isEmpty() || (state.DizSource.isNull() && text == kNoDizText)) return {};
    // Edited text is turned into the bytes it would be stored as and read back, so the picture
    // shows the stored form and not the box's.
    return ReadReleaseText(WriteBackBytes(state.DizSource, text), TextKind::Description);
}

// The aspect setting goes in with the source because it is weighed against the text's own hints;
// background and scale are plain overrides afterwards.
PictureOptions PictureOptionsOf(const AppState& state, const ReleaseText& source) {
    const TextSettings settings = LoadTextSettings(state);
    PictureOptions options = PictureOptionsFor(source, settings.dosAspect);
    options.transparent = settings.transparent;
    options.scale = settings.scale;
    return options;
}

// Leaves the user's text settings out: everything but the scale comes from the text itself.
QString WriteTextPicture(const ReleaseText& source, const QString& path, int scale) {
    PictureOptions options = PictureOptionsFor(source);
    options.scale = scale;
    return WriteTextPicture(source, path, options);
}

QString WriteTextPicture(const ReleaseText& source, const QString& path, const PictureOptions& options) {
    QString error;
    const QByteArray png = ReleaseTextPicturePng(source, options, &error);
    // An empty result is the sign that rendering failed; the target has not been touched yet.
    if (png.isEmpty()) return error;
    QSaveFile file(path);
    // A short write counts as a failure too, and without commit a file already at path stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return QStringLiteral("Writing the picture ") + path + QStringLiteral(" failed: ") +
               file.errorString();
    return {};
}

// The archive argument only supplies the name; the texts come from the session's preview, so it
// should be the previewed archive. "demo.v1.zip" into "out" gives "out/demo.v1.png" for the
// description and "out/demo.v1.nfo.png" for the NFO, or "out/demo.v1.png" for an NFO alone.
QVector<PagePicture> PagePictures(const Session& session, const QString& archive, const QString& dir) {
    const QString base = dir + QLatin1Char('/') + QFileInfo(archive).completeBaseName();
    const ReleaseText diz = PictureSource(session, TextKind::Description);
    const ReleaseText nfo = PictureSource(session, TextKind::Nfo);
    QVector<PagePicture> pictures;
    if (!diz.isNull()) pictures.append({diz, base + QStringLiteral(".png")});
    if (!nfo.isNull())
        pictures.append({nfo, base + (diz.isNull() ? QStringLiteral(".png") : QStringLiteral(".nfo.png"))});
    return pictures;
}

namespace {

// Anything but a clear Yes keeps the existing file.
bool replaceAnswered(Ui& ui, const QString& path) {
    return ui.messageBox({QStringLiteral("The file ") + path +
                              QStringLiteral(" already exists. Do you want to replace it?"),
                          QString(), MsgButtons::YesNo, MsgIcon::Question, MsgAnswer::No}) ==
           MsgAnswer::Yes;
}

// Where the dialog starts: beside the archive, named as the console's --png-dir names it.
QString suggestedPath(const Session& session, TextKind kind) {
    const QString archive = session.state.ZipName;
    if (archive.isEmpty()) return {};
    // The window's current folder goes first; the archive's own folder is used when there is none.
    QString dir = session.ui.currentDir();
    if (dir.isEmpty()) dir = QFileInfo(archive).absolutePath() + QLatin1Char('/');
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const bool both = !session.state.DizSource.isNull() && !session.state.NfoSource.isNull();
    return dir + QFileInfo(archive).completeBaseName() +
           (kind == TextKind::Nfo && both ? QStringLiteral(".nfo.png") : QStringLiteral(".png"));
}

}  // namespace

void SaveTextPicture(Session& session, TextKind kind) {
    Ui& ui = session.ui;
    AppState& state = session.state;
    const bool nfo = kind == TextKind::Nfo;
    const ReleaseText source = PictureSource(session, kind);
    if (source.isNull()) {
        ui.messageBox({nfo ? QStringLiteral("There is no NFO to save as a picture.")
                           : QStringLiteral("There is no description to save as a picture."),
                       QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        return;
    }
    const TextSettings settings = LoadTextSettings(state);
    PictureChoice start;
    start.path = suggestedPath(session, kind);
    start.scale = settings.scale;
    start.transparent = settings.transparent;
    // Looks for the other text, because writing every page into a folder makes sense only with
    // two.
    const bool bothTexts = !PictureSource(session, nfo ? TextKind::Description : TextKind::Nfo).isNull();
    const std::optional<PictureChoice> choice = ui.choosePicture(start, bothTexts);
    if (!choice || choice->path.isEmpty()) return;
    // Keeps the scale in range whatever the dialog returns: 0 becomes 1.
    const int scale = qBound(1, choice->scale, kMaxPictureScale);
    // Settings are stored before any picture is written, so the choice is kept even if writing
    // fails or a replacement is declined.
    if (scale != settings.scale || choice->transparent != settings.transparent) {
        TextSettings changed = settings;
        changed.scale = scale;
        changed.transparent = choice->transparent;
        SaveTextSettings(state, changed);
    }

    QVector<PagePicture> pictures;
    // With everyPage the chosen path is a folder, made if missing; otherwise it is the file
    // itself.
    if (choice->everyPage && bothTexts) {
        if (!QDir().mkpath(choice->path)) {
            ui.messageBox({QStringLiteral("The folder ") + choice->path + QStringLiteral(" cannot be made."),
                           QString(), MsgButtons::Ok, MsgIcon::Critical, MsgAnswer::Ok});
            return;
        }
        // The folder's dialog asked about no file in it.
        for (const PagePicture& picture : PagePictures(session, state.ZipName, choice->path))
            if (!QFileInfo::exists(picture.path) || replaceAnswered(ui, picture.path)) pictures.append(picture);
    } else {
        QString path = choice->path;
        if (QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".png");
            // The dialog asked about the name without the suffix, not about this file.
            if (QFileInfo::exists(path) && !replaceAnswered(ui, path)) return;
        }
        pictures.append({source, path});
    }

    QStringList saved;
    for (const PagePicture& picture : pictures) {
        // Options are built anew for each picture since the hints differ between texts. The
        // dialog's scale and background then go on top, so both pictures get the same ones.
        PictureOptions options = PictureOptionsOf(state, picture.source);
        options.scale = scale;
        options.transparent = choice->transparent;
        const QString error = WriteTextPicture(picture.source, picture.path, options);
        if (!error.isEmpty()) {
            ui.messageBox({error, QString(), MsgButtons::Ok, MsgIcon::Critical, MsgAnswer::Ok});
            // One failed picture does not hold back the next.
            continue;
        }
        saved << picture.path;
    }
    // With nothing saved the status line keeps its text; failures were already told one by one.
    if (saved.size() == 1) ui.SetStatus(QStringLiteral("Saved the picture ") + saved.first());
    else if (saved.size() > 1) ui.SetStatus(QStringLiteral("Saved the pictures ") + saved.join(QStringLiteral(", ")));
}

}  // namespace quarrow
