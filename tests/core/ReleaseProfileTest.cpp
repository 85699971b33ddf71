// The profile file's "with:" rules read and applied to plain lists of names: a release that
// holds a Sample or CD1 folder needs its NFO beside it.

#include <gtest/gtest.h>

#include "core/ReleaseProfile.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

TEST(ProfileWithRules, AreReadFromTheProfileFile) {
    // Collects one message for each refused rule; a refused line doesn't stop the reading of the
    // rest.
    QStringList errors;
    const QVector<ReleaseProfile> profiles = ParseProfiles(
        "[profile Ours]\n"
        "NFO for the discs = folder with:Sample;CD[0-9] *.nfo;*.txt\n"
        "nothing = folder with: *.nfo\n"
        "no pattern = folder with:;; *.nfo\n",
        &errors);
    ASSERT_EQ(profiles.size(), 1);
    ASSERT_EQ(profiles[0].rules.size(), 1);
    const ProfileRule& r = profiles[0].rules[0];
    EXPECT_EQ(r.name, "NFO for the discs");
    EXPECT_EQ(r.subfolders, (QStringList{"Sample", "CD[0-9]"}));
    EXPECT_EQ(r.patterns, (QStringList{"*.nfo", "*.txt"}));
    EXPECT_FALSE(r.needsPayload);
    EXPECT_EQ(errors.size(), 2) << errors.join(" | ").toStdString();
    EXPECT_TRUE(errors.value(0).startsWith("line 3: ")) << errors.value(0).toStdString();
}

TEST(ProfileWithRules, NameTheFoldersWithoutTheirFile) {
    QStringList errors;
    // "any" makes the rule apply to both scopes, so that the rows below can use one profile for
    // folders and archives alike.
    const ReleaseProfile profile =
        ParseProfiles("[profile p]\nNFO for the discs = any with:Sample;CD[0-9] *.nfo\n", &errors).value(0);
    ASSERT_TRUE(errors.isEmpty());
    using Scope = ProfileRule::Scope;
    const struct {
        const char* why;
        Scope scope;
        QStringList files;
        // The folder's own subfolders when a folder is checked. Archives pass nullopt and the
        // names come from the entries' paths: "CD1/a.rar" gives CD1.
        std::optional<QStringList> subfolders;
        QString finding;  // empty: none
    } rows[] = {
        {"a folder with Sample and its NFO", Scope::Folder, {"a.nfo", "a.zip"}, QStringList{"Sample"}, ""},
        {"a folder with CD1 and CD2, no NFO", Scope::Folder, {"a.sfv"}, QStringList{"cd1", "CD2", "Covers"},
         "NFO for the discs: cd1, CD2 without *.nfo beside them"},
        {"CD10 is not CD[0-9]", Scope::Folder, {}, QStringList{"CD10"}, ""},
        {"no such folder, no NFO needed", Scope::Folder, {"a.zip"}, QStringList{}, ""},
        {"an archive with a CD1 folder and the NFO at its top", Scope::Archive, {"a.nfo", "CD1/a.rar"}, std::nullopt, ""},
        {"an archive whose NFO is inside CD1 only", Scope::Archive, {"CD1/a.nfo", "CD1/a.rar", "Sample/s.avi"},
         std::nullopt, "NFO for the discs: CD1, Sample without *.nfo beside them"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        // Folder names match whole and in any case: cd1 fits CD[0-9], CD10 has a digit too many.
        // An NFO counts only at the top level, so CD1/a.nfo doesn't satisfy the rule.
        const QVector<Finding> findings = ApplyProfile(profile, r.scope, r.files, r.subfolders);
        if (r.finding.isEmpty()) {
            EXPECT_TRUE(findings.isEmpty()) << findings.value(0).detail.toStdString();
        } else {
            // All folders concerned share one finding, spelled and ordered as they came: cd1, CD2.
            ASSERT_EQ(findings.size(), 1);
            EXPECT_EQ(findings[0], (Finding{FindingKind::ProfileRule, r.finding}));
        }
    }
    // The folder of a checked archive named like a part belongs to the release above it.
    QStringList patterns;
    // cd3 matches CD[0-9], and the call also hands back the rule's file patterns, which tell what
    // to look for in the folder above.
    EXPECT_TRUE(IsReleasePart(profile, "cd3", &patterns));
    EXPECT_EQ(patterns, QStringList{"*.nfo"});
    EXPECT_FALSE(IsReleasePart(profile, "Release-GRP"));
}

}  // namespace
