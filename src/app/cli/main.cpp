// quarrow-cli: the batch operations of Quarrow from a terminal and from scripts. It runs the
// very same operations as the desktop program, through a terminal implementation of the
// window interface.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <optional>

#include "app/cli/CheckCommands.h"
#include "app/cli/TerminalUi.h"
#include "batch/AddtoZip.h"
#include "batch/DoDizs.h"
#include "batch/DoFileOp.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/DoUnZip.h"
#include "batch/MakeList.h"
#include "batch/Preview.h"
#include "batch/Session.h"
#include "batch/TextPictures.h"
#include "batch/UpdateComments.h"
#include "core/Config.h"
#include "core/Cp437.h"
#include "core/JsonLine.h"
#include "core/ReleaseText.h"
#include "core/TextPicture.h"
#include "zip/LibzipEngine.h"
#include "zip/ZipEngine.h"

using namespace quarrow;
using quarrow::cli::Answers;
using quarrow::cli::TerminalUi;
using quarrow::cli::UsageError;

namespace {

const char kUsage[] =
    "usage: quarrow-cli [--config-dir DIR] [--yes] [--jobs N] COMMAND [OPTIONS] ARCHIVE...\n"
    "\n"
    "  test [--json] ARCHIVE...        test the archives in the given order\n"
    "  process [--json] ARCHIVE...     test, remove shitlist entries, replace the comment,\n"
    "                                  add your NFO (as configured)\n"
    "                                  --json: one JSON object per archive and line on\n"
    "                                  standard output (archive, verdict, code, messages),\n"
    "                                  in the given order; the log goes to standard error\n"
    "  extract --to DIR [--files SPEC] [--overwrite never|ask|always] [--full-paths] ARCHIVE...\n"
    "  add-diz --diz FILE ARCHIVE...   add FILE's bytes as each archive's file_id.diz\n"
    "  add --file PATH [--file PATH]... ARCHIVE...\n"
    "  comment [--comment-file FILE] ARCHIVE...\n"
    "  list --out FILE ARCHIVE...      append a text listing of the archives to FILE\n"
    "  contents ARCHIVE                the entries: Name, Date, Time, Size, Packed, Ratio, Path\n"
    "  preview [--encoding auto|cp437|utf-8|latin-1] ARCHIVE\n"
    "                                  the description and the NFO as UTF-8 plain text (ANSI\n"
    "                                  escapes played out, SAUCE fields on a line of their own)\n"
    "  render --png OUT [--diz|--nfo] [--scale N] [--encoding E] ARCHIVE\n"
    "  render --png-dir DIR [--diz|--nfo] [--scale N] [--encoding E] ARCHIVE...\n"
    "                                  a PNG picture of the description (--diz) or the NFO\n"
    "                                  (--nfo) as a VGA screen shows it; without either, the\n"
    "                                  description, else the NFO. --png-dir: DIR/NAME.png an\n"
    "                                  archive; --scale 1..8 enlarges\n"
    "  delete ARCHIVE...\n"
    "  copy --to DIR ARCHIVE...\n"
    "  move --to DIR ARCHIVE...\n"
    "  check [--json] [--jobs N] [--catalog DB] ARCHIVE...\n"
    "                                  check the releases: description rules, NFO, test,\n"
    "                                  sets and disk counts, duplicates, SFV, catalogue;\n"
    "                                  --json: an archive's object also has the verdict,\n"
    "                                  code and messages of its test\n"
    "  sfv --verify FILE               check the files an SFV file lists\n"
    "  sfv --create FILE ARCHIVE...    write an SFV file for the archives\n"
    "  catalog [--catalog DB] add ARCHIVE...   record the archives as released\n"
    "  catalog [--catalog DB] find ARCHIVE...  tell which were released before\n"
    "\n"
    "  --config-dir DIR   where quarrow.cfg, nfo.cfg, shitlist.cfg and paths.cfg are read\n"
    "                     (default: the desktop program's configuration directory)\n"
    "  --yes              answer every question Yes (replace existing files, delete)\n"
    "  --jobs N           archives worked on at the same time (default: the \"batch/jobs\"\n"
    "                     setting, else one per core); the output is the same for any N\n"
    "\n"
    "Without --yes questions are asked on the terminal; without a terminal the safe answer\n"
    "is taken (No: keep the existing file). Ctrl-C stops the batch within a moment, whatever\n"
    "the number of workers: a small archive in progress is finished, a large one is stopped\n"
    "inside and left as it was (process: one it has begun to write is finished).\n"
    "Exit status: 0 all good, 1 an archive was bad or a step failed, 2 usage error.\n"
    "check: 1 when something was found (notes alone do not count); catalog find: 1 when an\n"
    "archive is not in the catalogue.\n";

int usageError(const QString& reason) {
    std::fprintf(stderr, "quarrow-cli: %s\n\n%s", reason.toLocal8Bit().constData(), kUsage);
    return 2;
}

void printLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

struct Command {
    QString name;
    QString configDir;
    Answers answers;
    QStringList archives;
    QString commentFile;
    ReleaseText diz;                                  // add-diz: the file as read
    EncodingChoice encoding = EncodingChoice::Auto;   // preview, render --encoding
    QString pngOut, pngDir;                           // render
    std::optional<TextKind> pictureOf;                // render --diz / --nfo
    int scale = 1;
    int jobs = -1;                                    // --jobs; -1: the setting
    bool json = false;                                // test/process --json
};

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
QString countsSummary(const TerminalUi& ui) {
    QString text =
        QStringLiteral("Good Files: %1  Bad Files: %2").arg(ui.goodCount()).arg(ui.badCount());
    if (ui.unsupportedCount() > 0)
        text += QStringLiteral("  Unsupported Files: %1").arg(ui.unsupportedCount());
    if (ui.encryptedCount() > 0)
        text += QStringLiteral("  Encrypted Files: %1").arg(ui.encryptedCount());
    return text;
}

// "--jobs N": a count of 1 or more; 0 means one per core.
bool parseJobs(const QString& text, int* jobs) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n > 256) return false;
    *jobs = n;
    return true;
}

