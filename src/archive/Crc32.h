#pragma once

// CRC-32 as ZIP and SFV files use it. Taken with the carry-less multiply where the processor
// has it: several times zlib's speed, which a test of every entry feels (zlib's CRC was a
// fifth of a test's time).

#include <QtGlobal>
#include <cstddef>

namespace quarrow {

// The CRC of data following the CRC crc of what came before it (0 to begin).
quint32 Crc32(quint32 crc, const void* data, size_t length);

}  // namespace quarrow
