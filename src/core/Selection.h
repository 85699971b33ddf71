#pragma once

#include <QString>
#include <QVector>

#include "core/AppState.h"
#include "core/Rows.h"

namespace quarrow {

struct SelectionResult {
    QString name;          // the current row's name when anything is selected, else empty
    QString selectedText;  // "Selected:" label: " 2 Files 1,234 bytes (1.2 KiB)"
};

// Rebuild the batch list from the selected rows in table order. currentRow is the
// 0-based index of the table's current row, -1 for none. Sets state.Dolist and LastIndex.
SelectionResult UpdateSelection(AppState& state, const QVector<FileRow>& rows,
                                const QVector<bool>& selected, int currentRow,
                                const QString& currentDir);

}  // namespace quarrow
