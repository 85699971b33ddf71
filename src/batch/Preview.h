#pragma once

// The archive preview: the viewed archive's description and release NFO extracted into the
// work directory and shown on their tab pages, its entries listed in the contents table.

#include <QString>

#include "batch/Session.h"

namespace quarrow {

// The file table's click: previews the current row's archive of the current directory.
// A click that arrives while a preview runs (pending events are let through) is ignored.
void ClickPreview(Session& session);
// The start-up preview of the archive named by the first command-line argument. False when
// the archive is damaged (the status says so).
bool OpenArchiveView(Session& session);

// Empties the preview: no archive is viewed, the tabs show nothing and carry their own
// captions again, the work files are gone. For an archive that went away and for a move to
// another directory, so that nothing shown describes an archive the user cannot see.
void ClearPreview(Session& session);
// Removes the work directory's *.nfo files and its file_id.diz (names compared without
// regard to case; a symbolic link is removed as a link, its target is left alone; a file
// that cannot be removed is skipped). False when WorkPath is empty or names no existing
// directory: then nothing is removed and the status bar says so.
bool ClearWorkFiles(Session& session);
// Every name of the NFO list, each followed by CR; empty names name no file and are left
// out.
QString NfoListText(const Session& session);
// The text of the first NFO of the list found in the work directory (read as a release
// text: its character set, SAUCE left out, ANSI played out), lines joined by CR LF; sets the
// "Nfo" page's caption and NfoSource. Only the first kPreviewLimit bytes are read. When the
// archive holds several possible NFOs (or none of the list's names), the best ranked one
// (NfoEntries), or the one the user chose, is read from the archive instead.
QString ShowNfoText(Session& session);
// Whether the NFO page shows the best of the archive's possible NFOs (or the one the user
// chose); true when it has none.
bool ShowsBestNfo(const AppState& state);
// The NFO list's way of finding the NFO alone (ShowNfoText without the ranking).
QString showListedNfo(Session& session);
// The NFO page shows another of the viewed archive's possible NFOs (one of NfoEntries), read
// from the archive, and keeps to it for the archive's texts read again.
void ShowOtherNfo(Session& session, const QString& entry);
// "release.nfo (CP437)": the NFO shown and the character set it was read in; the page's
// caption when there is none.
QString NfoHeading(const AppState& state, const QString& caption);
// "== Other NFOs: docs/x.nfo, readme.txt" when the archive holds more than the one shown,
// else empty.
QString OtherNfosLine(const AppState& state);
// Appends the work directory's file_id.diz (read as a release text, lines joined by CR LF)
// to DizText and keeps it as read in DizSource, or sets DizText to "No File Iddiz"; returns
// DizText.
QString ReadDizText(Session& session);

// The character set chosen for the viewed archive's texts (Auto unless the user chose one).
EncodingChoice TextEncodingFor(const AppState& state);
// The preview's encoding menu: the viewed archive's texts are read again from the work
// directory in that character set (Auto: by the detection rule), for the rest of the run.
void SetTextEncoding(Session& session, EncodingChoice choice);

// The work directory when WorkPath names an existing directory, else empty.
QString WorkDirectory(const AppState& state);
// The status text for a WorkPath that names no existing directory.
QString MissingWorkDirText(const AppState& state);
// The regular file of dir named name, the exact name first, then without regard to letter
// case (* and ? as wildcards); empty when there is none.
QString FindFileInDir(const QString& dir, const QString& name);

// The most of a description or NFO that a preview unpacks and shows; a longer one ends with
// a line saying the rest was cut. The text listing reads no more either.
constexpr qint64 kPreviewLimit = 1024 * 1024;

inline const QString kViewZipCaption = QStringLiteral("View Zip");
inline const QString kNfoCaption = QStringLiteral("Nfo");
inline const QString kNoNfoCaption = QStringLiteral("NO NFO File!");
inline const QString kNoDizText = QStringLiteral("No File Iddiz");
inline const QString kReadyText = QStringLiteral("Ready...");
// The status of a previewed archive that could not be read whole, before the engine's reason.
inline const QString kDamagedArchiveText = QStringLiteral("This archive is damaged: ");

}  // namespace quarrow
