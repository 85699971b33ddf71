#pragma once

// The one table of quarrow-cli's commands: for each its usage lines, its options and its
// handler. The usage text, the parsing of the options after a command and the dispatch all
// come from it, so a new command is one entry of Commands() and a new option one entry of
// its command's list (with a field of Command when it carries a value).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/cli/TerminalUi.h"
#include "core/AppState.h"
#include "core/FileLists.h"
#include "core/ReleaseText.h"
#include "core/TextEncoding.h"

namespace quarrow::cli {

// What the command line asks for, filled by the table's options.
struct Command {
    QString name;
    QString configDir;                                // --config-dir, before the command
    Answers answers;                                  // the dialogs' answers the options give
    QStringList archives;                             // the arguments that are no option
    int jobs = -1;                                    // --jobs; -1: the "batch/jobs" setting
    bool json = false;                                // test, process, check --json
    ExtractChoice extract;                            // extract's options
    QString commentFile;                              // comment --comment-file
    ReleaseText diz;                                  // add-diz: the file as read
    EncodingChoice encoding = EncodingChoice::Auto;   // preview, render --encoding
    QString pngOut, pngDir;                           // render --png, --png-dir
    std::optional<TextKind> pictureOf;                // render --diz / --nfo
    int scale = 1;                                    // render --scale
    QString catalog;                                  // check, catalog --catalog
    QString sfvVerify, sfvCreate;                     // sfv --verify, --create
    QString action;                                   // catalog: add or find
    ListLayout listLayout;                            // list --format
    std::optional<ListLayout> importLayout;           // import-descriptions --layout; none: told
    QString htmlOut;                                  // html --out
};

// One option. apply gets the value (empty for an option that takes none) and returns the
// reason it is refused, empty when it is taken.
struct Option {
    const char* name;           // "--to"
    const char* needsValue;     // the reason when the value is missing; nullptr: takes none
    QString (*apply)(Command& cmd, const QString& value);
};

struct CommandSpec {
    const char* name;
    const char* usage;  // its lines of the usage text, each ending with a line feed
    std::vector<Option> options;
    // An argument that is no option; nullptr: an archive, as an absolute path.
    QString (*argument)(Command& cmd, const QString& arg) = nullptr;
    // After the options: what is missing or does not fit, empty when the command can run.
    QString (*complete)(Command& cmd) = nullptr;
    // Runs the command; returns the exit status (a picker the options do not answer throws
    // UsageError).
    int (*run)(Command& cmd) = nullptr;
};

// The commands, in the order the usage lists them.
const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(const QString& name);

// The options before the command (--config-dir, --yes, --jobs).
const std::vector<Option>& GlobalOptions();

// The whole usage text.
QString UsageText();

// Parses the arguments after the command with its options; returns the reason they are
// refused, empty when the command can run.
QString ParseCommand(const CommandSpec& spec, const QStringList& args, Command& cmd);
// The options before the command, taken from the front of args; the reason they are refused.
// --help sets help and ends them.
QString ParseGlobalOptions(QStringList& args, Command& cmd, bool& help);

QString Absolute(const QString& path);

}  // namespace quarrow::cli
