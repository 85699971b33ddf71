#pragma once

#include <QWidget>

class QProgressBar;

namespace quarrow {

// The pop-up "Getting Requested Resources (Wait)" (FrmStats) shown while a large directory
// is scanned. Not modal: it only shows that the scan moves.
class ScanProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressWindow(QWidget* parent = nullptr);
    QProgressBar* bar() const { return bar_; }

private:
    QProgressBar* bar_;
};

}  // namespace quarrow
