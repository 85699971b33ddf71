/*
 * Picks and orders the entries of an archive that may be its NFO. Names are first brought to one
 * form with forward slashes, then each candidate gets a row of small numbers, lower being better,
 * and a sort on that row gives the order. The names returned keep the caller's spelling, not the
 * normalised one.
 */
#include "core/NfoRanking.h"

#include <QFileInfo>
#include <algorithm>
#include <tuple>

#include "core/Wildcard.h"

namespace quarrow {

namespace {

QString normalised(const QString& entryName) {
    // Leading slashes have to go because RankNfoEntries counts the slashes left as the folder
    // depth: "\DOCS\A.NFO" becomes "DOCS/A.NFO", depth 1.
    QString path = entryName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path;
}

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString baseOf(const QString& fileName) {
    // A name whose only dot comes first, such as ".nfo", keeps it instead of ending up empty.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? fileName.left(dot) : fileName).toLower();
}

int extensionRank(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive) ? 0 : 1;
}

// 0: the archive's own name; 1: its group's, or one name holds the other; 2: unlike both.
int nameRank(const QString& nfoBase, const QString& archiveBase, const QString& group) {
    if (nfoBase == archiveBase) return 0;
    if (!group.isEmpty() && nfoBase == group) return 1;
    // Names under three characters are not tried as parts, since they would turn up inside many
    // others. "tool" within "tool.v1.0-grp" gives 1.
    if (nfoBase.size() >= 3 && archiveBase.contains(nfoBase)) return 1;
    if (archiveBase.size() >= 3 && nfoBase.contains(archiveBase)) return 1;
    return 2;
}

}  // namespace

bool IsNfoCandidate(const QString& entryName) {
    const QString name = fileNameOf(normalised(entryName));
    return name.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
}

QString ReleaseGroupOf(const QString& archiveName) {
    const QString base = baseOf(fileNameOf(normalised(archiveName)));
    const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
    // A dash at the very end leaves no group. baseOf has lower-cased the name, so
    // "Tool.v1.0-GRP.zip" gives "grp", which nameRank can compare directly.
    if (dash < 0 || dash + 1 >= base.size()) return {};
    return base.mid(dash + 1);
}

QStringList RankNfoEntries(const QStringList& entryNames, const QString& archiveName,
                           const QStringList& nfoList) {
    struct Ranked {
        QString entry;
        int depth, name, extension, listed, order;
    };
    const QString archiveBase = baseOf(fileNameOf(normalised(archiveName)));
    const QString group = ReleaseGroupOf(archiveName);
    const auto listIndex = [&nfoList](const QString& fileName) {
        // The first row that matches counts, so an exact name placed before a wildcard keeps its
        // better rank.
        for (int i = 0; i < nfoList.size(); ++i) {
            const QString listed = fileNameOf(normalised(nfoList[i]));
            if (!listed.isEmpty() && MatchesWildcard(fileName, listed)) return i;
        }
        return -1;
    };
    QVector<Ranked> listed, others;
    for (int i = 0; i < entryNames.size(); ++i) {
        const QString path = normalised(entryNames[i]);
        const QString fileName = fileNameOf(path);
        // A path that ends in a slash has no file name to judge.
        if (fileName.isEmpty()) continue;
        const int index = listIndex(fileName);
        if (index < 0 && !IsNfoCandidate(path)) continue;
        // Entries off the list get nfoList.size(), one past the last index, so this field does not
        // order them among themselves.
        const Ranked r{entryNames[i], int(path.count(QLatin1Char('/'))),
                       nameRank(baseOf(fileName), archiveBase, group), extensionRank(fileName),
                       index < 0 ? int(nfoList.size()) : index, i};
        (index >= 0 ? listed : others) << r;
    }
    // A .txt is the NFO only where there is no .nfo: most are read-me files.
    if (std::any_of(others.begin(), others.end(), [](const Ranked& r) { return r.extension == 0; }))
        others.erase(std::remove_if(others.begin(), others.end(), [](const Ranked& r) { return r.extension != 0; }),
                     others.end());
    // One match with the list shuts out all the entries off it, even a .nfo nearer the root.
    QVector<Ranked>& ranked = listed.isEmpty() ? others : listed;
    // Depth decides first: for tool.zip, "readme.nfo" at the root goes before "docs/tool.nfo". The
    // order field is unique, so no two rows compare equal.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.depth, a.name, a.extension, a.listed, a.order) <
               std::tie(b.depth, b.name, b.extension, b.listed, b.order);
    });
    QStringList out;
    for (const Ranked& r : ranked) out << r.entry;
    return out;
}

}  // namespace quarrow
