/*
 * Stands in for the window on a terminal: questions are answered from the options or from stdin,
 * and messages go to stderr. New entries of the status of files go to logOut_, each printed once
 * by counting what was already written. Ctrl-C only sets a flag, which SetStatus and processEvents
 * pass on to the state as AbortFlag. The progress line is redrawn in place, so other output clears
 * it first.
 */
#include "app/cli/TerminalUi.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

namespace quarrow::cli {

namespace {

// The handler does nothing but set this flag, because little else is allowed inside a signal
// handler; the type makes the write atomic with respect to the signal.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

void writeLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

}  // namespace

// Replaces control characters so that text from an archive can neither break a line nor steer the
// terminal. A line feed (10) becomes \x0a and a tab \x09, which also keeps the tabs between the
// columns of a row unambiguous.
QString OneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            out +=
                QStringLiteral("\\x") + QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

TerminalUi::TerminalUi(AppState& state, Answers answers)
    : state_(state), answers_(std::move(answers)), description_(answers_.description) {
    stderrIsTerminal_ = ::isatty(STDERR_FILENO) == 1;
}

// sa_flags stays 0, without SA_RESTART, so Ctrl-C at a question interrupts the read; fgets then
// returns null and askYesNo answers no.
void TerminalUi::installInterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminalUi::interrupted() {
    return gInterrupted != 0;
}

void TerminalUi::SetStatus(const QString& text) {
    flushStatusOfFiles();
    if (gInterrupted) state_.AbortFlag = true;
    // Needed although the flush comes first: with nothing new to print, flushStatusOfFiles returns
    // before it clears the progress line.
    clearProgressLine();
    writeLine(stderr, OneLine(text));
}

void TerminalUi::processEvents() {
    // The batch loops read AbortFlag between entries; keep it set once Ctrl-C came, since
    // an operation clears it when it starts.
    if (gInterrupted) state_.AbortFlag = true;
    flushStatusOfFiles();
}

MsgAnswer TerminalUi::messageBox(const MessageBox& box) {
    flushStatusOfFiles();
    clearProgressLine();
    if (box.buttons == MsgButtons::Ok) {
        // An error or a warning counts as something not done, while other notices with only an Ok
        // button are just printed.
        if (box.icon == MsgIcon::Critical || box.icon == MsgIcon::Warning) ++notDone_;
        writeLine(stderr,
                  box.title.isEmpty() ? box.text : box.title + QStringLiteral(": ") + box.text);
        return MsgAnswer::Ok;
    }
    const bool yes =
        askYesNo(box.title.isEmpty() ? box.text : box.title + QStringLiteral(": ") + box.text);
    return yes ? MsgAnswer::Yes : MsgAnswer::No;
}

// The --yes answer wins before the terminal is looked at, so scripts can run without one.
// Otherwise only a line starting with y or Y agrees; an empty line, end of input or a failed read
// means no.
bool TerminalUi::askYesNo(const QString& question) {
    if (answers_.yes) return true;
    if (::isatty(STDIN_FILENO) != 1) {
        // What was asked for was not done: the command does not count as a success.
        ++notDone_;
        writeLine(stderr, question + QStringLiteral(" [y/N] no (no terminal)"));
        return false;
    }
    const QByteArray prompt = (question + QStringLiteral(" [y/N] ")).toUtf8();
    std::fwrite(prompt.constData(), 1, size_t(prompt.size()), stderr);
    // The prompt has no line feed, so it is flushed to be on screen before the read waits.
    std::fflush(stderr);
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin)) return false;
    return line[0] == 'y' || line[0] == 'Y';
}

void TerminalUi::setOverallValue(int value) {
    overallValue_ = value;
    filePercent_ = 0;
}

void TerminalUi::setFileProgress(int percent) {
    filePercent_ = percent;
    // The percentage is stored either way, but drawn only on a terminal and while the status frame
    // is visible, so redirected output gets no carriage returns.
    if (!stderrIsTerminal_ || !busy_) return;
    // The carriage return overwrites the previous line, and the trailing spaces cover what is left
    // of a longer one, as when 100% is followed by 5%. The count starts at 1 and is capped: value
    // 2 of 5 shows archive 3, and value 5 of 5 still shows 5.
    const QString line = QStringLiteral("\r  archive %1 of %2, %3%   ")
                             .arg(std::min(overallValue_ + 1, std::max(overallMax_, 1)))
                             .arg(overallMax_)
                             .arg(percent);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    progressShown_ = true;
}

