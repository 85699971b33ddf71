/*
 * Checks file lists in both directions: ReadList turns a list into names and description lines,
 * ListEntry writes one file's entry, and DetectListLayout must recognise the layout from the
 * list's name and bytes. The round trip joins the three, writing archives in each layout,
 * detecting it and reading them back. WithoutPlaceholders ties the ends together, since some
 * layouts write a stock line for a file that has no description. Descriptions stay raw bytes
 * throughout, so CP437 art is compared byte for byte.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "core/FileLists.h"

namespace quarrow {
namespace {

using Lines = QVector<QByteArray>;

// Only FILES.BBS lists come in several column layouts; the other formats are built from the format
// alone.
ListLayout bbs(BbsLayout layout) {
    return {ListFormat::FilesBbs, layout};
}

// Brackets each line for failure messages, so that leading blanks and empty lines can be seen.
std::string shown(const Lines& lines) {
    QByteArray all;
    for (const QByteArray& l : lines) all += "[" + l + "]";
    return all.toStdString();
}

// Lists as BBS programs and file managers leave them, each read in its own layout: the
// names and descriptions a file base would import.
TEST(ReadList, RealLookingListsGiveEachFileItsDescription) {
    struct Expected {
        QString name;
        Lines lines;
    };
    struct Case {
        const char* name;
        ListLayout layout;
        QByteArray list;
        QVector<Expected> files;
    };
    // Each list holds something that must not become a file or a line: a ";" remark, a rule of
    // dashes, the "+" and "|" marks. Blanks beyond the text column belong to the description, so
    // 15 blanks where the text starts after 13 leave two. A lone "+" is an empty line. In the
    // Synchronet list the summary is dropped when a description follows and serves as the
    // description when none does. In DESCRIPT.ION the closing \x04\xc2 marks text where \n is a
    // line break and a doubled backslash a single one; setup.exe is still listed, with no lines.
    const QVector<Case> cases{
        {"names in 12 columns, the lines below indented to column 13",
         bbs(BbsLayout::Spaces),
         "; Utilities area, updated weekly\r\n"
         "PKZ204G.EXE  PKZIP v2.04g - the compression standard\r\n"
         "             from PKWARE, Inc.\r\n"
         "UNZIP.ZIP    Info-ZIP's unzip\r\n"
         "TDRAW463.ZIP TheDraw 4.63: ANSI editor\r\n"
         "               centred line keeps its two extra blanks\r\n",
         {{QStringLiteral("PKZ204G.EXE"), {"PKZIP v2.04g - the compression standard", "from PKWARE, Inc."}},
          {QStringLiteral("UNZIP.ZIP"), {"Info-ZIP's unzip"}},
          {QStringLiteral("TDRAW463.ZIP"), {"TheDraw 4.63: ANSI editor", "  centred line keeps its two extra blanks"}}}},
        {"names in 13 columns, + at the start of the lines below",
         bbs(BbsLayout::Plus),
         "DOOM19S.ZIP   DOOM v1.9 shareware\r\n"
         "+             id Software's 3-D action game\r\n"
         "+\r\n"
         "+             [1/1]\r\n"
         "QEDIT.ZIP     QEdit 3.0 text editor\r\n",
         {{QStringLiteral("DOOM19S.ZIP"), {"DOOM v1.9 shareware", "id Software's 3-D action game", "", "[1/1]"}},
          {QStringLiteral("QEDIT.ZIP"), {"QEdit 3.0 text editor"}}}},
        {"size and date columns, | in column 32",
         bbs(BbsLayout::Pipe),
         "----------------------------------------------------------------------\r\n"
         "ARJ241A.EXE     281190  07-19-93  ARJ v2.41a archiver by Robert Jung\r\n"
         "                               | Self-extracting distribution\r\n"
         "\"LONG NAME.ZIP\"   1024  12-31-99  A name with a blank in it\r\n"
         "LHA213.EXE       41236  01-04-91  LHA 2.13\r\n",
         {{QStringLiteral("ARJ241A.EXE"), {"ARJ v2.41a archiver by Robert Jung", "Self-extracting distribution"}},
          {QStringLiteral("LONG NAME.ZIP"), {"A name with a blank in it"}},
          {QStringLiteral("LHA213.EXE"), {"LHA 2.13"}}}},
        {"a summary line, the whole description below it",
         {ListFormat::Synchronet},
         "SPEEDY.ZIP   Speedy disk cache v2\r\n"
         "             \xdb\xdb\xb2 SPEEDY \xb2\xdb\xdb\r\n"
         "             Speedy disk cache v2\r\n"
         "             For DOS 5 and up\r\n"
         "ONE.ZIP      Just one line\r\n",
         {{QStringLiteral("SPEEDY.ZIP"), {"\xdb\xdb\xb2 SPEEDY \xb2\xdb\xdb", "Speedy disk cache v2", "For DOS 5 and up"}},
          {QStringLiteral("ONE.ZIP"), {"Just one line"}}}},
        {"DESCRIPT.ION, the long form and quoted names",
         {ListFormat::DescriptIon},
         "readme.txt Read this first\r\n"
         "\"My Game.zip\" A game\\nwith two lines \\\\ and a backslash\x04\xc2\r\n"
         "setup.exe  \r\n",
         {{QStringLiteral("readme.txt"), {"Read this first"}},
          {QStringLiteral("My Game.zip"), {"A game", "with two lines \\ and a backslash"}},
          {QStringLiteral("setup.exe"), {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<ListedFile> files = ReadList(c.list, c.layout);
        // A fatal check, since the loop below indexes the expected files by the same number.
        ASSERT_EQ(files.size(), c.files.size());
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].name, c.files[i].name);
            EXPECT_EQ(files[i].lines, c.files[i].lines) << shown(files[i].lines);
        }
        // DESCRIPT.ION goes by its own name, here in lower case; the other lists share the name
        // FILES.BBS, so only their contents can tell the layouts apart.
        EXPECT_EQ(DetectListLayout(QStringLiteral("/area/") +
                                       (c.layout.format == ListFormat::DescriptIon ? QStringLiteral("descript.ion")
                                                                                   : QStringLiteral("FILES.BBS")),
                                   c.list),
                  c.layout);
    }
}

// Every layout written and read back gives the descriptions it was written from, CP437
// bytes, blank lines inside and leading blanks included, and is told apart when read.
TEST(ListEntry, EveryLayoutReadsBackTheDescriptionsItWrote) {
    // NODIZ.ZIP has to stay last: DESCRIPT.ION gives no entry for it, and the names read are
    // matched to this table by position. The other names try a blank, which needs quotes in some
    // layouts, and a length beyond the 12 name columns. The literal after \x81 is split because
    // "be" would otherwise be read as more hex digits.
    const QVector<std::pair<QString, Lines>> archives{
        {QStringLiteral("TOOL10.ZIP"),
         {"\xdb\xdb\xb2\xb1\xb0 ACME \xb0\xb1\xb2\xdb\xdb", "  Super tool v1.0", "  disk cleaner \x81" "ber alles",
          "", "  [1/1]"}},
        {QStringLiteral("my game.zip"), {"One line with a back\\slash"}},
        {QStringLiteral("A_VERY_LONG_NAME_INDEED.ZIP"), {"Long name, short text", "second line"}},
        {QStringLiteral("NODIZ.ZIP"), {}},
    };
    for (const ListLayoutChoice& choice : ListLayoutChoices()) {
        if (choice.layout.format == ListFormat::Plain) continue;
        SCOPED_TRACE(choice.key.toStdString());
        QByteArray list;
        for (const auto& [name, lines] : archives)
            list += ListEntry(choice.layout, name, 123456, QDate(2027, 1, 2), lines);
        EXPECT_TRUE(list.endsWith("\r\n"));
        // With every CR LF pair taken out, a line feed left over would be a bare one. replace()
        // changes list itself, which is why the entries are built again in bytes for reading.
        EXPECT_FALSE(list.replace("\r\n", "").contains('\n'));
        QByteArray bytes;
        for (const auto& [name, lines] : archives)
            bytes += ListEntry(choice.layout, name, 123456, QDate(2027, 1, 2), lines);
        const bool descriptIon = choice.layout.format == ListFormat::DescriptIon;
        EXPECT_EQ(DetectListLayout(descriptIon ? QStringLiteral("DESCRIPT.ION") : QStringLiteral("FILES.BBS"), bytes),
                  choice.layout);
        const QVector<ListedFile> read = ReadList(bytes, choice.layout);
        // DESCRIPT.ION leaves out a file without a description; FILES.BBS says it has none.
        ASSERT_EQ(read.size(), descriptIon ? archives.size() - 1 : archives.size());
        for (int i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].name, archives[i].first);
            // For NODIZ.ZIP the stock line is read back as its description; taking it out gives
            // the empty list it was written from.
            EXPECT_EQ(WithoutPlaceholders(read[i].lines), archives[i].second) << shown(read[i].lines);
        }
    }
}

TEST(ListEntry, EachLayoutSetsOutItsColumns) {
    const Lines lines{"First line", "Second line"};
    const QDate date(2027, 1, 2);
    // The name is padded to 13 characters, and the line below is indented by the same 13.
    EXPECT_EQ(ListEntry(bbs(BbsLayout::Spaces), QStringLiteral("A.ZIP"), 10, date, lines),
              "A.ZIP        First line\r\n             Second line\r\n");
    // One column further than above: the "+" takes the first place and 13 blanks follow, so both
    // lines start their text after 14.
    EXPECT_EQ(ListEntry(bbs(BbsLayout::Plus), QStringLiteral("A.ZIP"), 10, date, lines),
              "A.ZIP         First line\r\n+             Second line\r\n");
    // Name and size fill 21 characters, then two blanks, the date as month-day-year and two more
    // blanks: 33 before the text. Below, 31 blanks, the bar and a blank come to the same 33.
    EXPECT_EQ(ListEntry(bbs(BbsLayout::Pipe), QStringLiteral("A.ZIP"), 123456, date, lines),
              "A.ZIP          123456  01-02-27  First line\r\n" + QByteArray(31, ' ') + "| Second line\r\n");
    // The two closing bytes are written only when the text holds escaped line breaks; the single
    // line in the next check goes without them.
    EXPECT_EQ(ListEntry({ListFormat::DescriptIon}, QStringLiteral("A.ZIP"), 10, date, lines),
              "A.ZIP First line\\nSecond line\x04\xc2\r\n");
    EXPECT_EQ(ListEntry({ListFormat::DescriptIon}, QStringLiteral("A B.ZIP"), 10, date, {"Only"}),
              "\"A B.ZIP\" Only\r\n");
    // The first line appears twice, once as the summary and once at the head of the full
    // description, so that reading can drop the summary and lose nothing.
    EXPECT_EQ(ListEntry({ListFormat::Synchronet}, QStringLiteral("A.ZIP"), 10, date, lines),
              "A.ZIP        First line\r\n             First line\r\n             Second line\r\n");
    EXPECT_EQ(ListEntry(bbs(BbsLayout::Spaces), QStringLiteral("A.ZIP"), 10, date, {}),
              "A.ZIP        No description available\r\n");
    // With nothing to say, this format gets no entry at all, where FILES.BBS gets a stock line.
    EXPECT_TRUE(ListEntry({ListFormat::DescriptIon}, QStringLiteral("A.ZIP"), 10, date, {}).isEmpty());
    // A PCBoard-style line keeps the DIZ's 45 columns.
    const QByteArray wide(60, 'w');
    // 33 columns before the text, 45 of the 60 letters and the line break make 80; the other 15
    // letters are cut, not wrapped.
    EXPECT_EQ(ListEntry(bbs(BbsLayout::Pipe), QStringLiteral("A.ZIP"), 1, date, {wide}).size(), 33 + 45 + 2);
}

TEST(ShortDescription, TheFirstLineOfWordsTrimmedToFiftyEightColumns) {
    struct Case {
        const char* name;
        Lines lines;
        QByteArray expected;
    };
    // The two long lines sit on either side of the limit: the first reaches exactly 58 at "keeps",
    // so that word stays, while in the second "file" ends at 55 and "base" would end at 60. Only a
    // single word longer than the width is cut inside. A banner is passed over even with a word in
    // it, runs of blanks shrink to one, and art alone gives an empty text.
    const QVector<Case> cases{
        {"a plain first line", {"Super tool v1.0", "more"}, "Super tool v1.0"},
        {"a block banner is passed over", {"\xdb\xdb\xb2 ACME \xb2\xdb\xdb", "  The best   tool  "}, "The best tool"},
        {"a frame line is passed over", {"-=-=-=-=-=-=-=-=-", "*** Great game ***"}, "Great game"},
        {"a long line is cut between words",
         {"This description goes on far beyond what a file base keeps in its summary field"},
         "This description goes on far beyond what a file base keeps"},
        {"a word across the width is left out whole",
         {"Another description that runs on far beyond what a file base keeps"},
         "Another description that runs on far beyond what a file"},
        {"one long word is cut at the width", {QByteArray(70, 'x')}, QByteArray(58, 'x')},
        {"nothing but art gives the art trimmed", {"\xdb\xdb\xdb", "\xb0\xb1"}, ""},
        {"no lines", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray got = ShortDescription(c.lines);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), kShortDescriptionWidth);
    }
}

TEST(WithoutPlaceholders, TheLinesListsCarryForAFileWithoutADescriptionGo) {
    struct Case {
        const char* name;
        Lines lines;
        Lines expected;
    };
    // Stock lines go wherever they stand, along with the blank line left before an uploader line.
    // The last case begins like a stock line but goes on differently, so the opening words alone
    // must not be enough to drop it.
    const QVector<Case> cases{
        {"no description available", {"No description available."}, {}},
        {"the program's own listing's line", {"No File ID!"}, {}},
        {"an uploader line alone", {"Uploaded by The SysOp"}, {}},
        {"an uploader line after the text", {"A fine tool", "", "Uploaded by Joe (1:234/5)"}, {"A fine tool"}},
        {"frames alone", {"------", "******"}, {}},
        {"a real description stays", {"No description needed: it is self-explanatory"},
         {"No description needed: it is self-explanatory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutPlaceholders(c.lines), c.expected) << shown(WithoutPlaceholders(c.lines));
    }
}

}  // namespace
}  // namespace quarrow
