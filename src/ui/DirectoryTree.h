#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace quarrow {

// The dialogs' directory list: a tree of directories (hidden ones left out) opened down to
// the directory shown. Choosing a node makes it the directory shown.
class DirectoryTree : public QTreeView {
    Q_OBJECT
public:
    explicit DirectoryTree(QWidget* parent = nullptr);

    QString currentDir() const { return current_; }
    // Show dir (made absolute and clean); a directory that does not exist changes nothing.
    // Emits dirChanged when the directory shown changes.
    bool setCurrentDir(const QString& dir);

signals:
    void dirChanged(const QString& dir);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nodeChosen(const QModelIndex& index);
    // Open the tree down to the directory shown and bring it into view, until the user
    // takes over.
    void showCurrent();
    // showCurrent once the events now pending are handled; many calls make one.
    void showCurrentSoon();

    QFileSystemModel* model_ = nullptr;
    QString current_;
    bool following_ = false;
    bool showPending_ = false;
};

}  // namespace quarrow
