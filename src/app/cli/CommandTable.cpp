/*
 * Turns command-line words into a filled Command, driven by a static table whose rows join a
 * command's name, help text, options, checks and run function. ParseGlobalOptions comes first and
 * strips the options in front of the command name; FindCommand then finds the row for that name,
 * and ParseCommand applies the remaining words to the same Command. Option handlers, argument
 * handlers and completion checks share one convention: an empty string means success, anything
 * else is the message that ends the parse. cmd.name must be set before ParseCommand runs, because
 * several messages quote it.
 */
#include "app/cli/CommandTable.h"

#include <QFile>
#include <QFileInfo>

#include "app/cli/BatchCommands.h"
#include "app/cli/CheckCommands.h"
#include "app/cli/PublishCommands.h"
#include "core/NameEncoding.h"
#include "core/TextPicture.h"

namespace quarrow::cli {

namespace {

// UsageText prints this first, then the table's own usage lines, then kGlobalHelp and kUsageTail.
const char kUsageHead[] =
    "usage: quarrow-cli [--config-dir DIR] [--yes] [--jobs N] [--name-encoding E] COMMAND\n"
    "                   [OPTIONS] ARCHIVE...\n"
    "\n";

// Describes the entries of GlobalOptions by hand; nothing derives this text from them, so an
// option added there needs its lines added here.
const char kGlobalHelp[] =
    "  --config-dir DIR   where quarrow.cfg, nfo.cfg, shitlist.cfg and paths.cfg are read\n"
    "                     (default: the desktop program's configuration directory)\n"
    "  --yes              answer every question Yes (replace existing files, delete)\n"
    "  --jobs N           archives worked on at the same time (default: the \"batch/jobs\"\n"
    "                     setting, else one per core); the output is the same for any N\n"
    "  --name-encoding E  the code page of entry names an archive does not mark as Unicode,\n"
    "                     for every archive: CP437, CP850, CP866, CP932, Latin-1 (default:\n"
    "                     the page chosen for the archive in the window, else CP437)\n";

const char kUsageTail[] =
    "\n"
    "Without --yes questions are asked on the terminal; without a terminal the safe answer\n"
    "is taken (No: keep the existing file). Ctrl-C stops the batch within a moment, whatever\n"
    "the number of workers: a small archive in progress is finished, a large one is stopped\n"
    "inside and left as it was (process: one it has begun to write is finished).\n"
    "Exit status: 0 all good, 1 an archive was not good (bad, unsupported, encrypted) or a\n"
    "step failed, 2 usage error.\n"
    "check: 1 when something was found (notes alone do not count); catalog find: 1 when an\n"
    "archive is not in the catalogue.\n";

// --- the options, each once; a command lists those it takes

QString setJobs(Command& cmd, const QString& v) {
    // toInt gives 0 for text such as "abc", which is also an accepted value, so only this flag
    // tells the two apart.
    bool ok = false;
    const int n = v.toInt(&ok);
    // 0 is accepted and differs from leaving the option out, which keeps cmd.jobs at -1 so that
    // the setting applies. "-1" itself is refused here.
    if (!ok || n < 0 || n > 256) return QStringLiteral("--jobs needs a number from 0 to 256");
    cmd.jobs = n;
    return {};
}
// The second field does two jobs: not being null, it makes ApplyOption take the next word as the
// value, and it is the message when there is no next word. This option stands in GlobalOptions as
// well as in many rows, so it works before and after the command name, and the later one wins.
const Option kJobs{"--jobs", "--jobs needs a number from 0 to 256", setJobs};

// A null second field makes this a plain flag: ApplyOption consumes no further word and passes an
// empty value, which the handler ignores.
const Option kJson{"--json", nullptr, [](Command& cmd, const QString&) {
                       cmd.json = true;
                       return QString();
                   }};

// Every batch command took --to before the table (only extract, copy and move use it).
const Option kTo{"--to", "--to needs a directory", [](Command& cmd, const QString& v) {
                     // One path fills two fields: needsTo and completeExtract look at
                     // answers.directory to see whether --to was given, while extract.target
                     // travels with the other choices of extract.
                     cmd.answers.directory = Absolute(v);
                     cmd.extract.target = Absolute(v);
                     return QString();
                 }};

// The value is stored whole, not split into names here. Giving the option twice keeps only the
// second value.
const Option kFiles{"--files", "--files needs names", [](Command& cmd, const QString& v) {
                        cmd.extract.files = ExtractChoice::Files::Named;
                        cmd.extract.namedFiles = v;
                        return QString();
                    }};

// The words must match exactly, in lower case, so "Never" is refused. Without the option the field
// keeps the default that ExtractChoice gives it.
QString setOverwrite(Command& cmd, const QString& v) {
    if (v == QLatin1String("never"))
        cmd.extract.overwrite = ExtractChoice::Overwrite::Never;
    else if (v == QLatin1String("ask"))
        cmd.extract.overwrite = ExtractChoice::Overwrite::Ask;
    else if (v == QLatin1String("always"))
        cmd.extract.overwrite = ExtractChoice::Overwrite::Always;
    else
        return QStringLiteral("--overwrite takes never, ask or always, not ") + v;
    return {};
}
// This text covers only a missing value; for a wrong one setOverwrite builds a message that quotes
// the word given.
const Option kOverwrite{"--overwrite", "--overwrite needs never, ask or always", setOverwrite};

const Option kFullPaths{"--full-paths", nullptr, [](Command& cmd, const QString&) {
                            cmd.extract.fullDirectories = true;
                            return QString();
                        }};

// Like the other extract options, this changes only cmd.extract, which reaches the answers when
// completeExtract copies it.
const Option kFolderPerArchive{"--folder-per-archive", nullptr, [](Command& cmd, const QString&) {
                                   cmd.extract.folderPerArchive = true;
                                   return QString();
                               }};

// The file is read during parsing, so an unreadable description ends the command line with an
// error before any archive is touched.
QString setDizFile(Command& cmd, const QString& v) {
    QFile file(v);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read the description file ") + v;
    // Written as the file's own bytes: a SAUCE record or a UTF-8 text stays as it is.
    cmd.diz = ReadReleaseText(file.readAll(), TextKind::Description);
    // The text also becomes the prepared answer for the description, and the add-diz row checks
    // that answer to see whether --diz was given.
    cmd.answers.description = cmd.diz.text;
    return {};
}
// Shares its name with kPictureDiz, which takes no value. The two can coexist because FindOption
// searches one command's list only; a row listing both would find just the first.
const Option kDizFile{"--diz", "--diz needs a file", setDizFile};

// May be repeated: each use appends, so "--file a --file b" yields two paths in that order.
const Option kFile{"--file", "--file needs a path", [](Command& cmd, const QString& v) {
                       cmd.answers.openFiles << Absolute(v);
                       return QString();
                   }};

const Option kCommentFile{"--comment-file", "--comment-file needs a file",
                          [](Command& cmd, const QString& v) {
                              cmd.commentFile = Absolute(v);
                              // Assigned, not appended as --file does: a later --comment-file
                              // replaces the earlier one in both fields.
                              cmd.answers.openFiles = {cmd.commentFile};
                              return QString();
                          }};

// Names a file for list. The html command has its own option with the same word, kHtmlOut, which
// fills htmlOut instead.
const Option kOut{"--out", "--out needs a file", [](Command& cmd, const QString& v) {
                      cmd.answers.saveFile = Absolute(v);
                      return QString();
                  }};

QString setEncoding(Command& cmd, const QString& v) {
    // Auto is set explicitly although it is the default, so that in "--encoding cp437 --encoding
    // auto" the last word counts.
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
    return {};
}
const Option kEncoding{"--encoding", "--encoding needs auto, cp437, utf-8 or latin-1", setEncoding};

const Option kPng{"--png", "--png needs a file", [](Command& cmd, const QString& v) {
                      cmd.pngOut = Absolute(v);
                      return QString();
                  }};
// Taken here even when --png was given too; completeRender finds the clash after all words are
// read, so the order of the two does not matter.
const Option kPngDir{"--png-dir", "--png-dir needs a directory", [](Command& cmd, const QString& v) {
                         cmd.pngDir = Absolute(v);
                         return QString();
                     }};

QString pictureOf(Command& cmd, TextKind kind) {
    // The optional tells "not chosen" from either kind. Repeating --diz is accepted, while "--diz
    // --nfo" fails at the second option.
    if (cmd.pictureOf && *cmd.pictureOf != kind)
        return QStringLiteral("render takes --diz or --nfo, not both");
    // Left unset when neither flag is given, which makes renderPictures try the description first
    // and then the NFO.
    cmd.pictureOf = kind;
    return {};
}
const Option kPictureDiz{"--diz", nullptr, [](Command& cmd, const QString&) {
                             return pictureOf(cmd, TextKind::Description);
                         }};
const Option kPictureNfo{"--nfo", nullptr, [](Command& cmd, const QString&) {
                             return pictureOf(cmd, TextKind::Nfo);
                         }};

QString setScale(Command& cmd, const QString& v) {
    bool number = false;
    // Stored before it is checked: "x" leaves 0 in cmd.scale, but the error returned below ends
    // the parse.
    cmd.scale = v.toInt(&number);
    if (!number || cmd.scale < 1 || cmd.scale > kMaxPictureScale)
        return QStringLiteral("--scale takes a number from 1 to %1").arg(kMaxPictureScale);
    return {};
}
// A missing value gets the reason of a wrong one.
static_assert(kMaxPictureScale == 8, "the reason below names the largest scale");
// The message is a fixed string and cannot insert kMaxPictureScale as setScale does, so the limit
// is written out. The assertion above stops the build when the constant changes and this text has
// not been revisited.
const Option kScale{"--scale", "--scale takes a number from 1 to 8", setScale};
const Option kTransparent{"--transparent", nullptr, [](Command& cmd, const QString&) {
                              cmd.transparent = true;
                              return QString();
                          }};

// Absolute would put the current directory in front of a server's name, so a value containing
// "://" stays as typed, while "cat.db" becomes a full path. Naming a catalogue also makes it
// required for check, unlike the one from the settings.
const Option kCatalog{"--catalog", "--catalog needs a database file",
                      [](Command& cmd, const QString& v) {
                          // A server's name (postgresql://...) is no path.
                          cmd.catalog = v.contains(QLatin1String("://")) ? v : Absolute(v);
                          return QString();
                      }};
// Kept as typed, since it is a name and not a path. RunCheck looks it up later and exits with 2
// when that gives an error.
const Option kProfile{"--profile", "--profile needs a profile's name", [](Command& cmd, const QString& v) {
                          cmd.profile = v;
                          return QString();
                      }};
// Excludes --create; completeSfv enforces that, and RunSfv picks its mode by seeing which of the
// two paths is set.
const Option kSfvVerify{"--verify", "--verify needs an SFV file", [](Command& cmd, const QString& v) {
                            cmd.sfvVerify = Absolute(v);
                            return QString();
                        }};
const Option kSfvCreate{"--create", "--create needs an SFV file", [](Command& cmd, const QString& v) {
                            cmd.sfvCreate = Absolute(v);
                            return QString();
                        }};

const Option kListFormat{"--format", "--format needs a layout", SetListFormat};
const Option kHtmlOut{"--out", "--out needs a directory", [](Command& cmd, const QString& v) {
                          cmd.htmlOut = Absolute(v);
                          return QString();
                      }};
const Option kImportLayout{"--layout", "--layout needs auto or a layout", SetImportLayout};

// --- the arguments that are no option, and what each command needs before it runs

QString needsArchive(Command& cmd) {
    // The shared last step of several completion checks: a null string when at least one archive
    // is there, otherwise a message with the command's name.
    return cmd.archives.isEmpty() ? cmd.name + QStringLiteral(" needs an archive") : QString();
}

// RunContents, RunPreview and RunDraftDiz read archives[0] without looking at the size and depend
// on this check.
QString oneArchive(Command& cmd) {
    // Tested first so that an empty list is reported as a missing archive, not as a wrong number
    // of them.
    if (QString error = needsArchive(cmd); !error.isEmpty()) return error;
    return cmd.archives.size() != 1 ? cmd.name + QStringLiteral(" takes one archive") : QString();
}

QString needsTo(Command& cmd) {
    // The directory is tested before the archives, so a bare "copy" is told about --to first.
    if (!cmd.answers.directory) return cmd.name + QStringLiteral(" needs --to DIR");
    return needsArchive(cmd);
}

QString completeExtract(Command& cmd) {
    if (!cmd.answers.directory) return QStringLiteral("extract needs --to DIR");
    // The options fill cmd.extract in whatever order they are typed, so the copy can be made only
    // now that all have been read. Console is built from cmd.answers, and without this line the
    // choices would be missing there.
    cmd.answers.extract = cmd.extract;
    return needsArchive(cmd);
}

QString completeRender(Command& cmd) {
    // Equal emptiness means neither or both were given, and both cases are errors. With --png
    // alone the comparison is false == true, so the check passes.
    if (cmd.pngOut.isEmpty() == cmd.pngDir.isEmpty())
        return QStringLiteral("render needs --png FILE or --png-dir DIR");
    if (QString error = needsArchive(cmd); !error.isEmpty()) return error;
    // With --png renderPictures uses the same output path for each archive, so several archives
    // would all be drawn to one file.
    if (!cmd.pngOut.isEmpty() && cmd.archives.size() != 1)
        return QStringLiteral("render --png takes one archive; --png-dir takes several");
    return {};
}

// An archive named twice is checked once.
QString checkedArchive(Command& cmd, const QString& arg) {
    // Compared after Absolute, so "a.zip" and its full path count as one archive. RunCheck relies
    // on paths being unique when it maps a reported path back to its test result.
    if (const QString path = Absolute(arg); !cmd.archives.contains(path)) cmd.archives << path;
    return {};
}

QString completeSfv(Command& cmd) {
    // As in completeRender, equality catches both "neither" and "both": exactly one of the two
    // must be set.
    if (cmd.sfvVerify.isEmpty() == cmd.sfvCreate.isEmpty())
        return QStringLiteral("sfv needs --verify FILE or --create FILE");
    // RunSfv does not look at the archives when verifying, so extra names are refused instead of
    // being silently ignored.
    if (!cmd.sfvVerify.isEmpty() && !cmd.archives.isEmpty())
        return QStringLiteral("sfv --verify takes no archives");
    if (!cmd.sfvCreate.isEmpty() && cmd.archives.isEmpty())
        return QStringLiteral("sfv --create needs the archives to list");
    return {};
}

// The first argument is what to do, the rest are archives.
QString catalogArgument(Command& cmd, const QString& arg) {
    // For "catalog add a.zip b.zip" the action becomes "add" and the other two words become
    // archives. A wrong action is still stored here and is refused by completeCatalog.
    if (cmd.action.isEmpty())
        cmd.action = arg;
    else
        cmd.archives << Absolute(arg);
    return {};
}

QString completeCatalog(Command& cmd) {
    // The list file of export and import was stored in cmd.archives like any other argument;
    // exchangeList takes the front element, so there must be exactly one.
    if (cmd.action == QLatin1String("export") || cmd.action == QLatin1String("import"))
        return cmd.archives.size() == 1 ? QString() : QStringLiteral("catalog ") + cmd.action + QStringLiteral(" takes one list file");
    // An empty action, from a bare "catalog", is caught here too. RunCatalog treats whatever is
    // not export, import or add as find, so other words must not get past this point.
    if (cmd.action != QLatin1String("add") && cmd.action != QLatin1String("find"))
        return QStringLiteral("catalog needs add, find, export or import");
    if (cmd.archives.isEmpty())
        return QStringLiteral("catalog ") + cmd.action + QStringLiteral(" needs an archive");
    return {};
}

}  // namespace

// A row holds, in order, the name, the usage lines, the accepted options, the handler of plain
// arguments, the completion check and the run function. A null argument handler makes ParseCommand
// store plain words as absolute archive paths. The order of the rows is also their order in the
// help.
const std::vector<CommandSpec>& Commands() {
    // Built on the first call and kept until the program ends, which keeps the pointers that
    // FindCommand returns valid.
    static const std::vector<CommandSpec> table = {
        {"test", "  test [--json] ARCHIVE...        test the archives in the given order\n",
         {kJson, kJobs, kTo}, nullptr, needsArchive, RunTest},
        {"process",
         "  process [--json] ARCHIVE...     test, remove shitlist entries, replace the comment,\n"
         "                                  add your NFO (as configured)\n"
         "                                  --json: one JSON object per archive and line on\n"
         "                                  standard output (archive, verdict, code, messages),\n"
         "                                  in the given order; the log goes to standard error\n",
         {kJson, kJobs, kTo}, nullptr, needsArchive, RunProcess},
        {"extract",
         "  extract --to DIR [--files SPEC] [--overwrite never|ask|always] [--full-paths] "
         "[--folder-per-archive] ARCHIVE...\n"
         "                                  --folder-per-archive: each archive into a folder of\n"
         "                                  DIR named after it, the whole batch on every core\n",
         {kJobs, kTo, kFiles, kOverwrite, kFullPaths, kFolderPerArchive}, nullptr,
         completeExtract, RunExtract},
        {"add-diz", "  add-diz --diz FILE ARCHIVE...   add FILE's bytes as each archive's file_id.diz\n",
         {kJobs, kTo, kDizFile}, nullptr,
         [](Command& cmd) {
             // The description answer stays null until --diz sets it, so this catches a missing
             // option before the archives are counted.
             if (cmd.answers.description.isNull()) return QStringLiteral("add-diz needs --diz FILE");
             return needsArchive(cmd);
         },
         RunAddDiz},
        {"add", "  add --file PATH [--file PATH]... ARCHIVE...\n", {kJobs, kTo, kFile}, nullptr,
         [](Command& cmd) {
             // Plain words are all archives here, so "add x.nfo a.zip" would treat x.nfo as an
             // archive; the empty file list stops it with a message naming --file.
             if (cmd.answers.openFiles.isEmpty()) return QStringLiteral("add needs --file PATH");
             return needsArchive(cmd);
         },
         RunAdd},
        {"comment", "  comment [--comment-file FILE] ARCHIVE...\n", {kJobs, kTo, kCommentFile},
         nullptr, needsArchive, RunComment},
        {"list",
         "  list --out FILE [--format F] ARCHIVE...\n"
         "                                  append a listing of the archives to FILE: F is plain\n"
         "                                  (the default), files-bbs, files-bbs-plus (+ marks the\n"
         "                                  lines below), files-bbs-pipe (size, date, | marks),\n"
         "                                  synchronet (a 58-character summary first) or\n"
         "                                  descript-ion\n",
         {kJobs, kTo, kOut, kListFormat}, nullptr,
         [](Command& cmd) {
             // The output file has no default, so the command stops here before an archive is
             // opened.
             if (!cmd.answers.saveFile) return QStringLiteral("list needs --out FILE");
             return needsArchive(cmd);
         },
         RunList},
        {"import-descriptions",
         "  import-descriptions [--layout L] LIST DIR\n"
         "                                  offer each description of the FILES.BBS or\n"
         "                                  DESCRIPT.ION LIST to the archives of DIR that have\n"
         "                                  no file_id.diz (shown, then added on yes); L is auto\n"
         "                                  (the default: told from the list) or a list --format\n",
         {kJobs, kImportLayout}, nullptr, CompleteImportDescriptions, RunImportDescriptions},
        {"html",
         "  html --out DIR AREA             web pages of the file area AREA in DIR: an index.html\n"
         "                                  a directory (500 archives a page), each archive with\n"
         "                                  its size, date, test verdict, check findings, set,\n"
         "                                  description and NFO drawn in the VGA font; a run\n"
         "                                  over pages made before redoes only changed archives\n",
         {kJobs, kHtmlOut}, nullptr, CompleteHtml, RunHtml},
        {"contents",
         "  contents ARCHIVE                the entries: Name, Date, Time, Size, Packed, Ratio, "
         "Path\n",
         {kJobs, kTo}, nullptr, oneArchive, RunContents},
        {"preview",
         "  preview [--encoding auto|cp437|utf-8|latin-1] ARCHIVE\n"
         "                                  the description and the NFO as UTF-8 plain text (ANSI\n"
         "                                  escapes played out, SAUCE fields on a line of their "
         "own)\n",
         {kJobs, kTo, kEncoding}, nullptr, oneArchive, RunPreview},
        {"render",
         "  render --png OUT [--diz|--nfo] [--scale N] [--transparent] [--encoding E] ARCHIVE\n"
         "  render --png-dir DIR [--diz|--nfo] [--scale N] [--transparent] [--encoding E]\n"
         "         ARCHIVE...\n"
         "                                  a PNG picture of the description (--diz) or the NFO\n"
         "                                  (--nfo) as the screen its SAUCE record names shows it\n"
         "                                  (width, font, letter spacing, aspect, iCE colours);\n"
         "                                  without either, the description, else the NFO.\n"
         "                                  --png-dir: DIR/NAME.png an archive, and DIR/NAME.nfo.png\n"
         "                                  for the NFO of one that has both; --scale 1..8\n"
         "                                  enlarges; --transparent leaves the black background out\n",
         {kJobs, kTo, kPng, kPngDir, kPictureDiz, kPictureNfo, kScale, kTransparent, kEncoding}, nullptr,
         completeRender, RunRender},
        {"draft-diz",
         "  draft-diz ARCHIVE               a file_id.diz drafted from the NFO of an archive that\n"
         "                                  has none (title, version, group, date, disks, the\n"
         "                                  set's [xx/NN]), 45 x 10\n",
         {}, nullptr, oneArchive, RunDraftDiz},
        {"delete", "  delete ARCHIVE...\n", {kJobs, kTo}, nullptr, needsArchive, RunDelete},
        {"copy", "  copy --to DIR ARCHIVE...\n", {kJobs, kTo}, nullptr, needsTo, RunCopy},
        {"move", "  move --to DIR ARCHIVE...\n", {kJobs, kTo}, nullptr, needsTo, RunMove},
        {"check",
         "  check [--json] [--jobs N] [--catalog DB] [--profile NAME] ARCHIVE...\n"
         "                                  check the releases: description rules, NFO, test,\n"
         "                                  sets and disk counts, duplicates, SFV, catalogue;\n"
         "                                  --json: an archive's object also has the verdict,\n"
         "                                  code and messages of its test\n",
         {kJson, kCatalog, kJobs, kProfile}, checkedArchive, needsArchive, RunCheck},
        {"sfv",
         "  sfv --verify FILE               check the files an SFV file lists\n"
         "  sfv --create FILE ARCHIVE...    write an SFV file for the archives\n",
         {kSfvVerify, kSfvCreate}, nullptr, completeSfv, RunSfv},
        {"catalog",
         "  catalog [--catalog DB] [--jobs N] add ARCHIVE...  record the archives as released\n"
         "  catalog [--catalog DB] find ARCHIVE...  tell which were released before\n"
         "  catalog [--catalog DB] export FILE | import FILE\n"
         "                                  write the catalogue as a plain list (SHA-256, CRC-32,\n"
         "                                  size, name, first description line), or merge one\n",
         {kCatalog, kJobs}, catalogArgument, completeCatalog, RunCatalog},
    };
    return table;
}

// Exact, case-sensitive match. The result points into the static table and must not be freed; it
// is null for an unknown name, so the caller has to test it.
const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& spec : Commands())
        if (name == QLatin1String(spec.name)) return &spec;
    return nullptr;
}

