/*
 * Lists archives with size and date, the newest preselected, and reports the path the user chose
 * to keep. It only asks: no file is moved or deleted here. The rows stand in the order of the
 * paths given, and kept() turns the current row back into a path by that order.
 */
#include "ui/KeepOneDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QHeaderView>
#include <QTreeWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quarrow {

// Only a strictly later date replaces the candidate, so among equal dates the first path wins. An
// empty list also gives 0, so the index needs a check before use.
int KeepOneDialog::newestOf(const QStringList& paths) {
    int newest = 0;
    for (int i = 1; i < paths.size(); ++i)
        if (QFileInfo(paths[i]).lastModified() > QFileInfo(paths[newest]).lastModified()) newest = i;
    return newest;
}

KeepOneDialog::KeepOneDialog(const QStringList& paths, QWidget* parent) : QDialog(parent), paths_(paths) {
    setObjectName(QStringLiteral("FrmKeepOne"));
    setWindowTitle(QStringLiteral("Keep One, Trash the Others"));
    auto* intro = new QLabel(QStringLiteral("These archives hold the same files. Choose the one to keep; "
                                            "the others go to the trash."),
                             this);
    intro->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("LstKeepOne"));
    list_->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Last Changed")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    const QLocale locale;
    const int newest = newestOf(paths);
    // Row i must stay paths_[i]; sorting the list would make kept() return the wrong path.
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        auto* item = new QTreeWidgetItem(
            list_, {info.fileName(), locale.toString(info.size()),
                    locale.toString(info.lastModified(), QLocale::ShortFormat) +
                        (i == newest ? QStringLiteral("  (newest)") : QString())});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The column shows the bare file name, which can be the same in two folders; the full path
        // tells them apart.
        item->setToolTip(0, paths[i]);
    }
    for (int c = 0; c < 3; ++c) list_->resizeColumnToContents(c);
    list_->setCurrentItem(list_->topLevelItem(newest));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* keep = buttons->addButton(QStringLiteral("Keep This One"), QDialogButtonBox::AcceptRole);
    keep->setObjectName(QStringLiteral("CmdKeepOne"));
    keep->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    // Height grows by 24 a row up to 12 rows: 3 paths give 212, 12 or more give 428.
    resize(560, 140 + 24 * int(std::min<qsizetype>(paths.size(), 12)));
}

// Gives the current row's path after Cancel too, so the dialog's result must be checked first.
// With no current row the index is -1 and the path empty.
QString KeepOneDialog::kept() const {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    return row >= 0 && row < paths_.size() ? paths_[row] : QString();
}

}  // namespace quarrow
