#pragma once

// The decoders there are: which methods they read, and the maker of each.

#include "archive/methods/MethodDecoder.h"

namespace quarrow {

// Whether one of the decoders here reads the method.
bool HasMethodDecoder(quint16 method);
// Whether its decoder needs the entry's general-purpose bits.
bool MethodNeedsFlags(quint16 method);
// nullptr when the method has none (or there is no memory for it). source stays owned by
// the caller and must outlive the decoder.
std::unique_ptr<MethodDecoder> MakeMethodDecoder(const MethodParams& params,
                                                 CompressedSource& source);

std::unique_ptr<MethodDecoder> MakeLzmaDecoder(const MethodParams& params,
                                               CompressedSource& source, bool xz);
std::unique_ptr<MethodDecoder> MakeShrinkDecoder(const MethodParams& params,
                                                 CompressedSource& source);
std::unique_ptr<MethodDecoder> MakeReduceDecoder(const MethodParams& params,
                                                 CompressedSource& source);
std::unique_ptr<MethodDecoder> MakeImplodeDecoder(const MethodParams& params,
                                                  CompressedSource& source);
std::unique_ptr<MethodDecoder> MakeDeflate64Decoder(const MethodParams& params,
                                                    CompressedSource& source);
std::unique_ptr<MethodDecoder> MakeBzip2Decoder(const MethodParams& params,
                                                CompressedSource& source);
std::unique_ptr<MethodDecoder> MakeZstdDecoder(const MethodParams& params,
                                               CompressedSource& source);
std::unique_ptr<MethodDecoder> MakePpmdDecoder(const MethodParams& params,
                                               CompressedSource& source);

}  // namespace quarrow
