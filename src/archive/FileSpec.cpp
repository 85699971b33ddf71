#include "archive/FileSpec.h"

#include <algorithm>

#include "core/Wildcard.h"

namespace quarrow {

namespace {

QStringList Components(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// DOS meaning: "NAME.*" also matches "NAME" (so "*.*" matches every name).
bool MatchesPart(const QString& name, const QString& pattern) {
    if (MatchesWildcard(name, pattern)) return true;
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return MatchesWildcard(name, pattern.left(pattern.size() - 2));
    return false;
}

// Whether a base-name pattern takes every name: stars only, or stars and ".*" (which also
// takes the names without a dot).
bool TakesEveryName(const QString& pattern) {
    const auto stars = [](QStringView part) {
        return !part.isEmpty() &&
               std::all_of(part.begin(), part.end(), [](QChar c) { return c == QLatin1Char('*'); });
    };
    if (stars(pattern)) return true;
    return pattern.endsWith(QLatin1String(".*")) && stars(QStringView(pattern).chopped(2));
}

}  // namespace

bool MatchesNamePattern(const QString& name, const QString& pattern) {
    return MatchesPart(name, pattern);
}

QStringList SplitFileSpec(const QString& spec) {
    // By hand, not through a regular expression: a name kept as its raw bytes (a lone
    // surrogate) makes the expression fail on the whole spec, and every name is lost.
    QStringList names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= spec.size(); ++i) {
        if (i < spec.size() && spec[i] != QLatin1Char('\r') && spec[i] != QLatin1Char('\n'))
            continue;
        const QString name = spec.mid(start, i - start);
        if (!name.trimmed().isEmpty()) names << name;
        start = i + 1;
    }
    return names;
}

FileSpecMatcher::FileSpecMatcher(const QString& spec) {
    for (const QString& text : SplitFileSpec(spec)) {
        Pattern p;
        p.text = text;
        QString normal = text;
        normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
        p.dirOnly = normal.endsWith(QLatin1Char('/'));
        p.parts = Components(normal);
        if (p.parts.isEmpty()) continue;
        p.anchored = normal.startsWith(QLatin1Char('/')) || p.parts.size() > 1 || p.dirOnly;
        if (!p.anchored && TakesEveryName(p.parts.first())) matchesAll_ = true;
        patterns_.push_back(std::move(p));
    }
}

bool FileSpecMatcher::patternMatches(int i, const QString& entryName) const {
    const Pattern& p = patterns_[size_t(i)];
    const bool isDir =
        entryName.endsWith(QLatin1Char('/')) || entryName.endsWith(QLatin1Char('\\'));
    if (p.dirOnly && !isDir) return false;
    const QStringList parts = Components(entryName);
    // A name of separators only ("/", "\\") has no base name to compare; "*.*" and "*"
    // still take it, so that removing every entry leaves none behind.
    if (parts.isEmpty()) return !p.anchored && MatchesPart(QString(), p.parts.first());
    if (!p.anchored) return MatchesPart(parts.last(), p.parts.first());
    if (parts.size() != p.parts.size()) return false;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        if (last ? !MatchesPart(parts[k], p.parts[k]) : !MatchesWildcard(parts[k], p.parts[k]))
            return false;
    }
    return true;
}

bool FileSpecMatcher::matches(const QString& entryName) const {
    // A listing of "*.*" asks this for every entry; its answer is known.
    if (matchesAll_) return true;
    for (int i = 0; i < patternCount(); ++i)
        if (patternMatches(i, entryName)) return true;
    return false;
}

}  // namespace quarrow
