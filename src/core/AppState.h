#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <random>

#include "core/ReleaseChecks.h"
#include "core/ReleaseText.h"
#include "core/Settings.h"
#include "core/StatusOfFiles.h"

namespace quarrow {

inline const QString kVersionText = QStringLiteral("Quarrow Beta 1 Build 4b");
inline const QString kHelpFileName = QStringLiteral("Quarrow.hlp");
constexpr int kMaxCmdArgs = 10;

// Program-wide state: one object owned by the application and passed by reference, so
// that every test builds its own. Strings start empty, integers at 0.
struct AppState {
    QString VersionText;
    QString HelpFile;
    QStringList CmdArgs = QStringList(kMaxCmdArgs + 1);  // elements 1..CmdArgCount
    qint16 CmdArgCount = 0;
    QString WorkFile;
    QString ZipName;
    QString DizText;
    bool AbortFlag = false;
    QString PickedDir;
    // Wide enough for a table of 100,000 archives.
    int LastIndex = 0;
    bool InPreview = false;
    qint16 ReplaceAnswer = 0;
    // Worker threads of a batch ("batch/jobs"); 0 or less: one per core. The front ends
    // load the setting; a state built without it works sequentially.
    int BatchJobs = 1;

    // The description and the NFO the last preview showed, as read: an untouched description
    // is written back as these bytes; the ANSI view, SAUCE line and pictures draw from them.
    ReleaseText DizSource;
    ReleaseText NfoSource;
    // With an empty NFO list the preview shows the viewed archive's first *.nfo entry: its
    // name without folders, as it lies in the work directory; empty when it has none.
    QString FirstNfoName;
    // The viewed archive's texts that could be its NFO, best first (RankNfoEntries), and the
    // one the NFO page shows (its entry name; its file name when it came from the NFO list).
    QStringList NfoEntries;
    QString NfoEntry;
    // The possible NFO the user chose on the NFO page, for as long as that archive is viewed.
    QString ChosenNfo;
    // The character set the user chose for an archive's texts in the preview, for the run;
    // an archive not named here is read by the detection rule.
    QHash<QString, EncodingChoice> TextEncodings;

    Settings settings;
    QStringList NfoList;
    QStringList Shitlist;
    QStringList Favorites;
    // Beside the three lists (LoadCleanupLists): more names Process removes and the checks call
    // junk ("junklist.cfg"; a new user's starts with the usual junk), and names kept whatever
    // the other two say ("keeplist.cfg").
    QStringList JunkList;
    QStringList KeepList;
    // The last LoadConfig found no "shitlist.cfg": a first start, whose junk list starts with
    // the defaults.
    bool ShitlistCreated = false;

    // The batch: full paths of the selected files, in file-table order.
    QStringList Dolist;

    // Where the four configuration files are read and written (ends without separator).
    QString ConfigDir;
    // The directory of the executable, where readme.txt ships.
    QString ProgramDir;
    // The user's home directory: where the default work directory and paths point, and the
    // picker's fallback start. Tests point it at a temporary directory.
    QString HomeDir;
    // Shown in the About window.
    QString HomePage = QStringLiteral("https://quarrow.example.org/");

    StatusOfFiles statusOfFiles;
    // What the last release check found, by archive path, for the file table's optional
    // columns.
    QHash<QString, ReleaseMarks> releaseMarks;
    // Names of the configuration files whose last write failed; status texts that would
    // cover the failure say so (UnsavedConfigNote).
    QStringList UnsavedConfigFiles;

    // Uniform numbers in [0, 1) for the random NFO names. The seed is fixed, never taken
    // from the clock, so that every program run draws the same sequence; tests may replace
    // the generator.
    std::function<double()> RandomNumber = [gen = std::mt19937(20011u)]() mutable {
        return double(gen()) / 4294967296.0;
    };
};

}  // namespace quarrow
