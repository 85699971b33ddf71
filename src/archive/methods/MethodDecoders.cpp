/*
 * Maps a ZIP method number to the decoder that handles it, and answers beforehand whether there is
 * one and whether the entry's flags matter to it. The case lists of HasMethodDecoder and
 * MakeMethodDecoder must stay in step, or a method reported as supported would yield null.
 */
#include "archive/methods/MethodDecoders.h"

#include <new>

namespace quarrow {

namespace {

enum Method : quint16 {
    Shrink = 1,
    Reduce1 = 2,
    Reduce4 = 5,
    Implode = 6,
    Deflate64 = 9,
    Bzip2 = 12,
    Lzma = 14,
    Zstd = 93,
    Xz = 95,
    Ppmd = 98,
};

}  // namespace

bool HasMethodDecoder(quint16 method) {
    switch (method) {
        case Shrink:
        case Reduce1:
        // 3 and 4 lie between Reduce1 and Reduce4 and share their decoder.
        case 3:
        case 4:
        case Reduce4:
        case Implode:
        case Deflate64:
        case Bzip2:
        case Lzma:
        case Zstd:
        case Xz:
        case Ppmd:
            return true;
        default:
            return false;
    }
}

bool MethodNeedsFlags(quint16 method) {
    // Implode takes its window size and tree count from the flags, LZMA whether an end mark
    // follows; XZ shares LZMA's class but ignores that bit.
    return method == Implode || method == Lzma;
}

std::unique_ptr<MethodDecoder> MakeMethodDecoder(const MethodParams& params,
                                                 CompressedSource& source) {
    try {
        switch (params.method) {
            case Shrink:
                return MakeShrinkDecoder(params, source);
            case Reduce1:
            case 3:
            case 4:
            case Reduce4:
                return MakeReduceDecoder(params, source);
            case Implode:
                return MakeImplodeDecoder(params, source);
            case Deflate64:
                return MakeDeflate64Decoder(params, source);
            case Bzip2:
                return MakeBzip2Decoder(params, source);
            case Lzma:
                return MakeLzmaDecoder(params, source, false);
            case Xz:
                return MakeLzmaDecoder(params, source, true);
            case Zstd:
                return MakeZstdDecoder(params, source);
            case Ppmd:
                return MakePpmdDecoder(params, source);
            default:
                return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // Null also stands for an unknown method; HasMethodDecoder tells the two apart. Only
        // construction is covered here, not allocations made later in read().
        return nullptr;
    }
}

}  // namespace quarrow
