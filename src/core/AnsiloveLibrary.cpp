/*
 * Loads libansilove at run time and hands out a table of its functions. The first call of
 * Ansilove() runs Open(), and the outcome is kept for the whole process, so a failed load is not
 * tried again and later calls report the same reason.
 */
#include "core/AnsiloveLibrary.h"

#include <dlfcn.h>

namespace quarrow {

namespace {

struct Opened {
    AnsiloveLibrary lib;
    bool ok = false;
    QString why;
};

// F is deduced from the table's field, so the untyped address is cast to exactly that function's
// type.
template <typename F>
bool Resolve(void* handle, const char* name, F& into) {
    into = reinterpret_cast<F>(::dlsym(handle, name));
    return into != nullptr;
}

Opened Open() {
    Opened o;
    // RTLD_NOW makes unresolved functions fail here, where it can be reported, and not in the
    // middle of drawing.
    void* handle = ::dlopen(QUARROW_ANSILOVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        o.why = QStringLiteral("libansilove cannot be opened: ") +
                QString::fromLocal8Bit(e ? e : QUARROW_ANSILOVE_SONAME);
        return o;
    }
    AnsiloveLibrary& l = o.lib;
    // The chain stops at the first missing name and leaves later pointers null, so the table is
    // usable only when ok is true.
    o.ok = Resolve(handle, "ansilove_init", l.init) && Resolve(handle, "ansilove_error", l.error) &&
           Resolve(handle, "ansilove_loadfile", l.loadfile) &&
           Resolve(handle, "ansilove_savefile", l.savefile) &&
           Resolve(handle, "ansilove_clean", l.clean) && Resolve(handle, "ansilove_ansi", l.ansi) &&
           Resolve(handle, "ansilove_artworx", l.artworx) &&
           Resolve(handle, "ansilove_binary", l.binary) &&
           Resolve(handle, "ansilove_icedraw", l.icedraw) &&
           Resolve(handle, "ansilove_pcboard", l.pcboard) &&
           Resolve(handle, "ansilove_tundra", l.tundra) && Resolve(handle, "ansilove_xbin", l.xbin);
    // Kept open for the program's life: the pictures it draws are used long after.
    if (!o.ok) o.why = QStringLiteral("libansilove lacks a function this program draws with.");
    return o;
}

}  // namespace

const AnsiloveLibrary* Ansilove(QString* why) {
    static const Opened opened = Open();
    if (!opened.ok) {
        if (why) *why = opened.why;
        return nullptr;
    }
    return &opened.lib;
}

}  // namespace quarrow
