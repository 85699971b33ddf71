#pragma once

// "Draft Description": a file_id.diz proposed from the NFO of an archive that has none.

#include <QString>

#include "batch/Session.h"
#include "core/DraftDescription.h"

namespace quarrow {

// The archive's name and its place in a set: other files of its directory named like it but
// for a zero-padded volume number ("tool01.zip" .. "tool15.zip").
DraftFacts DraftFactsOf(const QString& archivePath);

// The draft for an archive read on its own (the console): its best-ranked NFO read from it.
// Empty with *error set when the archive cannot be listed, already holds a file_id.diz, or
// has no NFO.
QString DraftDizOfArchive(Session& session, const QString& archivePath, QString* error);

// The window's command: the viewed archive's NFO drafted into the description page, for the
// user to edit before ADD DIZ; a message says why when there is no NFO or the archive has a
// description of its own.
void DraftDescriptionInPreview(Session& session);

}  // namespace quarrow
