#pragma once

// The status-of-files model's rows, its saved log, and the second opinion of Info-ZIP's
// tester on the archives it lists.

#include <QString>
#include <QStringList>

#include "core/StatusOfFiles.h"
#include "core/Ui.h"

namespace quarrow {

// What the date column shows for an archive that no longer exists.
inline const QString kVanishedDate = QStringLiteral("(file not found)");

// Sets the window's caption and appends a row for the archive: its bare name, its size with
// thousands separators (empty for 0), its short modification date and the status text. An
// archive that vanished gets an empty size and kVanishedDate.
void AddBadZipRow(StatusOfFiles& status, const QString& statusText, const QString& archivePath,
                  const QString& caption);

// The window's caption, its rows (tab separated, under a header line) and its message lines
// as CR LF text at path, replacing what was there only when the whole file is written.
// False with a reason in *error when it cannot be written.
bool SaveStatusLog(const StatusOfFiles& status, const QString& path, QString* error = nullptr);

// The full paths of the archives of the bad-archive table, in table order.
QStringList BadZipPaths(const StatusOfFiles& status);

struct InfoZipTestResult {
    bool installed = false;
    QString output;  // what unzip printed for each archive, or why it could not run
};

inline const QString kInfoZipMissing =
    QStringLiteral("Info-ZIP unzip is not installed, so the archives cannot be tested with it.");

// Runs "unzip -t" on each archive in turn, the path passed as one argument (never through a
// shell, and never read as a wildcard), with no terminal to ask for passwords. Pending window
// events run while it waits when ui is given. program names the tester to run.
InfoZipTestResult RunInfoZipTest(const QStringList& paths, StatusUi* ui = nullptr,
                                 const QString& program = QStringLiteral("unzip"));

}  // namespace quarrow
