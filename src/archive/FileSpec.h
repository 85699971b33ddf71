#pragma once

// Which archive entries a file spec names: names or wildcard patterns, each followed by CR.
// Letter case is ignored; "*.*" (and any "NAME.*") also matches names without a dot; a
// pattern without a folder separator matches the base name in any folder, one with a
// separator the whole entry path, a leading '/' anchoring it at the top level; '\' and '/'
// separate folders alike; "*.*" and "*" also take an entry named by separators alone. An
// empty spec matches nothing.

#include <QString>
#include <QStringList>
#include <vector>

namespace quarrow {

// One name against one pattern of '*' and '?', ignoring case; "NAME.*" also matches "NAME".
bool MatchesNamePattern(const QString& name, const QString& pattern);

// The names of a spec in their order, without empty ones (CR, LF or CR LF end each).
QStringList SplitFileSpec(const QString& spec);

class FileSpecMatcher {
public:
    explicit FileSpecMatcher(const QString& spec);

    bool isEmpty() const { return patterns_.empty(); }
    int patternCount() const { return int(patterns_.size()); }
    // The pattern as given, for reports.
    const QString& patternText(int i) const { return patterns_[size_t(i)].text; }
    bool patternMatches(int i, const QString& entryName) const;
    bool matches(const QString& entryName) const;

private:
    struct Pattern {
        QString text;
        QStringList parts;      // folder components; one part matches the base name
        bool anchored = false;  // matched against the whole path
        bool dirOnly = false;   // ended with a separator: names only folder entries
    };
    std::vector<Pattern> patterns_;
    bool matchesAll_ = false;  // a pattern takes every name ("*.*", "*")
};

}  // namespace quarrow
