#pragma once

// The private folder a tool works in (arj, lsar and unar): in the system's temporary
// directory, named "quarrow-work-XXXXXX", locked for as long as its owner lives, and removed
// with everything in it by a walk over bytes, so that names the tool wrote in a code page Qt
// cannot decode never stay behind. A run that was killed leaves its folder unlocked: the next
// start removes it (RemoveStaleWorkspaces).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/Handles.h"

namespace quarrow {

class PrivateWorkspace {
public:
    // Made in tempDir (empty: the system's temporary directory); hidden, its name starts
    // with a dot (in a folder of the user's).
    explicit PrivateWorkspace(const QString& tempDir = {}, bool hidden = false);
    ~PrivateWorkspace();
    PrivateWorkspace(const PrivateWorkspace&) = delete;
    PrivateWorkspace& operator=(const PrivateWorkspace&) = delete;

    bool isValid() const { return lock_.valid(); }
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // The open folder, for reaching what is inside it by bytes.
    int fd() const { return lock_.get(); }

private:
    QString path_;
    Fd lock_;  // the folder itself, locked
};

// Removes name in the folder dirFd, a file or a folder with all it holds, following no link
// and decoding no name. False (errno set) when something could not be removed; what could be
// is gone all the same.
bool RemoveTreeAt(int dirFd, const QByteArray& name);
// The same for a path.
bool RemoveTree(const QString& path);

// Removes the workspaces in tempDir (empty: the system's temporary directory) that no live
// run holds, the hidden ones alone when hidden is set; the paths removed.
QStringList RemoveStaleWorkspaces(const QString& tempDir = {}, bool hidden = false);

}  // namespace quarrow
