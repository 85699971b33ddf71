#include "zip/ZipEngine.h"

// Placeholder so the program links while the engine is written.
namespace quarrow {
std::unique_ptr<ZipEngine> createZipEngine() { return nullptr; }
}  // namespace quarrow
