#pragma once

// "Import Descriptions": the descriptions a FILES.BBS or DESCRIPT.ION holds, offered one at a
// time to the archives of a directory that have no file_id.diz of their own, and added as
// their file_id.diz where the user says Yes.

#include <QString>
#include <optional>

#include "batch/Session.h"
#include "core/FileLists.h"

namespace quarrow {

// What a list offers the archives of dir: each archive of dir that the list names (names
// compared without regard to case), in the list's order, with the list's description less
// its placeholders; archives whose description was nothing but placeholders are left out.
struct ImportOffer {
    QString archive;
    QVector<QByteArray> lines;
};
QVector<ImportOffer> ImportOffers(const QVector<ListedFile>& listed, const QString& dir);

// The file_id.diz written for lines: CR LF after each.
QByteArray ImportedDescriptionBytes(const QVector<QByteArray>& lines);

// Reads listPath in layout (detected from the file when not given) and runs the batch over
// the archives of dir it offers a description to: an archive that has a file_id.diz (in any
// folder, any letter case) is left alone; for the others the description is shown and added
// on Yes, or on every one after Yes to All; No passes the archive over and Cancel ends the
// batch there. Never changes an archive but by adding its file_id.diz.
void ImportDescriptions(Session& session, const QString& listPath, const QString& dir,
                        std::optional<ListLayout> layout = std::nullopt);

// The window's command: the list chosen in an open dialog whose file types are "told from the
// list" and each layout, imported into the current directory.
void ImportDescriptionsCommand(Session& session);

}  // namespace quarrow
