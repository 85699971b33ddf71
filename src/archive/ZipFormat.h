#pragma once

// Little-endian field access, record signatures, file descriptors and errno mapping shared
// by the structure reader and the rewriter. Internal to the zip layer.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <sys/stat.h>
#include <functional>
#include <vector>

#include "core/Handles.h"

namespace quarrow::zipformat {

constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEocdSig = 0x06054b50;
constexpr quint32 kZip64EocdSig = 0x06064b50;
constexpr quint32 kZip64LocatorSig = 0x07064b50;
constexpr quint32 kDescriptorSig = 0x08074b50;

constexpr int kLocalSize = 30;
constexpr int kCentralSize = 46;
constexpr int kEocdSize = 22;
constexpr int kZip64EocdSize = 56;
constexpr int kZip64LocatorSize = 20;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint32 kMax32 = 0xffffffffu;
constexpr quint16 kMax16 = 0xffffu;
constexpr quint16 kMaxComment = 0xffffu;

inline quint16 Get16(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | (u[1] << 8));
}
inline quint32 Get32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}
inline quint64 Get64(const char* p) {
    return quint64(Get32(p)) | (quint64(Get32(p + 4)) << 32);
}

inline void Set16(char* p, quint16 v) {
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}
inline void Set32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}
inline void Set64(char* p, quint64 v) {
    Set32(p, quint32(v));
    Set32(p + 4, quint32(v >> 32));
}
inline void Put16(QByteArray& out, quint16 v) {
    char b[2];
    Set16(b, v);
    out.append(b, 2);
}
inline void Put32(QByteArray& out, quint32 v) {
    char b[4];
    Set32(b, v);
    out.append(b, 4);
}
inline void Put64(QByteArray& out, quint64 v) {
    char b[8];
    Set64(b, v);
    out.append(b, 8);
}

// One block of an extra field: its id and where its data lies inside the extra.
struct ExtraBlock {
    quint16 id = 0;
    int dataOffset = 0;
    int size = 0;
};
// The well-formed blocks of an extra field. Fewer than four bytes left at the end are
// alignment padding (as zipalign-style tools write) and are ignored; a block that runs past
// the end sets malformed.
std::vector<ExtraBlock> ParseExtra(const QByteArray& extra, bool* malformed = nullptr);

// What ParseExtra would find in an extra field, without keeping the blocks: read for every
// entry of an archive, so it allocates nothing.
struct ExtraSummary {
    bool malformed = false;  // a block runs past the end
    bool exact = true;       // the blocks fill the field to the byte (no padding, nothing cut)
    bool zip64 = false;      // a Zip64 block
    bool unicode = false;    // an Info-ZIP Unicode name (0x7075) or comment (0x6375) block
};
ExtraSummary SummarizeExtra(const char* extra, int length);

// Whether two stats describe the same file unchanged: a result kept from one read of a file
// holds for the next only while this is so.
bool SameFile(const struct ::stat& a, const struct ::stat& b);

// The one file-descriptor owner, under the name this folder has always used.
using quarrow::Fd;

// Reads exactly len bytes at offset; false on error (errno set) or end of file (errno 0).
bool ReadAt(int fd, void* buffer, size_t len, qint64 offset);

// The code for a failure to open or read the archive.
qint16 OpenErrorCode(int error);
// The code for a failure to create or write the temporary file.
qint16 WriteErrorCode(int error);

QByteArray EncodePath(const QString& path);

}  // namespace quarrow::zipformat