// These are accepted in front of the command name. After it only the row's own list counts: "--yes
// delete a.zip" works, but "delete --yes a.zip" gives an unknown option. --jobs works in both
// places for the rows that list it.
const std::vector<Option>& GlobalOptions() {
    static const std::vector<Option> options = {
        {"--yes", nullptr,
         [](Command& cmd, const QString&) {
             cmd.answers.yes = true;
             return QString();
         }},
        kJobs,
        {"--name-encoding", "--name-encoding needs a code page",
         [](Command& cmd, const QString& v) {
             const std::optional<NameCodePage> page = ParseNameCodePage(v);
             // An unknown page ends the parse before the default is touched.
             if (!page)
                 return QStringLiteral("unknown name encoding ") + v +
                        QStringLiteral(" (CP437, CP850, CP866, CP932 or Latin-1)");
             // Takes effect at once as a default outside cmd, so a later parse error does not undo
             // it; cmd.nameEncoding merely records that the option was given.
             SetDefaultNameCodePage(*page);
             cmd.nameEncoding = true;
             return QString();
         }},
        {"--config-dir", "--config-dir needs a directory",
         [](Command& cmd, const QString& v) {
             cmd.configDir = Absolute(v);
             // Tested after the path was made absolute, so the message shows where the directory
             // was looked for. A path that exists but is a file fails as well.
             if (!QFileInfo(cmd.configDir).isDir())
                 return QStringLiteral("no such directory: ") + cmd.configDir;
             return QString();
         }},
    };
    return options;
}

