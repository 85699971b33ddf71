#include "app/cli/BatchCommands.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "batch/AddtoZip.h"
#include "batch/DoDizs.h"
#include "batch/DoFileOp.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/DoUnZip.h"
#include "batch/DraftDiz.h"
#include "batch/MakeList.h"
#include "batch/Preview.h"
#include "batch/TextPictures.h"
#include "batch/UpdateComments.h"
#include "core/JsonLine.h"
#include "core/TextPicture.h"

namespace quarrow::cli {

namespace {

void printLine(const QString& text) {
    PrintLine(stdout, text);
}

// One archive's result as a JSON line: its path, the verdict ("good", "bad", "skipped" when
// some files could not be tested, "failed" when a step of process was not done), the engine
// code that decided it and the message lines without the path in front.
QString recordJson(const QString& archive, const ArchiveRecord& record) {
    QStringList messages;
    const QString prefix = archive + QStringLiteral("  ");
    for (const QString& line : record.log.messages)
        messages << (line.startsWith(prefix) ? line.mid(prefix.size()) : line);
    return JsonLine()
        .add(QStringLiteral("archive"), archive)
        .add(QStringLiteral("verdict"), VerdictName(record.verdict.value_or(Verdict::Done)))
        .add(QStringLiteral("code"), int(record.code))
        .add(QStringLiteral("messages"), messages)
        .text();
}

// "Good Files: 3  Bad Files: 1", with the archives counted apart from both after them when
// there are any: "  Unsupported Files: 1  Encrypted Files: 2".
QString countsSummary(const BatchTotals& end) {
    QString text = QStringLiteral("Good Files: %1  Bad Files: %2").arg(end.good).arg(end.bad);
    if (end.unsupported > 0) text += QStringLiteral("  Unsupported Files: %1").arg(end.unsupported);
    if (end.encrypted > 0) text += QStringLiteral("  Encrypted Files: %1").arg(end.encrypted);
    // The rest of the batch, so that the counts add up to it: archives neither good nor bad
    // (a step of process not done), and those of a format that cannot be changed.
    const int withProblems =
        end.done - end.good - end.bad - end.unsupported - end.encrypted - end.notChangeable;
    if (withProblems > 0) text += QStringLiteral("  With Problems: %1").arg(withProblems);
    if (end.notChangeable > 0)
        text += QStringLiteral("  Skipped: %1 (only ZIP archives can be changed)")
                    .arg(end.notChangeable);
    return text;
}

// What a batch command prints after its status-of-files lines.
enum class Summary { None, Counts, BadFiles };

// What every command of this file sets up: --json's record lines on standard output (the log
// then on standard error), the comment file, the batch, the description, Ctrl-C as Abort.
Session& prepare(Console& console, const Command& cmd) {
    AppState& state = console.state;
    Session& session = console.session();
    if (cmd.json) {
        console.ui.setLogStream(stderr);
        session.recordListener = [](int, const QString& archive, const ArchiveRecord& record) {
            printLine(recordJson(archive, record));
            std::fflush(stdout);
        };
    }
    if (!cmd.commentFile.isEmpty()) state.settings.CommentFile = cmd.commentFile;
    state.Dolist = cmd.archives;
    state.DizSource = cmd.diz;
    TerminalUi::installInterruptHandler();
    return session;
}

// The command's archives as the batch of operation.
int runBatch(Command& cmd, const std::function<void(Session&)>& operation, Summary summary) {
    Console console(cmd, cmd.answers);
    TerminalUi& ui = console.ui;
    Session& session = prepare(console, cmd);
    operation(session);
    ui.flushStatusOfFiles();
    const SessionOutcome outcome = session.outcome();
    const BatchTotals end = outcome.lastBatch.value_or(BatchTotals{});
    if (summary == Summary::BadFiles && end.bad > 0)
        printLine(QStringLiteral("Bad Files: %1").arg(end.bad));
    // Existing files kept (--overwrite never, a No) are counted, not taken for failures.
    if (summary == Summary::BadFiles && end.skipped > 0)
        printLine(QStringLiteral("Kept Files: %1").arg(end.skipped));
    const bool counts = summary == Summary::Counts;
    if (counts) {
        const QString text = countsSummary(end);
        if (cmd.json) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        } else {
            printLine(text);
        }
    }
    std::fflush(stdout);
    return ExitStatus(outcome, {.mustBeGood = counts ? int(cmd.archives.size()) : -1,
                                 .interrupted = TerminalUi::interrupted()});
}

// Each archive previewed and its description's or NFO's picture written; 1 when any archive
// gave none.
int renderPictures(const Command& cmd, Session& session) {
    AppState& state = session.state;
    auto& ui = static_cast<TerminalUi&>(session.ui);
    if (!cmd.pngDir.isEmpty() && !QDir().mkpath(cmd.pngDir)) {
        std::fprintf(stderr, "quarrow-cli: cannot make the directory %s\n",
                     cmd.pngDir.toLocal8Bit().constData());
        return 1;
    }
    bool failed = false;
    const auto fail = [&](const QString& archive, const QString& why) {
        std::fprintf(stderr, "quarrow-cli: %s: %s\n", OneLine(archive).toLocal8Bit().constData(),
                     OneLine(why).toLocal8Bit().constData());
        failed = true;
    };
    for (const QString& archive : cmd.archives) {
        if (!QFileInfo(archive).isFile()) {
            fail(archive, QStringLiteral("no such archive"));
            continue;
        }
        state.CmdArgs[1] = archive;
        state.CmdArgCount = 1;
        if (cmd.encoding != EncodingChoice::Auto) state.TextEncodings.insert(archive, cmd.encoding);
        OpenArchiveView(session);
        ReleaseText source;
        if (cmd.pictureOf) {
            source = PictureSource(session, *cmd.pictureOf);
        } else {
            source = PictureSource(session, TextKind::Description);
            if (source.isNull()) source = PictureSource(session, TextKind::Nfo);
        }
        if (source.isNull()) {
            fail(archive, !cmd.pictureOf ? QStringLiteral("no description and no NFO to draw")
                          : *cmd.pictureOf == TextKind::Nfo ? QStringLiteral("no NFO to draw")
                                                            : QStringLiteral("no description to draw"));
            continue;
        }
        const QString base = cmd.pngDir + QLatin1Char('/') + QFileInfo(archive).completeBaseName();
        const QString out = cmd.pngOut.isEmpty() ? base + QStringLiteral(".png") : cmd.pngOut;
        const auto draw = [&](const ReleaseText& text, const QString& path) {
            PictureOptions options = PictureOptionsOf(state, text);
            options.scale = cmd.scale;
            options.transparent = options.transparent || cmd.transparent;
            const QString error = WriteTextPicture(text, path, options);
            if (!error.isEmpty())
                fail(archive, error);
            else
                printLine(OneLine(path));
        };
        // Every page of the archive's texts at once: the NFO beside the description.
        if (!cmd.pngDir.isEmpty() && !cmd.pictureOf) {
            for (const PagePicture& picture : PagePictures(session, archive, cmd.pngDir))
                draw(picture.source, picture.path);
        } else {
            draw(source, out);
        }
    }
    ui.flushStatusOfFiles();
    std::fflush(stdout);
    return failed || TerminalUi::interrupted() ? 1 : 0;
}

}  // namespace

