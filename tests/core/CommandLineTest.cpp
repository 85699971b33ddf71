/*
 * Checks the two ways arguments reach AppState: ParseCommandLine splits one string at spaces and
 * tabs, and TakeArguments accepts a list that is already split. Both store their result in CmdArgs
 * from element 1 on, with the number in CmdArgCount, and return a list whose element 0 is empty.
 * The tests read the stored arguments back through a small helper and also look at the limit on
 * their number.
 */
#include <gtest/gtest.h>

#include "core/CommandLine.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

struct SplitCase {
    const char* what;
    QString text;
    QStringList expected;
};

// Collects elements 1 to CmdArgCount. Element 0 is left out because it never holds an argument.
QStringList Kept(const AppState& state) {
    QStringList kept;
    for (int i = 1; i <= state.CmdArgCount; ++i) kept << state.CmdArgs[i];
    return kept;
}

}  // namespace

TEST(ParseCommandLine, SplitsAtRunsOfSpacesAndTabsOnly) {
    QStringList twelve, firstTen;
    QString twelveText;
    for (int i = 1; i <= 12; ++i) {
        // The text starts with a space, so the first separator has nothing before it and must not
        // produce an empty argument.
        twelveText += QStringLiteral(" a%1.zip").arg(i);
        twelve << QStringLiteral("a%1.zip").arg(i);
    }
    firstTen = twelve.mid(0, 10);
    const SplitCase cases[] = {
        {"an empty command line gives no argument", "", {}},
        {"spaces and tabs only give no argument", "  \t \t  ", {}},
        {"separators before, between and after two names are dropped",
         "   one.zip     two.zip   ",
         {"one.zip", "two.zip"}},
        {"one tab separates like a space", "one.zip\ttwo.zip", {"one.zip", "two.zip"}},
        {"twelve arguments keep the first ten", twelveText, firstTen},
        {"quotation marks are ordinary characters, so a quoted space still splits",
         "\"/home/u/My Zips/a.zip\"",
         {"\"/home/u/My", "Zips/a.zip\""}},
        {"a lone argument without separators", "x", {"x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        const QStringList returned = ParseCommandLine(c.text, state);
        EXPECT_EQ(state.CmdArgCount, c.expected.size());
        EXPECT_EQ(Kept(state), c.expected);
        // The returned array has an empty element 0 before the arguments.
        ASSERT_EQ(returned.size(), c.expected.size() + 1);
        // The size check above ends the test when it fails, so this index exists.
        EXPECT_TRUE(returned[0].isEmpty());
        EXPECT_EQ(returned.mid(1), c.expected);
        // Elements after the last argument stay empty.
        ASSERT_EQ(state.CmdArgs.size(), kMaxCmdArgs + 1);
        // CmdArgs keeps its full size of kMaxCmdArgs + 1 whatever was given, so the unused tail
        // can be read and must be empty.
        for (int i = state.CmdArgCount + 1; i <= kMaxCmdArgs; ++i)
            EXPECT_TRUE(state.CmdArgs[i].isEmpty()) << i;
    }
}

TEST(ParseCommandLine, TheMaximumCanBeGiven) {
    AppState state;
    ParseCommandLine(QStringLiteral("a b c d"), state, 2);
    EXPECT_EQ(Kept(state), (QStringList{"a", "b"}));
    // The same state still holds two arguments from the call before; a maximum of 0 has to reset
    // the count.
    ParseCommandLine(QStringLiteral("a b"), state, 0);
    EXPECT_EQ(state.CmdArgCount, 0);
}

// A list from the platform is not split again: the space in the path and the leading tab of "\tx"
// both stay.
TEST(TakeArguments, KeepsThePlatformsSplitWithSpacesInsideAnArgument) {
    AppState state;
    const QStringList returned =
        TakeArguments({QStringLiteral("/home/u/My Zips/a b.zip"), QStringLiteral("\tx")}, state);
    EXPECT_EQ(Kept(state), (QStringList{"/home/u/My Zips/a b.zip", "\tx"}));
    EXPECT_EQ(returned, (QStringList{"", "/home/u/My Zips/a b.zip", "\tx"}));
}

TEST(TakeArguments, KeepsAtMostTenAndSkipsEmptyArguments) {
    // The list begins with an empty argument. It is skipped without using up a place, so a1.zip is
    // element 1 and a10.zip still fits as element 10.
    QStringList args{QString()};
    for (int i = 1; i <= 12; ++i) args << QStringLiteral("a%1.zip").arg(i);
    AppState state;
    TakeArguments(args, state);
    EXPECT_EQ(state.CmdArgCount, 10);
    EXPECT_EQ(state.CmdArgs[1], QStringLiteral("a1.zip"));
    EXPECT_EQ(state.CmdArgs[10], QStringLiteral("a10.zip"));

    AppState none;
    TakeArguments({}, none);
    EXPECT_EQ(none.CmdArgCount, 0);
    EXPECT_TRUE(none.CmdArgs[1].isEmpty());
}
