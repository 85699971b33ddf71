#pragma once

#include <gd.h>

#include <QString>

namespace quarrow {

// The functions of libgd the pictures draw with, from the library opened the first time a
// picture needs them (libansilove stands on it, and like libansilove it is not linked: see
// AnsiloveLibrary.h). Call them through this table, never by their own names.
struct GdLibrary {
    decltype(&::gdImageCreateFromPngPtr) gdImageCreateFromPngPtr = nullptr;
    decltype(&::gdImageCreateTrueColor) gdImageCreateTrueColor = nullptr;
    decltype(&::gdImagePaletteToTrueColor) gdImagePaletteToTrueColor = nullptr;
    decltype(&::gdImageDestroy) gdImageDestroy = nullptr;
    decltype(&::gdImageAlphaBlending) gdImageAlphaBlending = nullptr;
    decltype(&::gdImageSaveAlpha) gdImageSaveAlpha = nullptr;
    decltype(&::gdImageGetTrueColorPixel) gdImageGetTrueColorPixel = nullptr;
    decltype(&::gdImageSetPixel) gdImageSetPixel = nullptr;
    decltype(&::gdImageFilledRectangle) gdImageFilledRectangle = nullptr;
    decltype(&::gdImageSetClip) gdImageSetClip = nullptr;
    decltype(&::gdImageStringFT) gdImageStringFT = nullptr;
    decltype(&::gdImageCopyResampled) gdImageCopyResampled = nullptr;
    decltype(&::gdImageCopyResized) gdImageCopyResized = nullptr;
    decltype(&::gdImagePngPtr) gdImagePngPtr = nullptr;
    decltype(&::gdFree) gdFree = nullptr;
};

// The library, opened once for the whole program (thread-safe); null when it cannot be
// opened, and then why says what is missing.
const GdLibrary* Gd(QString* why = nullptr);

}  // namespace quarrow
