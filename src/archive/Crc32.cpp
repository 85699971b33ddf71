/*
 * Computes running CRC-32 values through libdeflate, keeping no state between calls.
 */
#include "archive/Crc32.h"

#include <libdeflate.h>

namespace quarrow {

quint32 Crc32(quint32 crc, const void* data, size_t length) {
    return libdeflate_crc32(crc, data, length);
}

}  // namespace quarrow
