#include "archive/ToolProcess.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace quarrow {

bool StartTool(const QString& tool, const QStringList& args, const QString& workDir,
               const QProcessEnvironment& env, QProcess& p) {
    const QString program = tool.contains(QLatin1Char('/'))
                                ? (QFileInfo(tool).isExecutable() ? tool : QString())
                                : QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return false;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    return p.waitForStarted(30000);
}

}  // namespace quarrow
