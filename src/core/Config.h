#pragma once

#include <QString>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow {

// The four configuration files in state.ConfigDir. Writers write a temporary file beside
// the target and rename it, so a failed write never leaves a truncated file; failures are
// reported through ui.SetStatus (naming the file) and a line in the status of files, the
// file is named in state.UnsavedConfigFiles until written, and the writers return false. The
// files are read and written as bytes (DecodeBytes); a line over 64 KiB is refused with a
// status text and left out. Each
// operation sets state.WorkFile to the file it handles. LoadConfig ends with
// ui.configChanged(); the single readers leave that to their caller.
void LoadConfig(AppState& state, StatusUi& ui);
// False when any of the four files could not be written.
bool SaveConfig(AppState& state, StatusUi& ui);

void ReadMainConfig(AppState& state, StatusUi& ui);
void ReadNfoList(AppState& state, StatusUi& ui);
void ReadShitlist(AppState& state, StatusUi& ui);
void ReadPaths(AppState& state, StatusUi& ui);
bool WriteMainConfig(AppState& state, StatusUi& ui);
bool WriteNfoList(AppState& state, StatusUi& ui);
bool WriteShitlist(AppState& state, StatusUi& ui);
bool WritePaths(AppState& state, StatusUi& ui);

// The junk list and the keep list ("junklist.cfg", "keeplist.cfg") beside the four files, in
// their format (see core/CleanupRules.h for the entries). After a LoadConfig that made
// "shitlist.cfg" (a first start) a missing junk list is written with DefaultJunkList() and
// held at once, and an empty keep list is written; otherwise a missing file gives an empty
// list and is written by the next save. Failures are told as the four files' are.
void LoadCleanupLists(AppState& state, StatusUi& ui);
bool SaveCleanupLists(AppState& state, StatusUi& ui);

// Empty while every configuration file was written at its last write; else a note naming
// the ones that were not, for the end of a status text that would otherwise hide it.
QString UnsavedConfigNote(const AppState& state);

// Where the configuration files live: programDir when it is the program's own directory and
// writable, else the per-user configuration directory (~/.config/quarrow), created when
// missing. An installed program's directory is not its own: a directory named bin without
// readme.txt whose ../share/doc/quarrow holds it (the layout the install step makes); a build
// tree and a portable copy keep readme.txt beside the program.
QString ResolveConfigDir(const QString& programDir);

}  // namespace quarrow
