/*
 * Asks whether an incoming file may replace an existing one, showing path, size and date of both.
 * The constructor lays out the two sides with one helper and the four buttons with another; every
 * button stores its own answer and then accepts the dialog. The static entry point runs it modally
 * and turns any other way of closing into "NO".
 */
#include "ui/FileExistsDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/DirectoryScan.h"
#include "ui/DialogParent.h"

namespace quarrow {

namespace {

// Wrapping lets long text grow downwards instead of widening the dialog, and the minimum width
// keeps wrapped text from being squeezed into a narrow column.
QLabel* ValueLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setMinimumWidth(440);
    return label;
}

// The size as the file table shows it ("4,467"), so the two files can be told apart at a
// glance and matched with their rows.
QString tableSize(const QString& plain) {
    // Text that is not a plain whole number, an empty string included, is shown unchanged instead
    // of as 0.
    bool ok = false;
    const qint64 n = plain.toLongLong(&ok);
    if (!ok) return plain;
    return n == 0 ? QStringLiteral("0") : SizeText(n);
}

}  // namespace

FileExistsDialog::FileExistsDialog(const FileFacts& existing, const FileFacts& incoming,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmExist"));
    setWindowTitle(QStringLiteral("File Already Exists"));

    auto* grid = new QGridLayout;
    // Fills three rows from the given one: path, size, date, with the caption beside the first
    // only. The prefix goes into the object names, so "Old" gives "TxtOldFileName".
    auto addSide = [&](int row, const QString& caption, const QString& prefix,
                       const FileFacts& facts) {
        auto* label = new QLabel(caption, this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(ValueLabel(QStringLiteral("Txt%1FileName").arg(prefix), facts.path, this),
                        row, 1);
        grid->addWidget(ValueLabel(QStringLiteral("Txt%1Size").arg(prefix), tableSize(facts.size),
                                   this),
                        row + 1, 1);
        grid->addWidget(ValueLabel(QStringLiteral("Txt%1Date").arg(prefix), facts.date, this),
                        row + 2, 1);
    };
    addSide(0, QStringLiteral("Replace file:"), QStringLiteral("Old"), existing);
    // The sides take rows 0 to 2 and 4 to 6; row 3 stays empty as a 12 pixel gap.
    grid->setRowMinimumHeight(3, 12);
    addSide(4, QStringLiteral("With:"), QStringLiteral("New"), incoming);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto addButton = [&](const QString& name, const QString& caption, int value) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        // The value is captured by copy because the click comes after the constructor's locals are
        // gone. "NO" accepts too, so Accepted means that a button was pressed, not that the file
        // may be replaced.
        connect(button, &QPushButton::clicked, this, [this, value] {
            answer_ = value;
            accept();
        });
        buttons->addWidget(button);
        return button;
    };
    addButton(QStringLiteral("Command1"), QStringLiteral("YES"), Yes);
    addButton(QStringLiteral("Command2"), QStringLiteral("YES to ALL"), YesToAll);
    // Keeping the existing file is the safe answer to a stray Enter.
    QPushButton* no = addButton(QStringLiteral("Command3"), QStringLiteral("NO"), No);
    // Auto-default is off for all four buttons, so the default does not follow the focus to a
    // "YES" button.
    no->setDefault(true);
    addButton(QStringLiteral("Command4"), QStringLiteral("NO to ALL"), NoToAll);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Ties the window to the size its contents ask for, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Escape and the window frame reject the dialog and give 0, while "NO to ALL" accepts it and gives
// 3.
int FileExistsDialog::ask(const FileFacts& existing, const FileFacts& incoming, QWidget* parent) {
    FileExistsDialog dialog(existing, incoming, DialogParent(parent));
    dialog.exec();
    return dialog.result() == QDialog::Accepted ? dialog.answer() : No;
}

}  // namespace quarrow
