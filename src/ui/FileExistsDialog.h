#pragma once

#include <QDialog>

#include "core/Ui.h"

namespace quarrow {

// The "File Already Exists" prompt (FrmExist): the existing file beside "Replace file:",
// the incoming one beside "With:", each with path, size (grouped as the file table shows it)
// and date.
class FileExistsDialog : public QDialog {
    Q_OBJECT
public:
    enum Answer { No = 0, Yes = 1, YesToAll = 2, NoToAll = 3 };

    // Modal: 1 "YES", 2 "YES to ALL", 0 "NO", 3 "NO to ALL"; the window frame counts as "NO".
    static int ask(const FileFacts& existing, const FileFacts& incoming, QWidget* parent);

    FileExistsDialog(const FileFacts& existing, const FileFacts& incoming,
                     QWidget* parent = nullptr);
    int answer() const { return answer_; }

private:
    int answer_ = No;
};

}  // namespace quarrow
