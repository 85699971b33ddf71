/*
 * Asks for the path, scale and background of a PNG export and hands back a PictureChoice. choose()
 * runs the dialog modally; the constructor fills the controls from the start choice, and save()
 * checks the path before it stores the result. One path field serves two modes, so the file path
 * and the folder path are remembered separately and swapped into the field when the mode changes.
 * Edits and picks from browse() reach the remembered path through the field's textChanged signal.
 */
#include "ui/PictureDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/TextPicture.h"
#include "ui/DialogParent.h"

namespace quarrow {

PictureDialog::PictureDialog(Ui& ui, const PictureChoice& start, bool bothTexts, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("PictureDialog"));
    setWindowTitle(QStringLiteral("Save as PNG"));

    oneText_ = new QRadioButton(QStringLiteral("This text, into a file"), this);
    oneText_->setObjectName(QStringLiteral("PictureOneText"));
    everyPage_ = new QRadioButton(QStringLiteral("Every text of the archive (NAME.png, NAME.nfo.png), into a folder"), this);
    everyPage_->setObjectName(QStringLiteral("PictureEveryPage"));
    // With a single text the folder mode cannot be chosen, and a start choice that asks for it
    // falls back to the file mode below.
    everyPage_->setEnabled(bothTexts);
    if (!bothTexts) everyPage_->setToolTip(QStringLiteral("The archive has only this text"));

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("PicturePath"));
    path_->setMinimumWidth(360);
    browse_ = new QPushButton(QStringLiteral("Browse..."), this);
    browse_->setObjectName(QStringLiteral("PictureBrowse"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse_);

    scale_ = new QSpinBox(this);
    scale_->setObjectName(QStringLiteral("PictureScale"));
    scale_->setRange(1, kMaxPictureScale);
    scale_->setSuffix(QStringLiteral("×"));
    scale_->setValue(qBound(1, start.scale, kMaxPictureScale));
    transparent_ = new QCheckBox(QStringLiteral("Transparent background"), this);
    transparent_->setObjectName(QStringLiteral("PictureTransparent"));
    transparent_->setChecked(start.transparent);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("PictureButtons"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Save:"), oneText_);
    form->addRow(QString(), everyPage_);
    auto* where = new QLabel(QStringLiteral("&Where:"), this);
    where->setBuddy(path_);
    form->addRow(where, pathRow);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(scale_);
    scaleRow->addStretch(1);
    form->addRow(QStringLiteral("Scale:"), scaleRow);
    form->addRow(QString(), transparent_);
    auto* note = new QLabel(QStringLiteral("Each picture is as wide as its text's SAUCE record says, "
                                           "in the font, letter spacing and aspect it names."), this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons_);

    // The start path belongs to one mode. "/out/a.png" for a file also gives the folder "/out"; a
    // start folder gives no file name, so the file path stays empty.
    filePath_ = start.everyPage ? QString() : start.path;
    folderPath_ = start.everyPage ? start.path : QFileInfo(start.path).path();
    // No folder is derived from an empty start path; both remembered paths then begin empty.
    if (start.path.isEmpty()) folderPath_.clear();
    (start.everyPage && bothTexts ? everyPage_ : oneText_)->setChecked(true);
    path_->setText(everyPage_->isChecked() ? folderPath_ : filePath_);

    // Connected after the first values are set, so filling the controls runs no handler. One
    // button of the pair is enough: they exclude each other, so each change of mode toggles
    // oneText_ too.
    connect(oneText_, &QRadioButton::toggled, this, &PictureDialog::modeChanged);
    connect(browse_, &QPushButton::clicked, this, &PictureDialog::browse);
    // Each edit goes to the path of the mode in force, as typed; the spaces around it are dropped
    // when choice() reads the field.
    connect(path_, &QLineEdit::textChanged, this, [this](const QString& text) {
        (everyPage_->isChecked() ? folderPath_ : filePath_) = text;
        buttons_->button(QDialogButtonBox::Save)->setEnabled(!text.trimmed().isEmpty());
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &PictureDialog::save);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The handler above has not run for the start text, so Save gets its first state by hand.
    buttons_->button(QDialogButtonBox::Save)->setEnabled(!path_->text().trimmed().isEmpty());
}

std::optional<PictureChoice> PictureDialog::choose(Ui& ui, const PictureChoice& start, bool bothTexts,
                                                   QWidget* parent) {
    PictureDialog dialog(ui, start, bothTexts, DialogParent(parent));
    dialog.exec();
    // This is the dialog's own optional, not QDialog's result code. It is filled in save() alone,
    // which makes every other way out a nullopt.
    return dialog.result();
}

PictureChoice PictureDialog::choice() const {
    PictureChoice choice;
    choice.everyPage = everyPage_->isChecked();
    choice.path = path_->text().trimmed();
    choice.scale = scale_->value();
    choice.transparent = transparent_->isChecked();
    return choice;
}

void PictureDialog::modeChanged() {
    // The other choice's path is kept as it was left.
    const bool folder = everyPage_->isChecked();
    // The textChanged handler stays silent during the swap, hence the explicit update of Save at
    // the end.
    path_->blockSignals(true);
    // The first change to folder mode proposes the typed file's folder: "/out/a.png" gives "/out",
    // a bare "a.png" gives ".". A folder already remembered is not replaced.
    if (folder && folderPath_.isEmpty() && !filePath_.isEmpty()) folderPath_ = QFileInfo(filePath_).path();
    path_->setText(folder ? folderPath_ : filePath_);
    path_->blockSignals(false);
    buttons_->button(QDialogButtonBox::Save)->setEnabled(!path_->text().trimmed().isEmpty());
}

void PictureDialog::browse() {
    if (everyPage_->isChecked()) {
        const std::optional<QString> dir =
            ui_.chooseDirectory(QStringLiteral("Save the Pictures in"), QStringLiteral("OK"), path_->text());
        if (dir && !dir->isEmpty()) path_->setText(*dir);
        return;
    }
    const QString file = ui_.chooseSaveFile(QStringLiteral("Save as PNG"), QStringLiteral("PNG pictures (*.png)"));
    if (file.isEmpty()) return;
    // Remembered so that save() does not ask about replacing it a second time. The comparison
    // there is by exact path, so an edited name is asked about again.
    browsedFile_ = file;
    path_->setText(file);
}

// Each failed check returns with the dialog still open and the input kept. A folder that does not
// exist yet passes.
void PictureDialog::save() {
    const PictureChoice now = choice();
    if (now.path.isEmpty()) return;
    const QFileInfo target(now.path);
    if (!now.everyPage && target.isDir()) {
        ui_.messageBox({now.path + QStringLiteral(" is a folder: name the picture's file."), QString(),
                        MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
        return;
    }
    if (now.everyPage && target.exists() && !target.isDir()) {
        ui_.messageBox({now.path + QStringLiteral(" is a file: name a folder for the pictures."), QString(),
                        MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
        return;
    }
    // A name without a suffix gets ".png" later and is asked about then.
    if (!now.everyPage && target.exists() && !target.suffix().isEmpty() && now.path != browsedFile_ &&
        ui_.messageBox({QStringLiteral("The file ") + now.path +
                            QStringLiteral(" already exists. Do you want to replace it?"),
                        QString(), MsgButtons::YesNo, MsgIcon::Question, MsgAnswer::No}) != MsgAnswer::Yes)
        return;
    result_ = now;
    accept();
}

}  // namespace quarrow