int RunTest(Command& cmd) { return runBatch(cmd, DoTest, Summary::Counts); }
int RunProcess(Command& cmd) { return runBatch(cmd, DoProcess, Summary::Counts); }
int RunExtract(Command& cmd) { return runBatch(cmd, DoUnZip, Summary::BadFiles); }
int RunAddDiz(Command& cmd) { return runBatch(cmd, DoDizs, Summary::None); }
int RunAdd(Command& cmd) { return runBatch(cmd, AddtoZip, Summary::None); }
int RunComment(Command& cmd) { return runBatch(cmd, UpdateComments, Summary::None); }
int RunList(Command& cmd) {
    return runBatch(cmd, [&cmd](Session& s) { MakeListAs(s, cmd.listLayout); }, Summary::None);
}
int RunDelete(Command& cmd) {
    return runBatch(cmd, [](Session& s) { DoFileOp(s, 0); }, Summary::None);
}
int RunCopy(Command& cmd) {
    return runBatch(cmd, [](Session& s) { DoFileOp(s, 1); }, Summary::None);
}
int RunMove(Command& cmd) {
    return runBatch(cmd, [](Session& s) { DoFileOp(s, 2); }, Summary::None);
}

int RunContents(Command& cmd) {
    Console console(cmd, cmd.answers);
    TerminalUi& ui = console.ui;
    prepare(console, cmd);
    const QString& archive = cmd.archives[0];
    if (!QFileInfo(archive).isFile()) {
        std::fprintf(stderr, "quarrow-cli: %s: no such archive\n", archive.toLocal8Bit().constData());
        return 1;
    }
    console.state.ZipName = archive;
    ui.clearContents();
    ZipEngine& engine = console.engine();
    engine.FileSpec = QStringLiteral("*.*");
    engine.ArchivePath = archive;
    const qint16 code = engine.ListContents();
    const ContentsStore& rows = ui.contents();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        QStringList fields;
        for (int field = 0; field < ContentsStore::FieldCount; ++field)
            fields << OneLine(rows.text(row, ContentsStore::Field(field)));
        printLine(fields.join(QLatin1Char('\t')));
    }
    ui.flushStatusOfFiles();
    return code == 0 ? 0 : 1;
}

