#pragma once

#include <QString>

namespace quarrow {

// DOS-style name match: '*' any run of characters, '?' exactly one, everything else
// literal (brackets included) and compared without regard to letter case.
bool MatchesWildcard(const QString& name, const QString& pattern);
bool HasWildcard(const QString& text);

}  // namespace quarrow
