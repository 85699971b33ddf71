#pragma once

// Release profiles: what a release folder or archive must hold, as name patterns with counts
// (exactly one NFO, at least one ZIP, no *.url ads), and which files need a payload beside
// them (an NFO or SFV alone is no release). A few are built in; the user's own are read from
// a profile file:
//
//   [profile My site]
//   one NFO = folder 1 *.nfo
//   ZIP archives = folder 1- *.zip
//   no ads = any 0 *.url;*.lnk
//   NFO with payload = folder payload *.nfo;*.sfv
//   NFO for the discs = folder with:Sample;CD[0-9] *.nfo
//
// A rule line is NAME = SCOPE COUNT PATTERNS: SCOPE folder, archive or any (both); COUNT an
// exact number, N- (at least N), N-M, "payload", or "with:" and folder patterns; PATTERNS
// wildcards separated by ';', matched without regard to case against the file's name (in an
// archive, the entry's last component). A "with:" rule speaks for a release that holds a
// sub-folder of those names (a Sample or CD1 folder): the release must hold a file of PATTERNS
// beside it. A checked folder of those names is part of the release above it, whose files of
// PATTERNS count for it too.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "core/ReleaseFindings.h"

namespace quarrow {

struct ProfileRule {
    enum class Scope { Folder, Archive, Any };
    QString name;
    Scope scope = Scope::Any;
    QStringList patterns;
    int least = 0;
    int most = -1;  // -1: any number
    // Any matching file needs a file beside it that is none of NFO, SFV, description.
    bool needsPayload = false;
    // "with:": the names of the sub-folders that need a file of patterns beside them.
    QStringList subfolders;
};

struct ReleaseProfile {
    QString name;
    QVector<ProfileRule> rules;
};

// "0-day ZIP release", "BBS file area", "scene disk set".
const QVector<ReleaseProfile>& BuiltInProfiles();

// The profiles of a profile file's text; each line that is none is named in *errors ("line 3:
// ...") and left out.
QVector<ReleaseProfile> ParseProfiles(const QString& text, QStringList* errors);

// The profile of that name (letter case aside) among the user's and the built-in ones, the
// user's first; nullptr when there is none.
const ReleaseProfile* FindProfile(const QVector<ReleaseProfile>& own, const QString& name);

// Whether a rule of the scope that allows none of its files takes this one (a name, or an
// entry path with '/').
bool ProfileDenies(const ReleaseProfile& profile, ProfileRule::Scope scope, const QString& file);

// The rules of the scope broken by these files (names, or entry paths with '/'): one finding
// per rule, "RULE: what is wrong". The "with:" rules look at subfolders, the names of the
// folder's sub-folders (in an archive: the first folders of the entry paths, when subfolders
// is not given).
QVector<Finding> ApplyProfile(const ReleaseProfile& profile, ProfileRule::Scope scope, const QStringList& files,
                              const std::optional<QStringList>& subfolders = std::nullopt);
// Only the "with:" rules, for the release folder above a checked sub-folder.
QVector<Finding> ApplySubfolderRules(const ReleaseProfile& profile, ProfileRule::Scope scope, const QStringList& files,
                                     const QStringList& subfolders);
// Whether a folder of this name is part of the release above it for some "with:" rule; the
// patterns of those rules' files in *patterns.
bool IsReleasePart(const ReleaseProfile& profile, const QString& folderName, QStringList* patterns = nullptr);

}  // namespace quarrow
