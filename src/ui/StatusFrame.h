#pragma once

#include <QGroupBox>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarrow {

// The "File Status" frame (Frame3) that takes the place of the tab pages during a batch:
// the totals and counters, the overall and per-file bars and "Abort".
class StatusFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit StatusFrame(QWidget* parent = nullptr);

    QProgressBar* overallBar() const { return overall_; }  // ProgressBar1
    QProgressBar* fileBar() const { return file_; }        // ProgressBar2
    QPushButton* abortButton() const { return abort_; }    // Command15

    void setTotalText(const QString& text);
    void setFilesLeftText(const QString& text);
    void setGoodText(const QString& text);
    void setBadText(const QString& text);
    void setProgressBarsVisible(bool visible);
    void setCountersVisible(bool visible);
    // Entering: the totals, bars and an enabled "Abort" are shown. Leaving: all of them,
    // the counters included, are hidden.
    void setBusyParts(bool shown);

signals:
    // "Abort" was clicked; the button has already disabled itself.
    void abortRequested();

private:
    QLabel* totalCaption_;
    QLabel* total_;
    QLabel* leftCaption_;
    QLabel* left_;
    QLabel* goodCaption_;
    QLabel* good_;
    QLabel* badCaption_;
    QLabel* bad_;
    QProgressBar* overall_;
    QProgressBar* file_;
    QPushButton* abort_;
};

}  // namespace quarrow
