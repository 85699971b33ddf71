#pragma once

// The outside programs the read-only engines run (arj, lsar, unar): found on PATH or by
// their path, started without a shell in the engine's private folder, with no input.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quarrow {

// Starts tool (a name looked up on PATH, or a path) with args in workDir under env; false
// when it is not there or does not start.
bool StartTool(const QString& tool, const QStringList& args, const QString& workDir,
               const QProcessEnvironment& env, QProcess& p);

// Kills the program on every way out of a reading before it has finished: nothing more of
// it is wanted then.
struct StopToolOnExit {
    QProcess& p;
    ~StopToolOnExit() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

}  // namespace quarrow
