#pragma once

// What one quarrow-cli command line asks for: the command, its archives and the values of
// its options, as the command table fills it (CommandTable.h) and the handlers read it.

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
    bool transparent = false;                         // render --transparent
    QString catalog;                                  // check, catalog --catalog
    QString profile;                                  // check --profile
    QString sfvVerify, sfvCreate;                     // sfv --verify, --create
    QString action;                                   // catalog: add or find
    ListLayout listLayout;                            // list --format
    std::optional<ListLayout> importLayout;           // import-descriptions --layout; none: told
    QString htmlOut;                                  // html --out
    bool nameEncoding = false;                        // --name-encoding: for every archive
};

QString Absolute(const QString& path);

}  // namespace quarrow::cli