void TerminalUi::clearProgressLine() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", stderr);
    progressShown_ = false;
}

void TerminalUi::setStatusFrameVisible(bool visible) {
    busy_ = visible;
    if (!visible) clearProgressLine();
}

QString TerminalUi::currentDir() const {
    QString dir = QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

void TerminalUi::removeContentsRow(int index) {
    contents_.remove(index);
}

std::optional<QString> TerminalUi::chooseDirectory(const QString& title, const QString&,
                                                   const QString&) {
    // A picker cannot be shown here, so a missing option ends the command with a UsageError that
    // carries the picker's title.
    if (!answers_.directory) throw UsageError(("--to DIR is needed (" + title + ")").toStdString());
    return answers_.directory;
}

std::optional<ExtractChoice> TerminalUi::chooseExtract() {
    if (!answers_.extract) throw UsageError("--to DIR is needed");
    return answers_.extract;
}

int TerminalUi::askFileExists(const FileFacts& existing, const FileFacts& incoming) {
    const QString question = QStringLiteral("Replace %1 (%2 bytes, %3) with %4 (%5 bytes, %6)?")
                                 .arg(existing.path, existing.size, existing.date, incoming.path,
                                      incoming.size, incoming.date);
    clearProgressLine();
    // Tested before askYesNo, which would turn the general yes into 1; the caller gets 2 for it, 1
    // for a yes to this file and 0 for no.
    if (answers_.yes) return 2;
    return askYesNo(question) ? 1 : 0;
}

QStringList TerminalUi::chooseOpenFiles(const QString& title, const QString&, bool multiSelect) {
    if (answers_.openFiles.isEmpty())
        throw UsageError(("a file option is needed (" + title + ")").toStdString());
    // A picker for a single file gets only the first of the files given.
    return multiSelect ? answers_.openFiles : answers_.openFiles.mid(0, 1);
}

QString TerminalUi::chooseSaveFile(const QString& title, const QString&) {
    if (!answers_.saveFile)
        throw UsageError(("--out FILE is needed (" + title + ")").toStdString());
    return *answers_.saveFile;
}

bool TerminalUi::openWithDesktop(const QString& path) {
    writeLine(stderr, QStringLiteral("not opening %1: no desktop here").arg(OneLine(path)));
    return false;
}

// Prints the messages and rows added since the last call, messages first, and returns how many
// lines that made. The two counters remember the position in each list, so frequent calls repeat
// nothing.
int TerminalUi::flushStatusOfFiles() {
    const StatusOfFiles& log = state_.statusOfFiles;
    // A list shorter than its counter was emptied in between, so it is printed from the start:
    // with 5 rows printed and 2 now present, both are new.
    if (log.badZips.size() < printedRows_) printedRows_ = 0;
    if (log.messages.size() < printedMessages_) printedMessages_ = 0;
    int printed = 0;
    if (printedRows_ == log.badZips.size() && printedMessages_ == log.messages.size()) return 0;
    clearProgressLine();
    for (; printedMessages_ < log.messages.size(); ++printedMessages_, ++printed)
        writeLine(logOut_, OneLine(log.messages[printedMessages_]));
    for (; printedRows_ < log.badZips.size(); ++printedRows_, ++printed) {
        const BadZipRow& row = log.badZips[printedRows_];
        writeLine(logOut_, OneLine(row.status) + QLatin1Char('\t') + OneLine(row.fileName) +
                              QLatin1Char('\t') + OneLine(row.size) + QLatin1Char('\t') +
                              OneLine(row.date));
    }
    // Pushes the lines out at once, so they keep their place relative to what is written to stderr
    // next.
    std::fflush(logOut_);
    return printed;
}

}  // namespace quarrow::cli
