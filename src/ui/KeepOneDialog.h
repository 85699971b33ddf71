#pragma once

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace quarrow {

// "Keep One, Trash the Others": which archive of a duplicate group stays. The group's archives
// with their sizes and dates, the newest chosen to begin with; "Keep This One" or Cancel.
class KeepOneDialog : public QDialog {
    Q_OBJECT
public:
    KeepOneDialog(const QStringList& paths, QWidget* parent = nullptr);

    // The archive chosen to stay.
    QString kept() const;
    // The index of the archive changed last (the first of those changed at the same moment).
    static int newestOf(const QStringList& paths);

private:
    QStringList paths_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace quarrow
