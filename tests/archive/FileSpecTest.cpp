/*
 * Checks how a spec, a list of name patterns separated by line ends, is split and which archive
 * entry names it selects. A table pairs a spec and an entry name with the expected verdict.
 * Further tests question the matcher pattern by pattern, so that the verdict on a whole spec can
 * be held against its parts. The splitter is tested alone and then on a spec that the matcher also
 * receives. The inputs are all literals and each matcher is built inside its own test, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include "core/ByteText.h"
#include "archive/FileSpec.h"

using quarrow::FileSpecMatcher;

namespace {

struct MatchCase {
    const char* why;
    // May hold several patterns. Like the entry name it is decoded as UTF-8 before use.
    const char* spec;
    const char* entry;
    bool matches;
};

// The rows fix two ways of comparing. A pattern without a separator is held against the last part
// of the entry name, so "*.nfo" takes "group/rls.NFO". One with a separator is held against the
// whole path, so "docs/a.txt" misses "x/docs/a.txt". A leading separator counts as one, which is
// why "/b.txt" takes "b.txt" but not "docs/b.txt". Slash and backslash are equal on both sides.
const MatchCase kCases[] = {
    {"star dot star matches a plain name", "*.*", "readme.txt", true},
    {"star dot star matches a name without a dot", "*.*", "README", true},
    {"star dot star matches inside folders", "*.*", "docs/setup/install.txt", true},
    {"star dot star matches folder entries", "*.*", "docs/", true},
    {"star dot star matches an entry named by a slash alone", "*.*", "/", true},
    {"a star matches an entry named by separators alone", "*", "\\//", true},
    {"a name does not match an entry named by a slash alone", "readme.txt", "/", false},
    {"an anchored pattern does not match an entry named by a slash alone", "/b.txt", "//", false},
    {"a name without separator matches the base name in any folder", "file_id.diz",
     "release/file_id.diz", true},
    {"letter case is ignored", "FILE_ID.DIZ", "File_Id.Diz", true},
    {"a base-name pattern does not match a longer name", "id.diz", "file_id.diz", false},
    {"wildcards in a base-name pattern", "*.nfo", "group/rls.NFO", true},
    {"question mark takes exactly one character", "a?.txt", "ab.txt", true},
    {"question mark needs a character", "a?.txt", "a.txt", false},
    {"NAME.* also matches NAME without extension", "readme.*", "docs/README", true},
    {"NAME.* does not match another name", "readme.*", "readme2", false},
    {"a path pattern matches the whole path", "docs/a.txt", "docs/a.txt", true},
    {"a path pattern does not match deeper", "docs/a.txt", "x/docs/a.txt", false},
    {"a path pattern does not match the bare name", "docs/a.txt", "a.txt", false},
    {"a leading slash anchors at the top level", "/b.txt", "b.txt", true},
    {"an anchored name does not match in a folder", "/b.txt", "docs/b.txt", false},
    {"backslash separates folders in patterns", "docs\\setup\\install.txt",
     "docs/setup/install.txt", true},
    {"a leading backslash anchors too", "\\b.txt", "b.txt", true},
    {"an entry stored with backslashes matches a slash pattern", "docs/a.txt", "docs\\a.txt", true},
    {"star does not cross folders in a path pattern", "docs/*.txt", "docs/sub/a.txt", false},
    {"star inside one folder of a path pattern", "docs/*.txt", "DOCS/notes.TXT", true},
    {"wildcard folder names in a path pattern", "*/a.txt", "docs/a.txt", true},
    {"a folder pattern matches the folder entry", "docs/", "docs/", true},
    {"a folder pattern matches no file", "docs/", "docs", false},
    {"the contents view's folder row names no entry", "docs/<dir>", "docs/", false},
    {"an empty spec matches nothing", "", "readme.txt", false},
    {"a spec of line ends only matches nothing", "\r\r\n", "readme.txt", false},
    {"the second name of a list matches", "file_id.diz\rrls.nfo\r", "rls.nfo", true},
    {"a list with LF endings matches", "a.txt\nb.txt\n", "b.txt", true},
    {"a list does not match other names", "file_id.diz\rrls.nfo\r", "other.nfo", false},
};

TEST(FileSpecMatcher, MatchesByTheTable) {
    for (const MatchCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(FileSpecMatcher(QString::fromUtf8(c.spec)).matches(QString::fromUtf8(c.entry)),
                  c.matches)
            << "spec '" << c.spec << "' entry '" << c.entry << "'";
    }
}

TEST(FileSpecMatcher, UnicodeNamesIgnoreCase) {
    // Folding ASCII letters alone would leave Ä and ä different and fail here.
    EXPECT_TRUE(FileSpecMatcher(QStringLiteral("ÄRGER.TXT")).matches(QStringLiteral("ärger.txt")));
    EXPECT_TRUE(FileSpecMatcher(QStringLiteral("*.txt")).matches(QStringLiteral("世界/日本.TXT")));
}

