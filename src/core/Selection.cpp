#include "core/Selection.h"

#include "core/DirectoryScan.h"
#include "core/FileHelpers.h"

namespace quarrow {

SelectionResult UpdateSelection(AppState& state, const QVector<FileRow>& rows,
                                const QVector<bool>& selected, int currentRow,
                                const QString& currentDir) {
    SelectionResult result;
    state.Dolist.clear();
    int count = 0;
    qint64 total = 0;
    const bool currentSelected = currentRow >= 0 && currentRow < rows.size() &&
                                 currentRow < selected.size() && selected[currentRow];
    for (int i = 0; i < rows.size() && i < selected.size(); ++i) {
        if (!selected[i]) continue;
        state.Dolist << JoinPath(currentDir, rows[i].name);
        ++count;
        total += rows[i].size;
        // The current row when it is part of the selection; otherwise (nothing focused,
        // or the focus on an unselected row, as after "Select All Files" on a table never
        // clicked) the first selected row, so that the name shown is always in the batch.
        if (count == 1) result.name = currentSelected ? rows[currentRow].name : rows[i].name;
        state.LastIndex = int(i + 1);
    }
    result.selectedText = QStringLiteral(" %1 Files %2").arg(count).arg(ByteTotalText(total));
    return result;
}

}  // namespace quarrow
