#include "zip/LibzipEngine.h"
#include "zip/ResultCodes.h"

namespace quarrow {

qint16 LibzipEngine::Extract(qint16) {
    return GeneralError;
}

}  // namespace quarrow
