#pragma once

#include <ansilove.h>

#include <QString>

namespace quarrow {

// libansilove's functions, from the library opened the first time a picture is drawn
// (linked in, it and the image libraries it stands on were loaded by every start of both
// programs, most of the console's start-up). Call them through this table, never by their
// own names: those are not linked.
struct AnsiloveLibrary {
    decltype(&::ansilove_init) init = nullptr;
    decltype(&::ansilove_error) error = nullptr;
    decltype(&::ansilove_loadfile) loadfile = nullptr;
    decltype(&::ansilove_savefile) savefile = nullptr;
    decltype(&::ansilove_clean) clean = nullptr;
    decltype(&::ansilove_ansi) ansi = nullptr;
    decltype(&::ansilove_artworx) artworx = nullptr;
    decltype(&::ansilove_binary) binary = nullptr;
    decltype(&::ansilove_icedraw) icedraw = nullptr;
    decltype(&::ansilove_pcboard) pcboard = nullptr;
    decltype(&::ansilove_tundra) tundra = nullptr;
    decltype(&::ansilove_xbin) xbin = nullptr;
};

// The library, opened once for the whole program (thread-safe); null when it cannot be
// opened, and then why says what is missing.
const AnsiloveLibrary* Ansilove(QString* why = nullptr);

}  // namespace quarrow
