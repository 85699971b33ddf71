#pragma once

// Writes a changed copy of an archive and puts it in place of the original: kept entries
// copied raw in large blocks, new files deflated from disk, a new central directory and end
// record with the comment bytes as given. The copy is written to a temporary file beside
// the original and renamed over it only when complete; on any failure the temporary file is
// removed and the original is untouched.
//
// Result codes (ZipResult):
//   0    success
//   100  the archive vanished before the rename
//   180  the file at the path is no longer the one that was read (moved into place,
//        rewritten or touched by someone else meanwhile; or, for CreateArchive, a file
//        appeared there): the new copy is discarded and that file left as it is
//   110/160  the archive's structure fails CheckStructure (a damaged archive is never
//        rewritten: a rewrite keeps only what the central directory names)
//   410  a split archive
//   120  out of memory (ENOMEM)
//   150  disk full (ENOSPC, EDQUOT, EFBIG)
//   190  cancelled
//   280  any other problem with the temporary file
//   400  the archive, its directory or a file to add cannot be accessed (EACCES, EPERM,
//        EROFS, a missing file to add)
//   520  an invalid request: an index out of range or twice, a comment over 65535 bytes,
//        an empty or over-long entry name, a layout that no longer fits the file
//
// The space the copy needs is reserved before anything is written, so a full disk is
// usually reported at once.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "archive/FileLock.h"
#include "archive/ZipStructure.h"

namespace quarrow {

namespace RewriteResult {
constexpr qint16 InvalidRequest = 520;
}  // namespace RewriteResult

// A file to add: its name inside the archive ('/' between folders; a trailing '/' makes a
// folder entry, for which sourcePath may be empty or a directory) and its path on disk.
struct NewEntry {
    QString name;
    QString sourcePath;
};

struct RewriteProgress {
    qint64 bytesDone = 0;  // of the whole rewrite
    qint64 bytesTotal = 0;
    QString fileName;     // entry being copied or added
    qint64 fileDone = 0;  // of that entry
    qint64 fileTotal = 0;
};

struct RewriteRequest {
    // Indexes into layout.entries to keep, in the order they are written. Use
    // KeepAll(layout) to keep everything.
    std::vector<int> keep;
    std::vector<NewEntry> add;          // written after the kept entries
    std::optional<QByteArray> comment;  // the new archive comment; unset keeps the old one
    int level = 6;                      // deflate level for added files: 1..9, 0 stores them
    bool safeMode = false;              // fsync the new file and its directory before the rename
    // Raised after every block (1 MiB at most) and at each entry.
    std::function<void(const RewriteProgress&)> progress;
    // Polled between blocks; true stops the rewrite with 190, the original untouched.
    std::function<bool()> cancelled;
    // The archive as the caller found it (under its ArchiveLock): any other file at the path
    // is never rewritten (180).
    std::optional<FileIdentity> expected;
};

std::vector<int> KeepAll(const ZipLayout& layout);

// Rewrites path, described by layout (from ReadLayout on the same file, unchanged since).
// When every entry is kept in order and nothing is added, only the end record is replaced
// (the archive is copied up to it in large blocks). Data before the archive is kept (the
// new offsets count it); bytes after the end record are dropped. Removing every entry
// leaves a valid empty archive, never deletes the file. When path is a symbolic link, the
// file it points to is replaced and the link kept.
qint16 RewriteArchive(const QString& path, const ZipLayout& layout, const RewriteRequest& request);

// Writes a new archive at path holding only the added files. Anything at path, there
// before or appearing meanwhile, is never replaced (180): add to it under its lock instead.
qint16 CreateArchive(const QString& path, const RewriteRequest& request);

}  // namespace quarrow
