/*
 * Fallbacks composed of the engine's other virtual methods, steered through the properties those
 * methods read.
 */
#include "archive/ZipEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quarrow {

ChangeCodes ZipEngine::ApplyChanges(const ArchiveChanges& changes) {
    ChangeCodes codes;
    // Each step runs whatever code the one before it gave, so a failed removal does not stop the
    // adding.
    if (!changes.remove.isEmpty()) {
        FileSpec = changes.remove;
        codes.remove = RemoveFiles();
    }
    if (changes.comment) codes.comment = setCommentText(*changes.comment);
    if (!changes.add.isEmpty()) {
        FileSpec = changes.add;
        codes.add = AddFiles(0);
    }
    return codes;
}

qint16 ZipEngine::ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes) {
    bytes.clear();
    QTemporaryDir scratch;
    if (!scratch.isValid()) return ZipResult::TempFile;
    // Its destructor puts the properties back on every return below; CutFiles is saved apart
    // because EngineOptions does not hold it.
    struct Kept {
        ZipEngine& e;
        EngineOptions options = e.options();
        QStringList cutFiles = e.CutFiles;
        ~Kept() {
            e.options() = options;
            e.CutFiles = cutFiles;
        }
    } kept{*this};
    // Anchored, so that a same-named file in another folder is not taken instead.
    FileSpec = (entryName.startsWith(QLatin1Char('/')) ? entryName : QLatin1Char('/') + entryName) +
               QLatin1Char('\r');
    TargetDir = scratch.path();
    KeepPaths = false;
    IncludeFolders = false;
    OverwriteMode = Overwrite::Always;
    ExtractLimit = limit;
    const qint16 code = Extract(0);
    // The file is looked for under the last part of its name, docs/a.txt as a.txt; without a slash
    // lastIndexOf gives -1, so mid(0) keeps the whole name.
    QFile file(QDir(scratch.path()).filePath(entryName.mid(entryName.lastIndexOf(QLatin1Char('/')) + 1)));
    if (file.open(QIODevice::ReadOnly)) bytes = limit > 0 ? file.read(limit) : file.readAll();
    return code;
}

}  // namespace quarrow
