#pragma once

// The makers of each decoder, for MakeMethodDecoder.

#include "archive/methods/MethodDecoder.h"

namespace quarrow {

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
std::unique_ptr<MethodDecoder> MakeZstdDecoder(const MethodParams& params,
                                               CompressedSource& source);

}  // namespace quarrow
