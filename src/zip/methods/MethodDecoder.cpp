/*
 * Picks a decoder by compression method number: HasMethodDecoder answers whether there is one and
 * MakeMethodDecoder builds it, so a method added to one switch must go into the other too.
 */
#include "zip/methods/MethodDecoder.h"

#include <new>

#include "zip/methods/MethodDecoders.h"

namespace quarrow {

namespace {

enum Method : quint16 {
    Deflate64 = 9,
    Lzma = 14,
    Zstd = 93,
    Xz = 95,
};

}  // namespace

bool HasMethodDecoder(quint16 method) {
    switch (method) {
        case Deflate64:
        case Lzma:
        case Zstd:
        case Xz:
            return true;
        default:
            return false;
    }
}

bool MethodNeedsFlags(quint16 method) {
    return method == 6 || method == Lzma;
}

std::unique_ptr<MethodDecoder> MakeMethodDecoder(const MethodParams& params,
                                                 CompressedSource& source) {
    try {
        switch (params.method) {
            case Deflate64:
                return MakeDeflate64Decoder(params, source);
            case Lzma:
                // One maker serves Lzma and Xz; the last argument tells them apart.
                return MakeLzmaDecoder(params, source, false);
            case Xz:
                return MakeLzmaDecoder(params, source, true);
            case Zstd:
                return MakeZstdDecoder(params, source);
            default:
                return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory gives the same null as an unknown method; HasMethodDecoder tells
        // the two apart.
        return nullptr;
    }
}

}  // namespace quarrow
