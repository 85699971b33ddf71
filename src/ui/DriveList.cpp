/*
 * Fills a combo box with the root directories of the mounted volumes, and selects the entry for a
 * path by asking QStorageInfo which volume holds it, so that the box's current text is the answer
 * drive() gives.
 */
#include "ui/DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace quarrow {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        const QString root = volume.rootPath();
        // Containers bind-mount single files; only directories are drives.
        if (!QFileInfo(root).isDir()) continue;
        if (!roots.contains(root)) roots << root;
    }
    // Sorting starts at the second entry, which keeps "/" first; the list is never empty, so
    // begin() + 1 is valid.
    std::sort(roots.begin() + 1, roots.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    addItems(roots);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QString DriveList::driveOf(const QString& path) {
    QStorageInfo volume(path);
    if (volume.isValid() && !volume.rootPath().isEmpty()) return volume.rootPath();
    return QStringLiteral("/");
}

bool DriveList::readable(const QString& drive) {
    const QFileInfo info(drive);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

void DriveList::showDriveOf(const QString& path) {
    const QString root = driveOf(path);
    int index = findText(root);
    // A volume mounted after the list was filled is appended unsorted.
    if (index < 0) {
        addItem(root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

QString DriveList::drive() const {
    return currentText();
}

}  // namespace quarrow
