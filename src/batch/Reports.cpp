/*
 * Turns engine result codes into wording filed under the current archive's name, and copies the
 * user's add settings into an engine. Both forms of ReportAddResult go through ReportZipResult and
 * that through ResultLineText, so the wording is decided in one place. The failure reason is read
 * from the engine while the line is built and does not travel with the code, so report a call
 * before using the engine again.
 */
#include "batch/Reports.h"

#include "archive/ResultMessages.h"

namespace quarrow {

QString ResultLineText(const ZipEngine& engine, int code, const QString& word) {
    // MultidiskMode only changes the text of a full disk, so it is read for nothing else.
    const bool multidisk = code == ZipResult::DiskFull && engine.MultidiskMode();
    QString message = ResultMessage(code, word, multidisk);
    if ((code == ZipResult::AccessDenied || code == ZipResult::Unsupported) &&
        !engine.FailureReason.isEmpty())
        message += QStringLiteral(" (") + engine.FailureReason + QLatin1Char(')');
    return message;
}

void ReportZipResult(AppState& state, const ZipEngine& engine, int code, const QString& word) {
    const QString message = ResultLineText(engine, code, word);
    // A code without a message adds nothing, so the list never gets a line holding only the
    // archive's name.
    if (message.isEmpty()) return;
    state.statusOfFiles.messages << state.ZipName + QStringLiteral("  ") + message;
}

void ReportAddResult(AppState& state, Ui& ui, const ZipEngine& engine, int code) {
    ReportAddResult(state, [&ui](const MessageBox& box) { ui.messageBox(box); }, engine, code);
}

void ReportAddResult(AppState& state, const std::function<void(const MessageBox&)>& notice,
                     const ZipEngine& engine, int code) {
    // A negative code passes both tests and leaves neither a line nor a notice.
    if (code > 0) ReportZipResult(state, engine, code, QStringLiteral("adding"));
    if (code == 0 && engine.CloseBeforeTest()) {
        notice({QStringLiteral("Add operation completed. You can test the archive by "
                               "closing it first and then selecting the test option "
                               "from the menu."),
                QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
    }
}

void SetZipOptions(const AppState& state, ZipEngine& engine) {
    const Settings& s = state.settings;
    engine.SafeMode = s.SafeZipMode == 1;
    // This and KeepPaths follow the one IncludeDirs setting, and any value but 1 counts as off.
    engine.IncludeFolders = s.IncludeDirs == 1;
    engine.KeepPaths = s.IncludeDirs == 1;
    engine.Recurse = s.RecurseDirs == 1;
    switch (s.CompressLevel) {
        case 9:
        case 2:
        case 1:
        case 0:
            engine.CompressLevel = s.CompressLevel;
            break;
        default:
            engine.CompressLevel = 2;
    }
}

}  // namespace quarrow
