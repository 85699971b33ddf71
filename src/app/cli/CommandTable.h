#pragma once

// The one table of quarrow-cli's commands: for each its usage lines, its options and its
// handler. The usage text, the parsing of the options after a command and the dispatch all
// come from it, so a new command is one entry of Commands() and a new option one entry of
// its command's list (with a field of Command when it carries a value).

#include <QString>
#include <vector>

#include "app/cli/Command.h"

namespace quarrow::cli {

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


}  // namespace quarrow::cli
