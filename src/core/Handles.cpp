#include "core/Handles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarrow {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::close() {
    if (fd_ < 0) return 0;
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

namespace {

// strerror_r is the XSI form (an int) or the GNU one (a char*) by the library's choice.
[[maybe_unused]] const char* ErrnoTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* ErrnoTextOf(const char* text, const char*) {
    return text;
}

}  // namespace

QString ErrnoText(int error) {
    char buffer[256] = {};
    return QString::fromLocal8Bit(ErrnoTextOf(strerror_r(error, buffer, sizeof buffer), buffer));
}

}  // namespace quarrow
