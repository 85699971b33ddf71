#pragma once

// "Add Current Diz to Archives": the description box's text written back to the work
// directory's file_id.diz and added to every archive of the batch.

#include <QByteArray>
#include <QString>

#include "batch/Session.h"

namespace quarrow {

// The work directory's file_id.diz, or empty when no work directory is set.
QString DescriptionFilePath(const Settings& settings);
// The description file's bytes for the box's text: every line break as CR LF, trailing CR
// and LF removed, one CR LF added, the characters in code page 437 (the bytes the preview
// read come back unchanged). *lossless tells whether every character had a CP437 byte.
QByteArray DescriptionFileBytes(const QString& text, bool* lossless = nullptr);

// The question an empty File_id.diz page asks before it is added (No is the default): an
// emptied preview would otherwise wipe every description of the batch.
QString EmptyDescriptionQuestion(int archives);

// A batch step's add of the description file at path to its archive, as a file of its own
// at the archive's top; a failure is a message line and a failed step.
void AddDescriptionFile(StepContext& ctx, const QString& path);

// Keeps the batch, so the same description can go to the same archives again.
void DoDizs(Session& session);

}  // namespace quarrow
