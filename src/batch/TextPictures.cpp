#include "batch/TextPictures.h"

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
    if (!state.DizSource.isNull() && text == state.DizSource.text) return state.DizSource;
    if (text.trimmed().isEmpty() || (state.DizSource.isNull() && text == kNoDizText)) return {};
    return ReadReleaseText(WriteBackBytes(state.DizSource, text), TextKind::Description);
}

PictureOptions PictureOptionsOf(const AppState& state, const ReleaseText& source) {
    const TextSettings settings = LoadTextSettings(state);
    PictureOptions options = PictureOptionsFor(source, settings.dosAspect);
    options.transparent = settings.transparent;
    options.scale = settings.scale;
    return options;
}

QString WriteTextPicture(const ReleaseText& source, const QString& path, int scale) {
    PictureOptions options = PictureOptionsFor(source);
    options.scale = scale;
    return WriteTextPicture(source, path, options);
}

QString WriteTextPicture(const ReleaseText& source, const QString& path, const PictureOptions& options) {
    QString error;
    const QByteArray png = ReleaseTextPicturePng(source, options, &error);
    if (png.isEmpty()) return error;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return QStringLiteral("Writing the picture ") + path + QStringLiteral(" failed: ") +
               file.errorString();
    return {};
}

void SaveTextPicture(Session& session, TextKind kind) {
    Ui& ui = session.ui;
    const bool nfo = kind == TextKind::Nfo;
    const ReleaseText source = PictureSource(session, kind);
    if (source.isNull()) {
        ui.messageBox({nfo ? QStringLiteral("There is no NFO to save as a picture.")
                           : QStringLiteral("There is no description to save as a picture."),
                       QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        return;
    }
    QString path = ui.chooseSaveFile(QStringLiteral("Save as PNG"),
                                     QStringLiteral("PNG pictures (*.png)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".png");
        // The dialog asked about the name without the suffix, not about this file.
        if (QFileInfo::exists(path) &&
            ui.messageBox({QStringLiteral("The file ") + path +
                               QStringLiteral(" already exists. Do you want to replace it?"),
                           QString(), MsgButtons::YesNo, MsgIcon::Question, MsgAnswer::No}) !=
                MsgAnswer::Yes)
            return;
    }
    const QString error = WriteTextPicture(source, path, PictureOptionsOf(session.state, source));
    if (!error.isEmpty()) {
        ui.messageBox({error, QString(), MsgButtons::Ok, MsgIcon::Critical, MsgAnswer::Ok});
        return;
    }
    ui.SetStatus(QStringLiteral("Saved the picture ") + path);
}

}  // namespace quarrow
