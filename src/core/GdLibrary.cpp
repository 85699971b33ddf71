/*
 * Loads libgd at run time and fills a table with its functions. The first call of Gd does the
 * work, and its outcome stays in one static, so later calls neither open the library again nor
 * retry after a failure. Callers receive the table only when every function in it was found.
 */
#include "core/GdLibrary.h"

#include <dlfcn.h>

namespace quarrow {

namespace {

struct Opened {
    GdLibrary lib;
    bool ok = false;
    QString why;
};

template <typename F>
bool resolve(void* handle, const char* name, F& into) {
    into = reinterpret_cast<F>(::dlsym(handle, name));
    return into != nullptr;
}

Opened open() {
    Opened o;
    void* handle = ::dlopen(QUARROW_GD_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        o.why = QStringLiteral("libgd cannot be opened: ") + QString::fromLocal8Bit(e ? e : QUARROW_GD_SONAME);
        return o;
    }
    GdLibrary& l = o.lib;
// One name serves both as the symbol to look up and as the member to fill. The chain of && stops
// at the first missing function, leaving the later members null.
#define QUARROW_GD(name) resolve(handle, #name, l.name)
    o.ok = QUARROW_GD(gdImageCreateFromPngPtr) && QUARROW_GD(gdImageCreateTrueColor) &&
           QUARROW_GD(gdImagePaletteToTrueColor) && QUARROW_GD(gdImageDestroy) &&
           QUARROW_GD(gdImageAlphaBlending) && QUARROW_GD(gdImageSaveAlpha) &&
           QUARROW_GD(gdImageGetTrueColorPixel) && QUARROW_GD(gdImageSetPixel) &&
           QUARROW_GD(gdImageFilledRectangle) && QUARROW_GD(gdImageSetClip) &&
           QUARROW_GD(gdImageStringFT) && QUARROW_GD(gdImageCopyResampled) &&
           QUARROW_GD(gdImageCopyResized) && QUARROW_GD(gdImagePngPtr) && QUARROW_GD(gdFree);
#undef QUARROW_GD
    // Kept open for the program's life, as libansilove is.
    if (!o.ok) o.why = QStringLiteral("libgd lacks a function this program draws with.");
    return o;
}

}  // namespace

const GdLibrary* Gd(QString* why) {
    static const Opened opened = open();
    if (!opened.ok) {
        if (why) *why = opened.why;
        return nullptr;
    }
    return &opened.lib;
}

}  // namespace quarrow
