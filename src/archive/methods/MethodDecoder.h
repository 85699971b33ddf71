#pragma once

// Decoders for the ZIP compression methods libzip 1.7.3 cannot decompress: the ones of
// PKZIP 0.8-1.10 (Shrink, Reduce, Implode) and the ones 7-Zip and others write today
// (Deflate64, LZMA, XZ, Zstandard, PPMd); and bzip2, which libzip reads too, for the test's
// own read of the file. Each pulls compressed bytes from a source as it needs them and hands
// out decompressed bytes into the caller's buffer, with a window and tables of a fixed bound,
// so memory stays flat whatever the entry's size or content. This is what every decoder is;
// MethodDecoders.h says which there are and makes them.
//
// A decoder never writes more than the declared size: the methods that carry no end mark
// stop there, the others report Corrupt when the data goes on. Whether what came out is
// the entry is for the caller's CRC and size check, as with Deflate.

#include <QtGlobal>
#include <cstddef>
#include <memory>

namespace quarrow {

// The compressed bytes of one entry, in pieces.
class CompressedSource {
public:
    virtual ~CompressedSource() = default;
    // The next piece; false at the end of the entry's bytes or on a read error (then
    // failed() says so).
    virtual bool next(const unsigned char*& data, size_t& length) = 0;
    virtual bool failed() const { return false; }
    // Back to the entry's first byte, for a decoder that reads it a second time; false when
    // the source cannot go back.
    virtual bool rewind() { return false; }
};

enum class DecodeStatus {
    More,         // out is full; call again
    End,          // the stream is complete
    Corrupt,      // the bytes are no valid stream of the method (or end too early)
    OutOfMemory,  // an allocation failed
    TooLarge,     // the stream asks for more memory than the limits below: not read here
    ReadFailed,   // the source failed
};

class MethodDecoder {
public:
    virtual ~MethodDecoder() = default;
    // Writes up to room bytes to out, made of them; a status other than More ends the entry.
    virtual DecodeStatus read(unsigned char* out, size_t room, size_t& made) = 0;
};

// What a decoder needs of the entry.
struct MethodParams {
    quint16 method = 0;
    quint16 flags = 0;  // general-purpose bits (Implode's window and trees, LZMA's end mark)
    quint64 size = 0;   // declared uncompressed size
    quint64 compressedSize = 0;  // of the entry's bytes; 0 when not known
};

// The largest memory any decoder here takes for its window and tables, but PPMd's.
constexpr size_t kDecoderMemoryLimit = size_t(64) << 20;
// PPMd's model lives in a heap of the size the stream declares (up to 256 MB) and decodes
// only in exactly that heap, since when it fills up is part of the format; this is the most
// it may take. An entry touches only as much of the heap as its model grows to.
constexpr size_t kPpmdMemoryLimit = size_t(256) << 20;

}  // namespace quarrow
