/*
 * Maps each verdict to its fixed lowercase word, which the web pages use both as shown text and as
 * a CSS class.
 */
#include "batch/Verdict.h"

namespace quarrow {

QString VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Good: return QStringLiteral("good");
        case Verdict::Bad: return QStringLiteral("bad");
        case Verdict::Skipped: return QStringLiteral("skipped");
        case Verdict::Unsupported: return QStringLiteral("unsupported");
        case Verdict::Encrypted: return QStringLiteral("encrypted");
        case Verdict::Done: return QStringLiteral("done");
        case Verdict::Failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators listed above.
    return QStringLiteral("done");
}

}  // namespace quarrow
