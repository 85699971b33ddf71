#pragma once

// The width and height a PNG file's header gives, for tests that link no image library.

#include <QSize>
#include <QString>

#include "support/ZipFixtures.h"

namespace quarrow::test {

// Invalid when the file is no PNG.
inline QSize PngSize(const QString& path) {
    const QByteArray png = ReadAll(path);
    if (png.size() < 24 || !png.startsWith("\x89PNG\r\n\x1a\n")) return {};
    const auto at = [&](int offset) {
        return int(quint8(png[offset]) << 24 | quint8(png[offset + 1]) << 16 |
                   quint8(png[offset + 2]) << 8 | quint8(png[offset + 3]));
    };
    return {at(16), at(20)};
}

}  // namespace quarrow::test
