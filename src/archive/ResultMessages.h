#pragma once

#include <QString>

namespace quarrow {

// The message for an engine result code; empty for 0 and below and for 10, 30 and 140.
// word names the operation ("testing", "adding").
QString ResultMessage(int code, const QString& word, bool multidiskMode = false);
// The line after "Try using the Fix option on it.": what the user can do here instead.
inline const QString kNoFixOptionLine = QStringLiteral(
    "Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more.");
// The reason text of a SkippingFile report; empty for an unknown reason.
QString SkipReasonText(int reason);
// A ZIP compression method as users know it: "LZMA (method 14)", "method 77".
QString ZipMethodText(int method);

}  // namespace quarrow