TEST(FileSpecMatcher, TellsWhichPatternsMatched) {
    const FileSpecMatcher spec(QStringLiteral("file_id.diz\rmissing.nfo\r*.txt\r"));
    // The CR after the last name adds no fourth pattern. The check is fatal because the indices 0
    // to 2 used below need three patterns.
    ASSERT_EQ(spec.patternCount(), 3);
    EXPECT_EQ(spec.patternText(1), QStringLiteral("missing.nfo"));
    EXPECT_TRUE(spec.patternMatches(0, QStringLiteral("FILE_ID.DIZ")));
    EXPECT_FALSE(spec.patternMatches(1, QStringLiteral("FILE_ID.DIZ")));
    EXPECT_TRUE(spec.patternMatches(2, QStringLiteral("a/b.txt")));
    // A null string yields a matcher without patterns.
    EXPECT_TRUE(FileSpecMatcher(QString()).isEmpty());
}

// A spec that takes every name answers without looking at the name; that answer must be the
// one its patterns give, for these patterns and for the near misses that take fewer names.
TEST(FileSpecMatcher, ASpecOfEveryNameAgreesWithItsPatterns) {
    const char* const specs[] = {"*", "**", "*.*", "**.*", "*.**", ".*", "*.", "*.*\r*.txt\r",
                                 "/*.*", "*/*.*", "*.*/", "*?", "?*.*", " *.*"};
    const char* const names[] = {"",       "/",     "\\//",  "a",         "a.b",  ".hidden",
                                 "a.",     "dir/",  "d/x",   "d\\x.y",     "d/e/", "\xc3\xa4.TXT",
                                 "READ ME", "a..b", "x/.",   "a b/c d.e"};
    for (const char* spec : specs) {
        const FileSpecMatcher matcher(QString::fromUtf8(spec));
        for (const char* name : names) {
            const QString entry = QString::fromUtf8(name);
            // The reference answer: true once one pattern takes the name, and false for a spec
            // without patterns.
            bool any = false;
            for (int i = 0; i < matcher.patternCount(); ++i) any = any || matcher.patternMatches(i, entry);
            EXPECT_EQ(matcher.matches(entry), any) << "spec '" << spec << "' entry '" << name << "'";
        }
    }
    // The near misses do take fewer names.
    EXPECT_FALSE(FileSpecMatcher(QStringLiteral("*.**")).matches(QStringLiteral("README")));
    // The leading slash ties the pattern to the top level, so an entry inside a folder is missed.
    EXPECT_FALSE(FileSpecMatcher(QStringLiteral("/*.*")).matches(QStringLiteral("d/x")));
    // The name has to begin with the dot here, and "a.b" begins with a letter.
    EXPECT_FALSE(FileSpecMatcher(QStringLiteral(".*")).matches(QStringLiteral("a.b")));
}

TEST(SplitFileSpec, DropsEmptyNamesAndKeepsOrder) {
    // The doubled CR and the CR LF pair each enclose an empty name, and the last LF leaves an
    // empty tail. Dropping these gives b, a, c, unsorted.
    EXPECT_EQ(quarrow::SplitFileSpec(QStringLiteral("b\r\ra\r\nc\n")),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

TEST(SplitFileSpec, ANameThatIsNotUtf8SplitsAndMatchesLikeAnyOther) {
    // "caf\xe9.nfo" from a Latin-1 NFO list: kept as its raw bytes.
    const QString raw = quarrow::DecodeBytes("caf\xe9.nfo");
    // Byte E9 followed by a dot is not valid UTF-8. Without this precondition the checks below
    // could pass on ordinary text and prove nothing about raw bytes.
    ASSERT_TRUE(quarrow::HoldsRawBytes(raw));
    // The raw name stands between two plain ones, so a split that went wrong around it would show
    // in its neighbours too.
    const QString spec = QStringLiteral("file_id.diz\r") + raw + QStringLiteral("\rrelease.nfo\r");
    EXPECT_EQ(quarrow::SplitFileSpec(spec),
              (QStringList{QStringLiteral("file_id.diz"), raw, QStringLiteral("release.nfo")}));
    const FileSpecMatcher matcher(spec);
    EXPECT_TRUE(matcher.matches(QStringLiteral("FILE_ID.DIZ")));
    EXPECT_TRUE(matcher.matches(QStringLiteral("release.nfo")));
    EXPECT_TRUE(matcher.matches(raw));
    EXPECT_FALSE(matcher.matches(QStringLiteral("other.nfo")));
}

}  // namespace
