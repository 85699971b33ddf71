#pragma once

#include <QHash>
#include <QWidget>

class QComboBox;
class QTreeWidget;

namespace quarrow {

// The main window's directory controls: the quick-directory box (Combo1), the drive list
// (Drv1: the mounted volumes' roots, "/" first) and the directory list (Dir1: the path
// from the root down to the current directory, then its sub-directories).
class DirectoryPane : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryPane(QWidget* parent = nullptr);

    QComboBox* favoritesBox() const { return favorites_; }
    QComboBox* driveBox() const { return drives_; }
    QTreeWidget* directoryList() const { return dirs_; }

    // The directory the list shows, without a trailing separator (except "/").
    QString path() const { return path_; }
    // Moves the list (and the drive list) to dir; pathChanged follows when it moved.
    void setPath(const QString& dir);
    // The drive list's choice: move to the directory last shown on that volume, else its
    // root. A volume that cannot be read changes nothing, silently; false then.
    bool chooseDrive(const QString& root);

    void setFavorites(const QStringList& favorites);
    void removeFavoriteAt(int index);

signals:
    // The directory already shown was chosen again in the directory list.
    void sameDirectoryChosen();
    void pathChanged(const QString& path);
    void favoriteChosen(int index);
    void directoryRightPressed(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDrives();
    void showDrive(const QString& root);
    void fillDirectories();

    QComboBox* favorites_;
    QComboBox* drives_;
    QTreeWidget* dirs_;
    QString path_;
    QHash<QString, QString> lastDirOnDrive_;
};

// The root of the mounted volume that holds path ("/" when none is found).
QString DriveOf(const QString& path);

}  // namespace quarrow
