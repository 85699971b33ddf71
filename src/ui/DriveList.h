#pragma once

#include <QComboBox>
#include <QString>

namespace quarrow {

// The dialogs' drive list: the roots of the mounted volumes, "/" first. The drive of a
// path is the root of the volume that holds it.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // Select the drive that holds path (added when the volume list did not name it).
    void showDriveOf(const QString& path);
    QString drive() const;
    // The root of the volume that holds path.
    static QString driveOf(const QString& path);
    // True when the drive's root can be listed.
    static bool readable(const QString& drive);
};

}  // namespace quarrow