// Parses the options after the command; returns an error text, empty when fine.
QString parseOptions(const QStringList& args, Command& cmd) {
    ExtractChoice extract;
    bool extractWanted = cmd.name == QLatin1String("extract");
    const bool render = cmd.name == QLatin1String("render");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* out) -> bool {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--json") &&
            (cmd.name == QLatin1String("test") || cmd.name == QLatin1String("process"))) {
            cmd.json = true;
        } else if (a == QLatin1String("--jobs")) {
            if (!value(&v) || !parseJobs(v, &cmd.jobs))
                return QStringLiteral("--jobs needs a number from 0 to 256");
        } else if (a == QLatin1String("--to")) {
            if (!value(&v)) return QStringLiteral("--to needs a directory");
            cmd.answers.directory = absolute(v);
            extract.target = absolute(v);
        } else if (a == QLatin1String("--files") && extractWanted) {
            if (!value(&v)) return QStringLiteral("--files needs names");
            extract.files = ExtractChoice::Files::Named;
            extract.namedFiles = v;
        } else if (a == QLatin1String("--overwrite") && extractWanted) {
            if (!value(&v)) return QStringLiteral("--overwrite needs never, ask or always");
            if (v == QLatin1String("never"))
                extract.overwrite = ExtractChoice::Overwrite::Never;
            else if (v == QLatin1String("ask"))
                extract.overwrite = ExtractChoice::Overwrite::Ask;
            else if (v == QLatin1String("always"))
                extract.overwrite = ExtractChoice::Overwrite::Always;
            else
                return QStringLiteral("--overwrite takes never, ask or always, not ") + v;
        } else if (a == QLatin1String("--full-paths") && extractWanted) {
            extract.fullDirectories = true;
        } else if (a == QLatin1String("--diz") && cmd.name == QLatin1String("add-diz")) {
            if (!value(&v)) return QStringLiteral("--diz needs a file");
            QFile file(v);
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("cannot read the description file ") + v;
            // Written as the file's own bytes: a SAUCE record or a UTF-8 text stays as it is.
            cmd.diz = ReadReleaseText(file.readAll(), TextKind::Description);
            cmd.answers.description = cmd.diz.text;
        } else if (a == QLatin1String("--file") && cmd.name == QLatin1String("add")) {
            if (!value(&v)) return QStringLiteral("--file needs a path");
            cmd.answers.openFiles << absolute(v);
        } else if (a == QLatin1String("--comment-file") && cmd.name == QLatin1String("comment")) {
            if (!value(&v)) return QStringLiteral("--comment-file needs a file");
            cmd.commentFile = absolute(v);
            cmd.answers.openFiles = {cmd.commentFile};
        } else if (a == QLatin1String("--out") && cmd.name == QLatin1String("list")) {
            if (!value(&v)) return QStringLiteral("--out needs a file");
            cmd.answers.saveFile = absolute(v);
        } else if (a == QLatin1String("--png") && render) {
            if (!value(&v)) return QStringLiteral("--png needs a file");
            cmd.pngOut = absolute(v);
        } else if (a == QLatin1String("--png-dir") && render) {
            if (!value(&v)) return QStringLiteral("--png-dir needs a directory");
            cmd.pngDir = absolute(v);
        } else if ((a == QLatin1String("--diz") || a == QLatin1String("--nfo")) && render) {
            const TextKind kind = a == QLatin1String("--diz") ? TextKind::Description : TextKind::Nfo;
            if (cmd.pictureOf && *cmd.pictureOf != kind)
                return QStringLiteral("render takes --diz or --nfo, not both");
            cmd.pictureOf = kind;
        } else if (a == QLatin1String("--scale") && render) {
            bool number = false;
            if (value(&v)) cmd.scale = v.toInt(&number);
            if (!number || cmd.scale < 1 || cmd.scale > kMaxPictureScale)
                return QStringLiteral("--scale takes a number from 1 to %1").arg(kMaxPictureScale);
        } else if (a == QLatin1String("--encoding") &&
                   (cmd.name == QLatin1String("preview") || render)) {
            if (!value(&v)) return QStringLiteral("--encoding needs auto, cp437, utf-8 or latin-1");
            if (v == QLatin1String("auto"))
                cmd.encoding = EncodingChoice::Auto;
            else if (v == QLatin1String("cp437"))
                cmd.encoding = EncodingChoice::Cp437;
            else if (v == QLatin1String("utf-8"))
                cmd.encoding = EncodingChoice::Utf8;
            else if (v == QLatin1String("latin-1"))
                cmd.encoding = EncodingChoice::Latin1;
            else
                return QStringLiteral("--encoding takes auto, cp437, utf-8 or latin-1, not ") + v;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option ") + a + QStringLiteral(" for ") + cmd.name;
        } else {
            cmd.archives << absolute(a);
        }
    }
    if (extractWanted) {
        if (!cmd.answers.directory) return QStringLiteral("extract needs --to DIR");
        cmd.answers.extract = extract;
    }
    if ((cmd.name == QLatin1String("copy") || cmd.name == QLatin1String("move")) &&
        !cmd.answers.directory)
        return cmd.name + QStringLiteral(" needs --to DIR");
    if (cmd.name == QLatin1String("add-diz") && cmd.answers.description.isNull())
        return QStringLiteral("add-diz needs --diz FILE");
    if (cmd.name == QLatin1String("add") && cmd.answers.openFiles.isEmpty())
        return QStringLiteral("add needs --file PATH");
    if (cmd.name == QLatin1String("list") && !cmd.answers.saveFile)
        return QStringLiteral("list needs --out FILE");
    if (render && cmd.pngOut.isEmpty() == cmd.pngDir.isEmpty())
        return QStringLiteral("render needs --png FILE or --png-dir DIR");
    if (cmd.archives.isEmpty()) return cmd.name + QStringLiteral(" needs an archive");
    if (render && !cmd.pngOut.isEmpty() && cmd.archives.size() != 1)
        return QStringLiteral("render --png takes one archive; --png-dir takes several");
    if ((cmd.name == QLatin1String("contents") || cmd.name == QLatin1String("preview")) &&
        cmd.archives.size() != 1)
        return cmd.name + QStringLiteral(" takes one archive");
    return {};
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
        std::fprintf(stderr, "quarrow-cli: %s: %s\n", cli::OneLine(archive).toLocal8Bit().constData(),
                     cli::OneLine(why).toLocal8Bit().constData());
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
        const QString out = cmd.pngOut.isEmpty()
                                ? cmd.pngDir + QLatin1Char('/') + QFileInfo(archive).completeBaseName() +
                                      QStringLiteral(".png")
                                : cmd.pngOut;
        const QString error = WriteTextPicture(source, out, cmd.scale);
        if (!error.isEmpty())
            fail(archive, error);
        else
            printLine(cli::OneLine(out));
    }
    ui.flushStatusOfFiles();
    std::fflush(stdout);
    return failed || TerminalUi::interrupted() ? 1 : 0;
}