// The middle part comes from the table, so a new row shows up in the help without a change here.
QString UsageText() {
    QString text = QString::fromUtf8(kUsageHead);
    for (const CommandSpec& spec : Commands()) text += QString::fromUtf8(spec.usage);
    return text + QLatin1Char('\n') + QString::fromUtf8(kGlobalHelp) + QString::fromUtf8(kUsageTail);
}

namespace {

// Returns the first exact match, or null when the list has none. Null is not an error by itself:
// ParseCommand then decides whether the word is an unknown option or a plain argument.
const Option* FindOption(const std::vector<Option>& options, const QString& name) {
    for (const Option& option : options)
        if (name == QLatin1String(option.name)) return &option;
    return nullptr;
}

// Applies args[i], an option, taking its value from args[i + 1] when it has one.
QString ApplyOption(const Option& option, const QStringList& args, int& i, Command& cmd) {
    QString value;
    // needsValue is both the switch and the message: null for a flag, otherwise the text to return
    // when the value is missing.
    if (option.needsValue) {
        // An option standing last has nothing after it: with two words and i at 1, i + 1 is 2 and
        // the message is returned.
        if (i + 1 >= args.size()) return QString::fromUtf8(option.needsValue);
        // i belongs to the caller's loop, so advancing it keeps the value from being parsed again.
        // In "--jobs 4 a.zip" it goes from 0 to 1 here, and the loop's own step then lands on
        // a.zip. The next word is taken whatever it looks like, even with leading dashes.
        value = args[++i];
    }
    return option.apply(cmd, value);
}

}  // namespace

