/*
 * Builds a small tool window around one progress bar, with a title but no close button requested,
 * and leaves the bar's range and value to users of bar().
 */
#include "ui/ScanProgressWindow.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace quarrow {

ScanProgressWindow::ScanProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("FrmStats"));
    setWindowTitle(QStringLiteral("Getting Requested Resources (Wait)"));
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    setMinimumWidth(360);
}

}  // namespace quarrow
