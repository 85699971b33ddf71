/*
 * Finds the help text near the program and opens it in the desktop's viewer, with one prepared
 * warning box serving both ways this can fail.
 */
#include "batch/Help.h"

#include <QDir>
#include <QFileInfo>

namespace quarrow {

namespace {

const QString kHelpName = QStringLiteral("readme.txt");
// Installed, the help text lives in the documentation directory beside bin/.
const QString kInstalledDocDir = QStringLiteral("../share/doc/quarrow");

}  // namespace

QString FindHelpFile(const QString& programDir) {
    // QDir takes an empty path as the current directory, where an unrelated readme.txt could be
    // found.
    if (programDir.isEmpty()) return {};
    const QDir dir(programDir);
    // The first hit wins: for /opt/q/bin, /opt/q/bin/readme.txt is tried before
    // /opt/q/share/doc/quarrow/readme.txt, whose ".." step cleanPath() removes.
    for (const QString& candidate :
         {dir.filePath(kHelpName), dir.filePath(kInstalledDocDir + QLatin1Char('/') + kHelpName)}) {
        const QFileInfo info(candidate);
        if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

bool OpenHelp(const AppState& state, Ui& ui) {
    MessageBox box;
    box.title = QStringLiteral("Help  on Quarrow");
    box.icon = MsgIcon::Warning;
    const QString path = FindHelpFile(state.ProgramDir);
    if (path.isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a directory name that contains
        // "%1" is shown unchanged.
        box.text = QStringLiteral("The help file %1 was not found in %2.")
                       .arg(kHelpName,
                            QDir::toNativeSeparators(state.ProgramDir.isEmpty()
                                                         ? QStringLiteral("the program's directory")
                                                         : state.ProgramDir));
        ui.messageBox(box);
        return false;
    }
    if (!ui.openWithDesktop(path)) {
        box.text = QStringLiteral(
                       "No program to show text files could be started. The help "
                       "file is %1.")
                       .arg(QDir::toNativeSeparators(path));
        ui.messageBox(box);
        return false;
    }
    return true;
}

}  // namespace quarrow