int RunPreview(Command& cmd) {
    Console console(cmd, cmd.answers);
    AppState& state = console.state;
    TerminalUi& ui = console.ui;
    Session& session = prepare(console, cmd);
    const QString& archive = cmd.archives[0];
    state.CmdArgs[1] = archive;
    state.CmdArgCount = 1;
    if (cmd.encoding != EncodingChoice::Auto) state.TextEncodings.insert(archive, cmd.encoding);
    const bool readWhole = OpenArchiveView(session);
    // "No File Iddiz" has no line end of its own; the next heading must not join it.
    const auto printText = [](const QString& text) {
        std::fputs(text.toUtf8().constData(), stdout);
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
    };
    // A SAUCE record is not part of the text: its fields follow on a line of their own.
    const auto printSauce = [](const ReleaseText& source) {
        if (source.sauce) printLine(QStringLiteral("== Sauce: ") + OneLine(SauceLine(*source.sauce)));
    };
    printLine(QStringLiteral("== File_id.diz"));
    printText(ui.descriptionText());
    printSauce(state.DizSource);
    printLine(QStringLiteral("== Nfo: ") + OneLine(NfoHeading(state, ui.nfoCaption())));
    printText(ui.nfoText());
    printSauce(state.NfoSource);
    if (const QString others = OtherNfosLine(state); !others.isEmpty()) printLine(OneLine(others));
    ui.flushStatusOfFiles();
    return QFileInfo(archive).isFile() && readWhole ? 0 : 1;
}

int RunDraftDiz(Command& cmd) {
    Console console(cmd, cmd.answers);
    Session& session = prepare(console, cmd);
    const QString& archive = cmd.archives[0];
    QString error;
    const QString draft = QFileInfo(archive).isFile() ? DraftDizOfArchive(session, archive, &error)
                                                      : QString();
    if (!QFileInfo(archive).isFile()) error = QStringLiteral("no such archive");
    if (draft.isEmpty()) {
        std::fprintf(stderr, "quarrow-cli: %s: %s\n", OneLine(archive).toLocal8Bit().constData(),
                     OneLine(error).toLocal8Bit().constData());
        return 1;
    }
    std::fputs(draft.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

int RunRender(Command& cmd) {
    Console console(cmd, cmd.answers);
    return renderPictures(cmd, prepare(console, cmd));
}

}  // namespace quarrow::cli
