/*
 * Expands a file specification into the ordered list of archive entries to add. Each name is tried
 * as a wildcard pattern, then as a file, then as a folder; patterns and folders share one
 * recursive walk. Results gather in a single plan, which also collects the names that matched
 * nothing.
 */
#include "archive/AddList.h"

#include <QDir>
#include <QFileInfo>

#include "core/Wildcard.h"
#include "archive/FileSpec.h"

namespace quarrow {

namespace {

class Planner {
public:
    Planner(const AddOptions& options, AddPlan& plan) : options_(options), plan_(plan) {
        // The canonical path resolves links, so the excluded file is also recognised under another
        // name. It is empty when the file does not exist yet, and then nothing is excluded.
        if (!options.exclude.isEmpty()) exclude_ = QFileInfo(options.exclude).canonicalFilePath();
    }

    void addFile(const QFileInfo& file, const QString& relative) {
        if (!exclude_.isEmpty() && file.canonicalFilePath() == exclude_) return;
        plan_.entries.push_back(
            {options_.keepPaths ? relative : file.fileName(), file.absoluteFilePath()});
    }

    // Files of folder matching pattern; relative is the folder's name below the base
    // ("" for the base itself).
    bool walk(const QDir& folder, const QString& relative, const QString& pattern, bool deeper) {
        bool found = false;
        // Without QDir::System: pipes, sockets, devices and dangling links are not files to
        // archive (a pipe would block the read).
        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& f : files) {
            if (!f.isFile() || !MatchesNamePattern(f.fileName(), pattern)) continue;
            addFile(f, relative + f.fileName());
            found = true;
        }
        if (!deeper) return found;
        const QFileInfoList folders =
            folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& d : folders) {
            if (d.isSymLink()) continue;  // a link could lead in a circle or out of the tree
            const QString below = relative + d.fileName() + QLatin1Char('/');
            if (options_.includeFolders && options_.keepPaths) {
                // A folder entry has a trailing '/' and no disk path. It goes in before its
                // contents and counts as a match, even if no file below fits the pattern.
                plan_.entries.push_back({below, QString()});
                found = true;
            }
            // The |= runs the walk even when found is already true; a short-circuiting || would
            // leave out later folders.
            found |= walk(QDir(d.absoluteFilePath()), below, pattern, true);
        }
        return found;
    }

    void add(const QString& name) {
        const QFileInfo info(name);
        if (HasWildcard(info.fileName())) {
            const QDir folder = info.absoluteDir();
            // The tests run in this order, so only an existing folder without wildcards in its
            // path is walked.
            if (HasWildcard(folder.path()) || !folder.exists() ||
                !walk(folder, QString(), info.fileName(), options_.recurse))
                plan_.notFound << name;
            return;
        }
        if (info.isFile()) {
            // A file named directly is its own base: "docs/a.txt" is stored as "a.txt", even with
            // keepPaths.
            addFile(info, info.fileName());
            return;
        }
        if (info.isDir()) {
            const QString top = QDir(info.absoluteFilePath()).dirName() + QLatin1Char('/');
            if (options_.includeFolders && options_.keepPaths)
                plan_.entries.push_back({top, QString()});
            // For "/data/docs" the file a.txt becomes "docs/a.txt" under keepPaths. The result is
            // dropped, so an empty folder is not reported as not found.
            walk(QDir(info.absoluteFilePath()), top, QStringLiteral("*"), options_.recurse);
            return;
        }
        plan_.notFound << name;
    }

private:
    // Both are references, so the options and the plan must outlive the Planner.
    const AddOptions& options_;
    AddPlan& plan_;
    QString exclude_;
};

}  // namespace

AddPlan PlanAdditions(const QString& spec, const AddOptions& options) {
    AddPlan plan;
    Planner planner(options, plan);
    for (const QString& name : SplitFileSpec(spec)) planner.add(name);
    return plan;
}

}  // namespace quarrow
