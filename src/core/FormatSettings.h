#pragma once

// Which files the file table lists: the archive patterns in quarrow.ini, group "formats",
// separated by ';' ("*.zip;*.arj;..."). The engine reads each file by its signature, so a
// pattern only decides what is shown, never how it is read.

#include <QString>

#include "core/AppState.h"

namespace quarrow {

inline const QString kDefaultArchivePatterns = QStringLiteral(
    "*.zip;*.arj;*.lzh;*.lha;*.rar;*.7z;*.cab;*.iso;*.tar;*.tar.gz;*.tgz;*.tar.xz;"
    "*.arc;*.pak;*.zoo;*.lbr;*.ace");

// The stored patterns, or the default when none (or only blanks) are stored.
QString ArchivePatterns(const AppState& state);
// Stores the patterns; blanks around each are dropped, an empty list brings the default back.
void SaveArchivePatterns(const AppState& state, const QString& patterns);

}  // namespace quarrow
