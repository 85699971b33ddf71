/*
 * Asks for files through the window's dialogs and loads the archive comment's text. The comment
 * path is kept in the settings, so PickCommentFile reuses an earlier answer while that file can
 * still be found. Its empty result has several causes; CommentFileMeantEmpty, given the same path
 * afterwards, tells a truly empty file from the rest.
 */
#include "batch/FileDialogs.h"

#include <QFile>
#include <QFileInfo>

#include "batch/TextLines.h"
#include "core/ByteText.h"
#include "core/DialogResult.h"
#include "core/FileHelpers.h"

namespace quarrow {

QString PickAddFiles(Ui& ui, const QString& title) {
    const QStringList paths = ui.chooseOpenFiles(title, QString(), true);
    if (paths.isEmpty()) return {};
    return MakeDialogResult(paths);
}

QString PickNewArchive(Ui& ui) {
    return ui.chooseSaveFile(QStringLiteral("New Archive"), QString());
}

QString PickFile(Ui& ui, const QString& title) {
    const QStringList paths = ui.chooseOpenFiles(title, QString(), false);
    return paths.isEmpty() ? QString() : paths.first();
}

QByteArray PickCommentFile(AppState& state, Ui& ui) {
    QString& commentFile = state.settings.CommentFile;
    // A path that is not UTF-8 (a Latin-1 name kept as its bytes) is found by its bytes.
    const bool byBytes = HoldsRawBytes(commentFile) && IsFileByBytes(commentFile);
    if (!byBytes && (commentFile.isEmpty() || !FileExists(commentFile, &ui))) {
        // commentFile refers to the setting itself: a pick is remembered, and a cancel leaves it
        // empty, so the next call asks again.
        commentFile = PickFile(ui, QStringLiteral("Select Zip-Comment File"));
        if (commentFile.isEmpty()) return {};
    }
    QFile file;
    bool opened = false;
    if (byBytes) {
        opened = OpenByBytes(file, commentFile);
    } else {
        // The existence test matches names without regard to case; read the file it found.
        QString found = FindExisting(commentFile);
        if (found.isEmpty()) found = commentFile;
        file.setFileName(found);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        ui.SetStatus(QStringLiteral("Cannot read the comment file ") + commentFile);
        return {};
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got before a failure; without this test a comment cut short would
    // pass for the whole.
    if (file.error() != QFileDevice::NoError) {
        ui.SetStatus(QStringLiteral("Cannot read the comment file ") + commentFile);
        return {};
    }
    return CrLfLines(bytes);
}

bool CommentFileMeantEmpty(const QString& commentFile) {
    if (commentFile.isEmpty()) return false;
    QString found = FindExisting(commentFile);
    // A path that matches nothing is kept as it is and then fails isFile() below.
    if (found.isEmpty()) found = commentFile;
    const QFileInfo info(found);
    return info.isFile() && info.isReadable() && info.size() == 0;
}

}  // namespace quarrow
