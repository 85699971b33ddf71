#pragma once

// Engine results turned into lines of the status-of-files message list, and the add
// options taken from the settings.

#include <QString>
#include <functional>

#include "core/AppState.h"
#include "core/Ui.h"
#include "archive/ZipEngine.h"

namespace quarrow {

// The code's message, and for "Could not access ..." the system's reason after it when the
// engine was given one.
QString ResultLineText(const ZipEngine& engine, int code, const QString& word);

// Appends ZipName + "  " + the code's message to the message list, when the code has one.
// word names the operation inside the message ("testing", "adding").
void ReportZipResult(AppState& state, const ZipEngine& engine, int code, const QString& word);
// The step after every AddFiles: a failure becomes a message line; a success on an engine
// that must close the archive before testing gets the notice box.
void ReportAddResult(AppState& state, Ui& ui, const ZipEngine& engine, int code);
// The same for a worker of a batch, which hands the notice on instead of showing it.
void ReportAddResult(AppState& state, const std::function<void(const MessageBox&)>& notice,
                     const ZipEngine& engine, int code);
// SafeMode, IncludeFolders, KeepPaths and Recurse from the settings, in that order, and the
// compression level (9, 2, 1 or 0; any other value counts as normal, 2).
void SetZipOptions(const AppState& state, ZipEngine& engine);

}  // namespace quarrow
