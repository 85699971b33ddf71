#pragma once

#include <QDialog>
#include <optional>

#include "core/Ui.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quarrow {

// "Save as PNG": the text shown into a file, or every text of the archive (the description
// and the NFO, as quarrow-cli render --png-dir draws them) into a folder; the scale and a
// transparent background. "Browse..." asks the window's file or folder dialog; a file typed
// in that exists is replaced only on Yes.
class PictureDialog : public QDialog {
    Q_OBJECT
public:
    // Modal; nullopt for Cancel or the window frame.
    static std::optional<PictureChoice> choose(Ui& ui, const PictureChoice& start, bool bothTexts,
                                               QWidget* parent);

    PictureDialog(Ui& ui, const PictureChoice& start, bool bothTexts, QWidget* parent = nullptr);

    // What the controls say now.
    PictureChoice choice() const;
    std::optional<PictureChoice> result() const { return result_; }

private:
    void modeChanged();
    void browse();
    void save();

    Ui& ui_;
    QRadioButton* oneText_ = nullptr;
    QRadioButton* everyPage_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QSpinBox* scale_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    // The path each choice had, kept across a change of the choice.
    QString filePath_, folderPath_;
    // A file the save dialog chose, which asked about replacing it already.
    QString browsedFile_;
    std::optional<PictureChoice> result_;
};

}  // namespace quarrow
