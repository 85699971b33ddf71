/*
 * Puts the names of the selected contents rows into a list held in the session's state; both
 * commands share one routine and differ only in the list they pass.
 */
#include "batch/NameLists.h"

#include <algorithm>

#include "batch/ContentsCommands.h"
#include "core/Config.h"

namespace quarrow {

void AddSelectedNames(Session& session, QStringList& list) {
    Ui& ui = session.ui;
    const QVector<ContentsRow> rows = ui.contentsRows();
    for (int index : SelectedRowIndexes(ui, rows)) {
        const QString& name = rows[index].name;
        // Checked against the list as it grows, so a second selected row of the same name is
        // reported. A listed "info.nfo" also blocks "info".
        const bool listed = std::any_of(list.cbegin(), list.cend(), [&](const QString& entry) {
            return entry.startsWith(name, Qt::CaseInsensitive);
        });
        if (listed)
            ui.messageBox(
                {kAlreadyListedText, QString(), MsgButtons::Ok, MsgIcon::None, MsgAnswer::Ok});
        else
            list << name;
    }
    SaveConfig(session.state, ui);
    ui.configChanged();
}

void AddToNfoList(Session& session) {
    AddSelectedNames(session, session.state.NfoList);
}

void AddToShitlist(Session& session) {
    AddSelectedNames(session, session.state.Shitlist);
}

}  // namespace quarrow
