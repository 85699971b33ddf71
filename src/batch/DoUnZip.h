#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "batch/Session.h"

namespace quarrow {

// Extracts every archive of the batch into the directory chosen in the extract dialog.
void DoUnZip(Session& session);

// What "EXTRACT" does with the dialog's choice: the engine options FileSpec, KeepPaths,
// OverwriteMode and TargetDir (the rest as a new engine has them), and PickedDir with its
// separator. No choice (the dialog was cancelled or closed by its frame), an empty target, or
// a missing target the user does not want created give none: the extraction does not start.
std::optional<EngineOptions> ApplyExtractChoice(Session& session,
                                                const std::optional<ExtractChoice>& choice);

// The folder of the target that "each archive into its own folder" gives an archive: its file
// name without the extension ("x.zip", "x.tar.gz" and "x.tgz" into "x"); a name that is all
// extension keeps it.
QString ArchiveFolderName(const QString& archive);

// The plan of an extraction on several workers, made from the names each archive of the batch
// writes before any is extracted: for each archive the one before it in the chain of
// archives that meet (-1: none). Archives meet when they write a name another one of the
// batch writes (without case; folder entries do not count; with a folder for each archive,
// only archives given the same folder), and under "ask" also when they write a name that
// is already in the target. The chain runs in batch order, so the overwrite rule and the
// questions come as one worker gives them; the rest runs beside it. Empty: nothing meets;
// nullopt: the names could not be listed.
std::optional<std::vector<int>> PlanExtractChain(Session& session, const QStringList& batch,
                                                 const EngineOptions& options,
                                                 bool folderPerArchive);

// The "Files" text as a file spec: names and wildcards separated by blanks, commas or
// semicolons, a name with blanks in double quotes, each followed by CR. No name at all
// means every file ("*.*").
QString NamedFilesSpec(const QString& text);

// The "File Already Exists" prompt for copying the batch entry at index over targetPath:
// both files' paths, plain decimal sizes and dates. Stores the answer in ReplaceAnswer and
// returns it: 0 "NO" (also for the window frame), 1 "YES", 2 "YES to ALL".
qint16 AskReplace(Session& session, int index, const QString& targetPath);
// One side of that prompt: the path, the plain decimal size and the date of a file.
FileFacts FileFactsOf(const QString& path);

}  // namespace quarrow
