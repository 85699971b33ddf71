/*
 * Checks how archive entry names stored as raw bytes become text: DecodeName with a given code
 * page, the labels ParseNameCodePage accepts, and where the page comes from. That page is either a
 * choice stored per archive path or the current one, which NameCodePageScope replaces until it is
 * destroyed. CP437 is the answer for both while nothing has been set.
 */
#include <gtest/gtest.h>

#include "core/NameEncoding.h"

using namespace quarrow;

namespace {

TEST(NameEncoding, EachCodePageReadsItsOwnBytes) {
    const struct {
        QByteArray bytes;
        NameCodePage page;
        const char* text;  // UTF-8
    } cases[] = {
        {"\x84\x94\x81.TXT", NameCodePage::Cp437, "\xc3\xa4\xc3\xb6\xc3\xbc.TXT"},
        {"\x82T\xe9", NameCodePage::Cp850, "\xc3\xa9T\xc3\x9a"},
        {"\x8f\xe0\xa8\xa2\xa5\xe2", NameCodePage::Cp866, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        {"\x93\xfa\x96\x7b.TXT", NameCodePage::Cp932, "\xe6\x97\xa5\xe6\x9c\xac.TXT"},
        {"\xe4\xf6\xfc", NameCodePage::Latin1, "\xc3\xa4\xc3\xb6\xc3\xbc"},
        // The same bytes, five names.
        {"\xe4", NameCodePage::Cp437, "\xce\xa3"},
        {"\xe4", NameCodePage::Cp866, "\xd1\x84"},
        // A Shift-JIS lead byte at the end reads as a replacement, the rest as it is.
        {"AB\x93", NameCodePage::Cp932, "AB\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeName(c.bytes, c.page), QString::fromUtf8(c.text));
    }
}

TEST(NameEncoding, NamesOfTheCodePagesAreParsedLeniently) {
    // Case and a dash are ignored and a bare number will do, yet "Shift_JIS" is refused while
    // "sjis" is taken; nullopt means not recognised.
    const std::pair<const char*, std::optional<NameCodePage>> cases[] = {
        {"CP437", NameCodePage::Cp437}, {"cp850", NameCodePage::Cp850}, {"866", NameCodePage::Cp866},
        {"CP-932", NameCodePage::Cp932}, {"Shift_JIS", std::nullopt}, {"sjis", NameCodePage::Cp932},
        {"Latin-1", NameCodePage::Latin1}, {"latin1", NameCodePage::Latin1},
        {"utf-8", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& [text, page] : cases) EXPECT_EQ(ParseNameCodePage(QString::fromLatin1(text)), page) << text;
    // Whatever NameCodePageName writes must parse back to the same page, or a stored label would
    // be lost.
    for (const NameCodePage p : {NameCodePage::Cp437, NameCodePage::Cp850, NameCodePage::Cp866,
                                 NameCodePage::Cp932, NameCodePage::Latin1})
        EXPECT_EQ(ParseNameCodePage(NameCodePageName(p)), p);
}

TEST(NameEncoding, AChoiceHoldsForItsArchiveAndTheScopeForItsThread) {
    EXPECT_EQ(NameCodePageFor(QStringLiteral("/tmp/none-chosen.zip")), NameCodePage::Cp437);
    SetNameCodePage(QStringLiteral("/tmp/chosen-866.zip"), NameCodePage::Cp866);
    EXPECT_EQ(NameCodePageFor(QStringLiteral("/tmp/chosen-866.zip")), NameCodePage::Cp866);
    // The path is normalised before the lookup, so "/tmp/./" finds the same choice.
    EXPECT_EQ(NameCodePageFor(QStringLiteral("/tmp/./chosen-866.zip")), NameCodePage::Cp866);
    // A choice for one archive leaves the current page alone; only a scope changes that.
    EXPECT_EQ(CurrentNameCodePage(), NameCodePage::Cp437);
    {
        const NameCodePageScope scope(NameCodePage::Cp932);
        EXPECT_EQ(CurrentNameCodePage(), NameCodePage::Cp932);
    }
    EXPECT_EQ(CurrentNameCodePage(), NameCodePage::Cp437);
}

}  // namespace
