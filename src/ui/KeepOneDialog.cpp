#include "ui/KeepOneDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow {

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
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("LstKeepOne"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    const QLocale locale;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        auto* item = new QListWidgetItem(QStringLiteral("%1    %2 bytes    %3")
                                             .arg(info.fileName(), locale.toString(info.size()),
                                                  locale.toString(info.lastModified(), QLocale::ShortFormat)),
                                         list_);
        item->setToolTip(path);
    }
    list_->setCurrentRow(newestOf(paths));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* keep = buttons->addButton(QStringLiteral("Keep This One"), QDialogButtonBox::AcceptRole);
    keep->setObjectName(QStringLiteral("CmdKeepOne"));
    keep->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(520, 260);
}

QString KeepOneDialog::kept() const {
    const int row = list_->currentRow();
    return row >= 0 && row < paths_.size() ? paths_[row] : QString();
}

}  // namespace quarrow
