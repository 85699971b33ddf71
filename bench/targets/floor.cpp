// The inflate floor of "test these archives", the figure the engine's test is held against:
// each archive mapped, its central directory walked, every stored entry CRC'd and every
// deflated one inflated and CRC'd. No libzip, no structure check, no Zip64, no encryption, no
// progress. Two builds of this file:
//   bench-floor       libdeflate: each entry inflated whole into a buffer of its size and
//                     CRC'd with libdeflate's CRC-32, the fastest inflate on this machine
//   bench-floor-zlib  zlib: raw inflate into one 256 KiB buffer, zlib's CRC-32 (the older
//                     floor, kept as a second reference)
// Exit status 1 when an entry's CRC or size differs.
//
//   bench-floor ARCHIVE...

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#ifdef FLOOR_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

[[maybe_unused]] unsigned char out[1 << 18];

uint32_t Get16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Get32(const unsigned char* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

// Returns false when an entry does not check out.
bool TestMapped(const unsigned char* m, size_t n, unsigned long long& total) {
    if (n < 22) return false;
    long e = long(n) - 22;
    while (e >= 0 && Get32(m + e) != 0x06054b50) --e;
    if (e < 0) return false;
    const uint32_t count = Get16(m + e + 10);
    const unsigned char* c = m + Get32(m + e + 16);
    bool good = true;
#ifdef FLOOR_LIBDEFLATE
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    static std::vector<unsigned char> whole;
#else
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
#endif
    for (uint32_t i = 0; i < count; ++i, c += 46 + Get16(c + 28) + Get16(c + 30) + Get16(c + 32)) {
        const uint32_t method = Get16(c + 10), crc = Get32(c + 16), packed = Get32(c + 20),
                       size = Get32(c + 24);
        const unsigned char* local = m + Get32(c + 42);
        const unsigned char* data = local + 30 + Get16(local + 26) + Get16(local + 28);
#ifdef FLOOR_LIBDEFLATE
        uint32_t k = 0;
        if (method == 0) {
            k = libdeflate_crc32(0, data, packed);
            total += packed;
        } else if (method == 8) {
            if (whole.size() < size) whole.resize(size);
            size_t got = 0;
            if (libdeflate_deflate_decompress(d, data, packed, whole.data(), size, &got) !=
                    LIBDEFLATE_SUCCESS ||
                got != size)
                good = false;
            k = libdeflate_crc32(0, whole.data(), got);
            total += got;
        }
#else
        uLong k = crc32(0, nullptr, 0);
        if (method == 0) {
            k = crc32(k, data, packed);
            total += packed;
        } else if (method == 8) {
            inflateReset(&z);
            z.next_in = const_cast<unsigned char*>(data);
            z.avail_in = packed;
            int r;
            do {
                z.next_out = out;
                z.avail_out = sizeof out;
                r = inflate(&z, Z_NO_FLUSH);
                k = crc32(k, out, uInt(sizeof out - z.avail_out));
            } while (r == Z_OK);
            total += z.total_out;
            if (r != Z_STREAM_END || z.total_out != size) good = false;
        }
#endif
        if (k != crc) good = false;
    }
#ifndef FLOOR_LIBDEFLATE
    inflateEnd(&z);
#endif
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    bool good = true;
    unsigned long long total = 0;
    for (int a = 1; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            std::perror(argv[a]);
            good = false;
            continue;
        }
        const size_t n = size_t(st.st_size);
        void* m = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (m == MAP_FAILED) {
            std::perror(argv[a]);
            good = false;
            continue;
        }
        ::madvise(m, n, MADV_SEQUENTIAL);
        if (!TestMapped(static_cast<const unsigned char*>(m), n, total)) {
            std::fprintf(stderr, "%s: does not check out\n", argv[a]);
            good = false;
        }
        ::munmap(m, n);
    }
    std::fprintf(stderr, "floor: %llu bytes inflated\n", total);
    return good ? 0 : 1;
}
