/*
 * Tests taking descriptions from a list file and adding them to archives that lack one. MakeListAs
 * writes a list from the described archives, ImportDescriptions reads it against the bare ones,
 * and what lands in file_id.diz is compared with the original. Further tests write lists by hand
 * to pin down which entries lead to a question, what each answer does and what is reported when
 * nothing can be imported. Both operations share the fixture's state, fake window and engine
 * through one session.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/ImportDescriptions.h"
#include "batch/MakeList.h"
#include "core/FileLists.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::MakeZip;
using test::ReadAll;
using test::WriteAll;
using test::ZipEntryData;
using test::ZipEntryNames;

// Releases with descriptions in one directory, the same archives without them in another.
class ImportDescriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        described = tmp.filePath(QStringLiteral("described"));
        bare = tmp.filePath(QStringLiteral("bare"));
        work = tmp.filePath(QStringLiteral("work"));
        for (const QString& d : {described, bare, work}) QDir().mkpath(d);
        state.settings.WorkPath = work;
        engine = createZipEngine();
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // NAME with file_id.diz holding diz in the described directory, and without it in the bare one.
    void release(const QString& name, const QByteArray& diz) {
        // Both archives get the same name, since a list entry finds its archive by name.
        ASSERT_TRUE(MakeZip(QDir(described).filePath(name),
                            {{QStringLiteral("FILE_ID.DIZ"), diz}, {QStringLiteral("tool.exe"), "MZ tool"}}));
        ASSERT_TRUE(MakeZip(QDir(bare).filePath(name), {{QStringLiteral("tool.exe"), "MZ tool"}}));
        names << name;
    }

    QString bareArchive(const QString& name) const { return QDir(bare).filePath(name); }

    QTemporaryDir tmp;
    QString described, bare, work;
    QStringList names;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    // Declared after state, ui and engine, which it is built on, so it is destroyed before them.
    std::unique_ptr<Session> session;
};

// Each layout written by MAKE LIST for real releases and imported into the same releases
// without descriptions gives every one of them its own description back.
TEST_F(ImportDescriptionsTest, EveryLayoutWrittenAndImportedGivesTheSameDescriptions) {
    // The text holds high bytes, leading spaces and an empty line in the middle, all of which must
    // survive the list. The literal is split after \x81 because the b and e of the next word would
    // otherwise be read as further hex digits.
    const QByteArray art = "\xdb\xdb\xb2\xb1\xb0 ACME TOOLS \xb0\xb1\xb2\xdb\xdb\r\n"
                           "  Super tool v1.0 - the best\r\n"
                           "  disk cleaner \x81" "ber alles\r\n"
                           "\r\n"
                           "  [1/1]\r\n";
    release(QStringLiteral("TOOL10.ZIP"), art);
    // These two add a space in the archive name, a backslash, trailing spaces and line ends
    // without CR.
    release(QStringLiteral("my game.zip"), "One line, back\\slash  \r\n");
    release(QStringLiteral("UNIX.ZIP"), "Lines ended\nby LF alone\n");
    for (const ListLayoutChoice& choice : ListLayoutChoices()) {
        if (choice.layout.format == ListFormat::Plain) continue;
        SCOPED_TRACE(choice.key.toStdString());
        const QString list = tmp.filePath(choice.layout.format == ListFormat::DescriptIon
                                              ? QStringLiteral("DESCRIPT.ION")
                                              : QStringLiteral("FILES.BBS"));
        QFile::remove(list);
        // The previous round added descriptions to these archives, and one that has its own is not
        // asked about, so they are rebuilt bare.
        for (const QString& n : names) ASSERT_TRUE(MakeZip(bareArchive(n), {{QStringLiteral("tool.exe"), "MZ tool"}}));
        state.Dolist.clear();
        for (const QString& n : names) state.Dolist << QDir(described).filePath(n);
        ui.saveFiles = {list};
        MakeListAs(*session, choice.layout);
        const QByteArray written = ReadAll(list);
        ASSERT_FALSE(written.isEmpty());
        // With every CR LF pair taken out, an LF that is left would be a lone one.
        EXPECT_FALSE(QByteArray(written).replace("\r\n", "").contains('\n'));  // CR LF only

        ui.boxes.clear();
        ui.answers = {MsgAnswer::YesToAll};
        ImportDescriptions(*session, list, bare);  // the layout told from the list
        ASSERT_EQ(ui.boxes.size(), 1);  // asked once, then Yes to All
        for (const QString& n : names) {
            SCOPED_TRACE(n.toStdString());
            const QByteArray original = ZipEntryData(QDir(described).filePath(n), QStringLiteral("FILE_ID.DIZ"));
            // The expected bytes are the original passed through ListDescriptionLines and
            // ImportedDescriptionBytes, not the original itself: UNIX.ZIP, for instance, starts
            // out with LF ends, while the list is written with CR LF.
            EXPECT_EQ(ZipEntryData(bareArchive(n), QStringLiteral("file_id.diz")),
                      ImportedDescriptionBytes(ListDescriptionLines(original)));
        }
    }
}

// What each answer does, and what is never asked.
TEST_F(ImportDescriptionsTest, TheDescriptionIsShownFirstAndAddedOnlyOnYes) {
    for (const char* n : {"ASKED1.ZIP", "ASKED2.ZIP", "ASKED3.ZIP", "ASKED4.ZIP"})
        ASSERT_TRUE(MakeZip(bareArchive(QString::fromLatin1(n)), {{QStringLiteral("a.txt"), "a"}}));
    ASSERT_TRUE(MakeZip(bareArchive(QStringLiteral("HASONE.ZIP")),
                        {{QStringLiteral("docs/File_Id.Diz"), "its own\r\n"}}));
    ASSERT_TRUE(MakeZip(bareArchive(QStringLiteral("NODESC.ZIP")), {{QStringLiteral("a.txt"), "a"}}));
    const QString list = tmp.filePath(QStringLiteral("FILES.BBS"));
    // Seven entries lead to three questions. ASKED4 comes after the Cancel, HASONE has a
    // description in a folder under another spelling, NODESC is listed with a text that stands for
    // none, and ELSEWHERE is not in the directory. The lower-case asked1.zip must still find
    // ASKED1.ZIP.
    ASSERT_TRUE(WriteAll(list, "asked1.zip   First one\r\n"
                               "ASKED2.ZIP   Second one\r\n"
                               "ASKED3.ZIP   Third one\r\n"
                               "ASKED4.ZIP   Fourth one\r\n"
                               "HASONE.ZIP   Listed, but it has one\r\n"
                               "NODESC.ZIP   No description available\r\n"
                               "ELSEWHERE.ZIP Not in the directory\r\n"));
    // Kept to show below that the archive is unchanged byte for byte.
    const QByteArray hasOne = ReadAll(bareArchive(QStringLiteral("HASONE.ZIP")));
    ui.answers = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    ImportDescriptions(*session, list, bare, ListLayout{ListFormat::FilesBbs, BbsLayout::Spaces});

    ASSERT_EQ(ui.boxes.size(), 3);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("First one"))) << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("ASKED1.ZIP")));
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNoToAllCancel);
    EXPECT_TRUE(ui.boxes[1].text.contains(QStringLiteral("Second one")));
    EXPECT_EQ(ZipEntryData(bareArchive(QStringLiteral("ASKED1.ZIP")), QStringLiteral("file_id.diz")), "First one\r\n");
    for (const char* n : {"ASKED2.ZIP", "ASKED3.ZIP", "ASKED4.ZIP", "NODESC.ZIP"})
        EXPECT_EQ(ZipEntryNames(bareArchive(QString::fromLatin1(n))), QStringList{QStringLiteral("a.txt")}) << n;
    EXPECT_EQ(ReadAll(bareArchive(QStringLiteral("HASONE.ZIP"))), hasOne);
    // The status window is closed and the controls are enabled after a Cancel as well.
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_TRUE(ui.controlsEnabled);
}

TEST_F(ImportDescriptionsTest, AListThatCannotBeReadOrNamesNoArchiveIsReported) {
    ImportDescriptions(*session, tmp.filePath(QStringLiteral("missing.bbs")), bare);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("missing.bbs")));
    const QString list = tmp.filePath(QStringLiteral("FILES.BBS"));
    ASSERT_TRUE(WriteAll(list, "OTHER.ZIP    Not here\r\n"));
    ImportDescriptions(*session, list, bare);
    // The boxes are not cleared in between, so the second report is at index 1.
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_TRUE(ui.boxes[1].text.contains(QStringLiteral("no description"))) << ui.boxes[1].text.toStdString();
}

}  // namespace
}  // namespace quarrow
