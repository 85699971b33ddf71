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
//
// A rule line is NAME = SCOPE COUNT PATTERNS: SCOPE folder, archive or any (both); COUNT an
// exact number, N- (at least N), N-M, or "payload"; PATTERNS wildcards separated by ';',
// matched without regard to case against the file's name (in an archive, the entry's last
// component).

#include <QString>
#include <QStringList>
#include <QVector>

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
// per rule, "RULE: what is wrong".
QVector<Finding> ApplyProfile(const ReleaseProfile& profile, ProfileRule::Scope scope, const QStringList& files);

}  // namespace quarrow
