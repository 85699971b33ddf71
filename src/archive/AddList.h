#pragma once

// The files on disk that AddFiles is asked for, and the names they get in the archive.

#include <QString>
#include <QStringList>
#include <vector>

#include "archive/ArchiveRewriter.h"

namespace quarrow {

struct AddOptions {
    bool recurse = false;         // wildcards and folders also take files in sub-folders
    bool includeFolders = false;  // folder entries are stored too (empty folders survive)
    bool keepPaths = false;       // names keep their folders below the base, else bare names
    QString exclude;              // a file never added (the archive being changed)
};

struct AddPlan {
    std::vector<NewEntry> entries;  // in the order they are added
    QStringList notFound;           // names of the spec that named nothing
};

// Each name of spec (followed by CR) is a file, a folder (its files, the folder name kept
// under KeepPaths) or a pattern with '*' and '?' in its last component. The base of the
// stored folder names is the name's own directory. Symbolic links to folders are not
// descended into; folders and patterns take regular files only (links to them included).
AddPlan PlanAdditions(const QString& spec, const AddOptions& options);

}  // namespace quarrow
