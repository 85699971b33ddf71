/*
 * Holds lists of file names against rules of wildcards and counts, and reports each broken rule as
 * a finding. The built-in table and ParseProfiles produce the same ProfileRule, so the checks need
 * not know where a rule came from. ApplyProfile sends a rule down one of three ways: sub-folders,
 * payload or plain count. The first two must be asked before the count, because their least and
 * most stay at 0 and -1, which any number of files satisfies. Names are compared in matchesAny
 * throughout, so a change there shifts every kind of rule.
 */
#include "core/ReleaseProfile.h"

#include <QRegularExpression>

namespace quarrow {

namespace {

using Scope = ProfileRule::Scope;

// This maker and the two below fill ProfileRule by position, so a member added to or moved in the
// struct must be followed in all three. The range is inclusive: 1, -1 asks for at least one file,
// 0, 0 forbids them.
ProfileRule rule(const char* name, Scope scope, QStringList patterns, int least, int most) {
    return ProfileRule{QString::fromUtf8(name), scope, std::move(patterns), least, most, false, {}};
}

// The open range 0, -1 keeps the count from mattering; needsPayload alone decides, and
// ProfileDenies, which looks for most == 0, passes the rule over.
ProfileRule payload(const char* name, Scope scope, QStringList patterns) {
    return ProfileRule{QString::fromUtf8(name), scope, std::move(patterns), 0, -1, true, {}};
}

// The patterns name the files that must be present, the folders the sub-folders that call for
// them; swapping the two lists would still compile.
ProfileRule besideFolders(const char* name, Scope scope, QStringList folders, QStringList patterns) {
    return ProfileRule{QString::fromUtf8(name), scope, std::move(patterns), 0, -1, false, std::move(folders)};
}

// The folders a scene release keeps its parts in: the samples, proofs and subtitles, the discs.
const QStringList kReleaseParts = {QStringLiteral("Sample"), QStringLiteral("Proof"), QStringLiteral("Subs"),
                                   QStringLiteral("CD[0-9]"), QStringLiteral("CD[0-9][0-9]"),
                                   QStringLiteral("DVD[0-9]"), QStringLiteral("Disc[0-9]"),
                                   QStringLiteral("Disk[0-9]")};

// What FTP daemons, browsers and file managers leave in a folder, and the ads couriers add.
const QStringList kDebris = {QStringLiteral("thumbs.db"), QStringLiteral("desktop.ini"), QStringLiteral(".DS_Store"),
                             QStringLiteral("ws_ftp.log"), QStringLiteral(".message"), QStringLiteral("*.bad"),
                             QStringLiteral("*.missing"), QStringLiteral("*.url"), QStringLiteral("*.lnk")};

QString lastComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The converted wildcard is anchored at both ends, so "*.nfo" takes "a.nfo" but not "a.nfo.bak".
// Only the last path component is compared, which means a pattern holding a '/' finds nothing. An
// empty pattern list matches no file.
bool matchesAny(const QStringList& patterns, const QString& file) {
    const QString name = lastComponent(file);
    for (const QString& pattern : patterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

// Debris counts as a companion too: a folder with only an NFO and a thumbs.db in it still has no
// payload.
bool isCompanion(const QString& file) {
    static const QStringList companions = {QStringLiteral("*.nfo"), QStringLiteral("*.sfv"), QStringLiteral("*.diz"),
                                           QStringLiteral("desc.sdi"), QStringLiteral("descript.ion")};
    return matchesAny(companions, file) || matchesAny(kDebris, file);
}

// The order of the tests matters: a range of 0 to 0 would otherwise read "exactly 0 wanted". An
// open top is -1, which least never equals, so 1, -1 falls through to "at least 1 wanted".
QString wanted(const ProfileRule& r) {
    if (r.most == 0) return QStringLiteral("none allowed");
    if (r.least == r.most) return QStringLiteral("exactly %1 wanted").arg(r.least);
    if (r.most < 0) return QStringLiteral("at least %1 wanted").arg(r.least);
    return QStringLiteral("%1 to %2 wanted").arg(r.least).arg(r.most);
}

// "1", "1-", "0-2", "payload", "with:Sample;CD?".
bool readCount(const QString& text, ProfileRule& r) {
    if (text.compare(QLatin1String("payload"), Qt::CaseInsensitive) == 0) {
        r.needsPayload = true;
        return true;
    }
    // The caller cuts the count out as one run without blanks, so a folder name with a space needs
    // a '?' in its place. "with:" followed by no name is refused.
    if (text.startsWith(QLatin1String("with:"), Qt::CaseInsensitive)) {
        for (const QString& p : text.mid(5).split(QLatin1Char(';'), Qt::SkipEmptyParts)) r.subfolders << p;
        return !r.subfolders.isEmpty();
    }
    // Four digits at most, so toInt cannot overflow.
    static const QRegularExpression count(QStringLiteral("^(\\d{1,4})(-(\\d{1,4})?)?$"));
    const QRegularExpressionMatch m = count.match(text);
    if (!m.hasMatch()) return false;
    r.least = m.captured(1).toInt();
    // Group 2 is the dash with what follows, group 3 the number after it: "1" gives 1 to 1, "1-"
    // gives 1 to -1, "0-2" gives 0 to 2.
    r.most = m.captured(2).isEmpty() ? r.least : m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    // A range that runs backwards, such as "3-1", could never be met and is refused.
    return r.most < 0 || r.most >= r.least;
}

bool readScope(const QString& text, Scope& scope) {
    const QString s = text.toLower();
    if (s == QLatin1String("folder")) scope = Scope::Folder;
    else if (s == QLatin1String("archive")) scope = Scope::Archive;
    else if (s == QLatin1String("any")) scope = Scope::Any;
    else return false;
    return true;
}

}  // namespace

const QVector<ReleaseProfile>& BuiltInProfiles() {
    // Built once, on the first call, and kept until the program ends, so pointers that FindProfile
    // returns into this list stay valid.
    static const QVector<ReleaseProfile> profiles = {
        {QStringLiteral("0-day ZIP release"),
         {rule("ZIP archives", Scope::Folder, {QStringLiteral("*.zip")}, 1, -1),
          rule("one NFO", Scope::Folder, {QStringLiteral("*.nfo")}, 1, 1),
          rule("at most one SFV", Scope::Folder, {QStringLiteral("*.sfv")}, 0, 1),
          rule("one description", Scope::Archive, {QStringLiteral("file_id.diz")}, 1, 1),
          rule("no debris or ads", Scope::Any, kDebris, 0, 0),
          payload("NFO or SFV with its payload", Scope::Folder, {QStringLiteral("*.nfo"), QStringLiteral("*.sfv")})}},
        {QStringLiteral("BBS file area"),
         {rule("one description", Scope::Archive,
               {QStringLiteral("file_id.diz"), QStringLiteral("desc.sdi"), QStringLiteral("file_id.ans")}, 1, 1),
          rule("at most one NFO", Scope::Archive, {QStringLiteral("*.nfo")}, 0, 1),
          rule("no debris or ads", Scope::Any, kDebris, 0, 0),
          payload("NFO with its payload", Scope::Archive, {QStringLiteral("*.nfo")})}},
        {QStringLiteral("scene disk set"),
         {rule("one SFV", Scope::Folder, {QStringLiteral("*.sfv")}, 1, 1),
          rule("one NFO", Scope::Folder, {QStringLiteral("*.nfo")}, 1, 1),
          rule("volumes", Scope::Folder, {QStringLiteral("*.zip"), QStringLiteral("*.rar"), QStringLiteral("*.r[0-9][0-9]")},
               1, -1),
          rule("one description", Scope::Archive, {QStringLiteral("file_id.diz")}, 1, 1),
          rule("no debris or ads", Scope::Any, kDebris, 0, 0),
          payload("NFO or SFV with its payload", Scope::Folder, {QStringLiteral("*.nfo"), QStringLiteral("*.sfv")}),
          besideFolders("NFO beside Sample and CD folders", Scope::Folder, kReleaseParts, {QStringLiteral("*.nfo")})}},
    };
    return profiles;
}

QVector<ReleaseProfile> ParseProfiles(const QString& text, QStringList* errors) {
    QVector<ReleaseProfile> profiles;
    static const QRegularExpression header(QStringLiteral("^\\[\\s*profile\\s+(.+?)\\s*\\]$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The first group is lazy and ends at the earliest '=' after which the rest fits. "one NFO =
    // folder 1 *.nfo" yields "one NFO", "folder", "1" and "*.nfo"; the last group runs to the end
    // of the line, so patterns may contain spaces.
    static const QRegularExpression ruleLine(QStringLiteral("^(.+?)\\s*=\\s*(\\S+)\\s+(\\S+)\\s+(.+)$"));
    const QStringList lines = QString(text).replace(QLatin1Char('\r'), QString()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        auto fail = [&](const QString& why) {
            // Counted from 1 over all lines, blank ones and remarks included, so the number agrees
            // with an editor's.
            if (errors) *errors << QStringLiteral("line %1: %2").arg(i + 1).arg(why);
        };
        if (const auto m = header.match(line); m.hasMatch()) {
            // A repeated name opens a second profile instead of adding to the first; FindProfile
            // then returns the earlier one.
            profiles.append({m.captured(1), {}});
            continue;
        }
        const auto m = ruleLine.match(line);
        // Asked before the match is looked at, so any stray text above the first header gets this
        // message, and last() below always has a profile to add to.
        if (profiles.isEmpty()) {
            fail(QStringLiteral("a rule before the first [profile NAME]"));
            continue;
        }
        ProfileRule r;
        r.name = m.captured(1);
        // The match is tested first, as the captures of a failed one are empty. readCount may have
        // changed r before it refuses, which does no harm because r is dropped.
        if (!m.hasMatch() || !readScope(m.captured(2), r.scope) || !readCount(m.captured(3), r)) {
            fail(QStringLiteral("not a rule (NAME = folder|archive|any COUNT PATTERN;PATTERN...)"));
            continue;
        }
        // Blanks around a pattern are cut: "*.url; *.lnk" gives "*.url" and "*.lnk".
        for (const QString& p : m.captured(4).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty()) r.patterns << p.trimmed();
        profiles.last().rules << r;
    }
    return profiles;
}

// A user's profile hides a built-in one of the same name. The result points into own or the
// built-in list, so it must not be used after own is changed or destroyed.
const ReleaseProfile* FindProfile(const QVector<ReleaseProfile>& own, const QString& name) {
    for (const QVector<ReleaseProfile>* list : {&own, &BuiltInProfiles()})
        for (const ReleaseProfile& p : *list)
            if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// Only a most of 0 denies. A rule of 0 to 1 cannot, since a single name does not tell whether
// another matching file exists.
bool ProfileDenies(const ReleaseProfile& profile, ProfileRule::Scope scope, const QString& file) {
    for (const ProfileRule& r : profile.rules)
        if ((r.scope == Scope::Any || r.scope == scope) && !r.needsPayload && r.most == 0 &&
            matchesAny(r.patterns, file))
            return true;
    return false;
}

namespace {

// The first folders of entry paths ("CD1/a.rar" -> "CD1"), each once.
QStringList topFolders(const QStringList& files) {
    QStringList folders;
    for (const QString& f : files) {
        const qsizetype slash = f.indexOf(QLatin1Char('/'));
        // A slash at 0 or none at all means no first folder. "CD1/a.rar" and "cd1/b.rar" give one
        // folder, in the spelling met first.
        if (slash > 0 && !folders.contains(f.left(slash), Qt::CaseInsensitive)) folders << f.left(slash);
    }
    return folders;
}

// A "with:" rule: the sub-folders of its names, when no file of its patterns is beside them.
std::optional<Finding> subfolderFinding(const ProfileRule& r, const QStringList& files, const QStringList& subfolders) {
    QStringList parts;
    for (const QString& folder : subfolders)
        if (matchesAny(r.subfolders, folder)) parts << folder;
    if (parts.isEmpty()) return std::nullopt;
    // Only files directly in the release count: "Sample/x.nfo" does not satisfy the rule, "x.nfo"
    // does.
    const bool there = std::any_of(files.begin(), files.end(), [&](const QString& f) {
        return !f.contains(QLatin1Char('/')) && matchesAny(r.patterns, f);
    });
    if (there) return std::nullopt;
    // All values go into one arg() call, so a "%1" inside a folder name or pattern is not taken
    // for a placeholder. Two discs might read "NFO: CD1, CD2 without *.nfo beside them".
    return Finding{FindingKind::ProfileRule,
                   QStringLiteral("%1: %2 without %3 beside %4")
                       .arg(r.name, parts.join(QStringLiteral(", ")), r.patterns.join(QLatin1Char(';')),
                            parts.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))};
}

}  // namespace

// Count and payload rules are left out. Unlike ApplyProfile, this never derives folders from the
// file paths: an empty subfolders gives no findings.
QVector<Finding> ApplySubfolderRules(const ReleaseProfile& profile, ProfileRule::Scope scope, const QStringList& files,
                                     const QStringList& subfolders) {
    QVector<Finding> findings;
    for (const ProfileRule& r : profile.rules)
        if (!r.subfolders.isEmpty() && (r.scope == Scope::Any || r.scope == scope))
            if (const auto f = subfolderFinding(r, files, subfolders)) findings << *f;
    return findings;
}

bool IsReleasePart(const ReleaseProfile& profile, const QString& folderName, QStringList* patterns) {
    bool part = false;
    // The loop runs on after the first hit so that the patterns of every matching rule are
    // gathered. They are appended to what *patterns already holds, and may repeat.
    for (const ProfileRule& r : profile.rules) {
        if (r.subfolders.isEmpty() || r.scope == Scope::Archive || !matchesAny(r.subfolders, folderName)) continue;
        part = true;
        if (patterns) *patterns << r.patterns;
    }
    return part;
}

QVector<Finding> ApplyProfile(const ReleaseProfile& profile, ProfileRule::Scope scope, const QStringList& files,
                              const std::optional<QStringList>& subfolders) {
    QVector<Finding> findings;
    for (const ProfileRule& r : profile.rules) {
        if (r.scope != Scope::Any && r.scope != scope) continue;
        if (!r.subfolders.isEmpty()) {
            // An empty list and an absent one differ: the empty one says there are no sub-folders,
            // the absent one has them read from the paths in files.
            if (const auto f = subfolderFinding(r, files, subfolders ? *subfolders : topFolders(files))) findings << *f;
            continue;
        }
        QStringList matching;
        // Each path counts for itself, so "a/x.nfo" and "b/x.nfo" are two matches although both
        // are listed as "x.nfo".
        for (const QString& file : files)
            if (matchesAny(r.patterns, file)) matching << lastComponent(file);
        const QString what = r.patterns.join(QLatin1Char(';'));
        if (r.needsPayload) {
            // One file that is no companion is enough, wherever it lies in the list; without a
            // matching file the rule has nothing to ask.
            const bool payloadThere =
                std::any_of(files.begin(), files.end(), [](const QString& f) { return !isCompanion(f); });
            if (!matching.isEmpty() && !payloadThere)
                findings.append({FindingKind::ProfileRule, QStringLiteral("%1: %2 without a release file beside it")
                                                               .arg(r.name, matching.join(QStringLiteral(", ")))});
            continue;
        }
        const int n = int(matching.size());
        if (n >= r.least && (r.most < 0 || n <= r.most)) continue;
        // With no match there are no names to show, so the patterns stand in. Two NFOs under an
        // exact 1 read "one NFO: a.nfo, b.nfo (exactly 1 wanted)".
        findings.append({FindingKind::ProfileRule,
                         n == 0 ? QStringLiteral("%1: no %2 (%3)").arg(r.name, what, wanted(r))
                                : QStringLiteral("%1: %2 (%3)").arg(r.name, matching.join(QStringLiteral(", ")), wanted(r))});
    }
    return findings;
}

}  // namespace quarrow
