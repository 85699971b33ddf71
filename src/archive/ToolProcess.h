#pragma once

// The outside programs the read-only engines run (arj, lsar, unar, unace): found on PATH or by
// their path, started without a shell in the engine's private folder, with no input.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "archive/ConfinedExtract.h"
#include "core/Handles.h"

namespace quarrow {

class EntryProgress;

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

// The file a tool wrote for an entry into outDir, found by the bytes of its stored name (the
// tools write them as they are, a DOS code page's included), following no link; -1 when it
// is not there. The folder that holds it and its name there, when asked for.
int OpenWrittenByTool(const QString& outDir, const QByteArray& rawName, Fd* leafFolder = nullptr,
                      QByteArray* leafName = nullptr);

// The file a tool wrote (fd, reached without following any link, closed here) fed to the
// sink, within budget: past it the extraction stops with 260.
ReadVerdict ReadWrittenFile(int fd, const EntrySink& sink, qint64& budget, EntryProgress& progress,
                            qint16& stop);

}  // namespace quarrow