// args must not contain the command name any more, since a word that is no option is taken as an
// argument. Options and arguments may be mixed freely.
QString ParseCommand(const CommandSpec& spec, const QStringList& args, Command& cmd) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString error;
        // The order of these tests matters: known options first, then whatever else starts with
        // "--" as an error, and the rest as arguments. A word with a single dash therefore counts
        // as an argument.
        if (const Option* option = FindOption(spec.options, a))
            error = ApplyOption(*option, args, i, cmd);
        else if (a.startsWith(QLatin1String("--")))
            error = QStringLiteral("unknown option ") + a + QStringLiteral(" for ") + cmd.name;
        else if (spec.argument)
            error = spec.argument(cmd, a);
        else
            cmd.archives << Absolute(a);
        // Stops at the first error and leaves cmd partly filled, so it must not be run after a
        // message came back.
        if (!error.isEmpty()) return error;
    }
    // Runs only once all words are read, because it judges combinations: "extract a.zip --to d" is
    // as good as "extract --to d a.zip".
    return spec.complete ? spec.complete(cmd) : QString();
}

QString ParseGlobalOptions(QStringList& args, Command& cmd, bool& help) {
    // Declared outside the loop because its final value tells how many words to drop.
    int i = 0;
    // The first word without "--" ends the loop and is left in place as the command name.
    for (; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
        if (args[i] == QLatin1String("--help")) {
            // Returns at once with args unchanged and later options unread, so the caller must
            // look at help before it looks for a command.
            help = true;
            return {};
        }
        const Option* option = FindOption(GlobalOptions(), args[i]);
        if (!option) return QStringLiteral("unknown option ") + args[i];
        if (const QString error = ApplyOption(*option, args, i, cmd); !error.isEmpty()) return error;
    }
    // Drops the options together with their values: "--jobs 2 test a.zip" ends with i at 2 and
    // leaves "test a.zip". If there were only options the list becomes empty, so the caller must
    // check that before taking a name from it.
    args = args.mid(i);
    return {};
}

}  // namespace quarrow::cli