QString programDir() {
    return QCoreApplication::applicationDirPath();
}

int run(Command& cmd) {
    AppState state;
    state.VersionText = kVersionText;
    state.HomeDir = QDir::homePath();
    state.ProgramDir = programDir();
    state.ConfigDir = cmd.configDir.isEmpty() ? ResolveConfigDir(state.ProgramDir) : cmd.configDir;

    TerminalUi ui(state, cmd.answers);
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    if (!engine) {
        std::fprintf(stderr, "quarrow-cli: no zip engine\n");
        return 1;
    }
    Session session(state, ui, *engine);
    LoadConfig(state, ui);
    LoadBatchSettings(state);
    if (cmd.jobs >= 0) state.BatchJobs = cmd.jobs;
    if (cmd.json) {
        ui.setLogStream(stderr);
        session.recordListener = [](int, const QString& archive, const ArchiveRecord& record) {
            printLine(recordJson(archive, record));
            std::fflush(stdout);
        };
    }
    if (!cmd.commentFile.isEmpty()) state.settings.CommentFile = cmd.commentFile;
    state.Dolist = cmd.archives;
    state.DizSource = cmd.diz;
    TerminalUi::installInterruptHandler();

    const QString& name = cmd.name;
    bool counts = false;
    if (name == QLatin1String("test")) {
        DoTest(session);
        counts = true;
    } else if (name == QLatin1String("process")) {
        DoProcess(session);
        counts = true;
    } else if (name == QLatin1String("extract")) {
        DoUnZip(session);
    } else if (name == QLatin1String("add-diz")) {
        DoDizs(session);
    } else if (name == QLatin1String("add")) {
        AddtoZip(session);
    } else if (name == QLatin1String("comment")) {
        UpdateComments(session);
    } else if (name == QLatin1String("list")) {
        MakeList(session);
    } else if (name == QLatin1String("delete")) {
        DoFileOp(session, 0);
    } else if (name == QLatin1String("copy")) {
        DoFileOp(session, 1);
    } else if (name == QLatin1String("move")) {
        DoFileOp(session, 2);
    } else if (name == QLatin1String("contents")) {
        if (!QFileInfo(cmd.archives[0]).isFile()) {
            std::fprintf(stderr, "quarrow-cli: %s: no such archive\n",
                         cmd.archives[0].toLocal8Bit().constData());
            return 1;
        }
        state.ZipName = cmd.archives[0];
        ui.clearContents();
        engine->FileSpec = QStringLiteral("*.*");
        engine->ArchivePath = state.ZipName;
        const qint16 code = engine->ListContents();
        const ContentsStore& rows = ui.contents();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            QStringList fields;
            for (int field = 0; field < ContentsStore::FieldCount; ++field)
                fields << cli::OneLine(rows.text(row, ContentsStore::Field(field)));
            printLine(fields.join(QLatin1Char('\t')));
        }
        ui.flushStatusOfFiles();
        return code == 0 ? 0 : 1;
    } else if (name == QLatin1String("preview")) {
        state.CmdArgs[1] = cmd.archives[0];
        state.CmdArgCount = 1;
        if (cmd.encoding != EncodingChoice::Auto)
            state.TextEncodings.insert(cmd.archives[0], cmd.encoding);
        const bool readWhole = OpenArchiveView(session);
        // "No File Iddiz" has no line end of its own; the next heading must not join it.
        const auto printText = [](const QString& text) {
            std::fputs(text.toUtf8().constData(), stdout);
            if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
        };
        // A SAUCE record is not part of the text: its fields follow on a line of their own.
        const auto printSauce = [](const ReleaseText& source) {
            if (source.sauce) printLine(QStringLiteral("== Sauce: ") + cli::OneLine(SauceLine(*source.sauce)));
        };
        printLine(QStringLiteral("== File_id.diz"));
        printText(ui.descriptionText());
        printSauce(state.DizSource);
        printLine(QStringLiteral("== Nfo: ") + cli::OneLine(ui.nfoCaption()));
        printText(ui.nfoText());
        printSauce(state.NfoSource);
        ui.flushStatusOfFiles();
        return QFileInfo(cmd.archives[0]).isFile() && readWhole ? 0 : 1;
    }
    if (name == QLatin1String("render")) return renderPictures(cmd, session);
    ui.flushStatusOfFiles();
    if (name == QLatin1String("extract") && ui.badCount() > 0)
        printLine(QStringLiteral("Bad Files: %1").arg(ui.badCount()));
    if (counts) {
        const QString summary = countsSummary(ui);
        if (cmd.json) {
            std::fprintf(stderr, "%s\n", summary.toUtf8().constData());
        } else {
            printLine(summary);
        }
    }
    std::fflush(stdout);
    const bool failed = ui.badCount() > 0 || state.statusOfFiles.failureLines() > 0 ||
                        !state.statusOfFiles.badZips.isEmpty() || ui.failures() > 0 ||
                        (counts && ui.goodCount() < cmd.archives.size()) ||
                        TerminalUi::interrupted();
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarrow"));

    QStringList args = app.arguments().mid(1);
    Command cmd;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--yes")) {
            cmd.answers.yes = true;
        } else if (a == QLatin1String("--jobs")) {
            if (args.isEmpty() || !parseJobs(args.takeFirst(), &cmd.jobs))
                return usageError(QStringLiteral("--jobs needs a number from 0 to 256"));
        } else if (a == QLatin1String("--config-dir")) {
            if (args.isEmpty()) return usageError(QStringLiteral("--config-dir needs a directory"));
            cmd.configDir = absolute(args.takeFirst());
            if (!QFileInfo(cmd.configDir).isDir())
                return usageError(QStringLiteral("no such directory: ") + cmd.configDir);
        } else {
            return usageError(QStringLiteral("unknown option ") + a);
        }
    }
    if (args.isEmpty()) return usageError(QStringLiteral("no command"));
    cmd.name = args.takeFirst();
    if (cli::IsCheckCommand(cmd.name)) return cli::RunCheckCommand(cmd.name, args, cmd.configDir, cmd.jobs, usageError);
    static const QStringList kCommands = {
        QStringLiteral("test"),    QStringLiteral("process"),  QStringLiteral("extract"),
        QStringLiteral("add-diz"), QStringLiteral("add"),      QStringLiteral("comment"),
        QStringLiteral("list"),    QStringLiteral("contents"), QStringLiteral("preview"), QStringLiteral("render"),
        QStringLiteral("delete"),  QStringLiteral("copy"),     QStringLiteral("move")};
    if (!kCommands.contains(cmd.name))
        return usageError(QStringLiteral("unknown command ") + cmd.name);
    if (const QString error = parseOptions(args, cmd); !error.isEmpty()) return usageError(error);
    try {
        return run(cmd);
    } catch (const UsageError& e) {
        return usageError(QString::fromStdString(e.what()));
    }
}
