#pragma once

// One owner for each kind of system resource: Fd for a file descriptor, CHandle for a
// pointer a C library hands out with its own free function (archive*, DIR*, zip_file_t*,
// a decompressor). And the system's words for an errno, safe on any thread.

#include <QString>
#include <memory>

namespace quarrow {

// An open file descriptor, closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports the error close gave (0 when none).
    int close();

private:
    int fd_ = -1;
};

// Calls Free on the pointer, whatever Free returns.
template <auto Free>
struct CFree {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

// A pointer of a C library, freed by its own function: CHandle<DIR, closedir>.
template <class T, auto Free>
using CHandle = std::unique_ptr<T, CFree<Free>>;

// strerror's text for error, from a form that is safe on worker threads.
QString ErrnoText(int error);

}  // namespace quarrow
