/*
 * Matches names against DOS-style patterns in one loop without recursion.
 */
#include "core/Wildcard.h"

namespace quarrow {

namespace {
bool SameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}
}  // namespace

bool HasWildcard(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
    // Greedy match with one back-track point: the last '*' seen.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Let the last '*' take one more character and try the rest again: "abab" against
            // "*ab" runs out of pattern after two letters, then matches from the third.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    // Only stars may be left over: "ab" matches "ab*" but not "ab?".
    return p == pattern.size();
}

}  // namespace quarrow
