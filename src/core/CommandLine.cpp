/*
 * Turns a typed text or a ready argument list into one form counted from 1. Both functions cap the
 * count, leave element 0 empty and hand the result to Store, so the state and the caller get the
 * same arguments.
 */
#include "core/CommandLine.h"

#include <algorithm>

namespace quarrow {

namespace {
void Store(AppState& state, const QStringList& args) {
    // Padded to at least kMaxCmdArgs + 1 elements, so an index up to kMaxCmdArgs is valid however
    // few arguments came.
    state.CmdArgs = QStringList(std::max<qsizetype>(kMaxCmdArgs, args.size() - 1) + 1);
    for (qsizetype i = 1; i < args.size(); ++i) state.CmdArgs[i] = args[i];
    state.CmdArgCount = qint16(args.size() - 1);
}
}  // namespace

QStringList ParseCommandLine(const QString& text, AppState& state, int maxArgs) {
    maxArgs = std::max(0, maxArgs);
    QStringList work(maxArgs + 1);
    int count = 0;
    bool inArgument = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            inArgument = false;
            continue;
        }
        if (!inArgument) {
            // With maxArgs 1, "a b" stops here at b and keeps a alone.
            if (count == maxArgs) break;
            ++count;
            inArgument = true;
        }
        work[count] += c;
    }
    work.resize(count + 1);
    Store(state, work);
    return work;
}

QStringList TakeArguments(const QStringList& arguments, AppState& state, int maxArgs) {
    maxArgs = std::max(0, maxArgs);
    QStringList kept{QString()};
    for (const QString& arg : arguments) {
        if (kept.size() - 1 == maxArgs) break;
        // An empty argument names nothing, as in the text form where it cannot arise.
        if (!arg.isEmpty()) kept << arg;
    }
    Store(state, kept);
    return kept;
}

}  // namespace quarrow
