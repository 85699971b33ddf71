// Release texts through the real operations: previewed in their own character sets with the
// SAUCE record kept aside, written back by "Add Current Diz" as they came, listed as plain
// text.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "batch/DoDizs.h"
#include "batch/MakeList.h"
#include "batch/Preview.h"
#include "batch/TextPictures.h"
#include "core/Cp437.h"
#include "support/FakeUi.h"
#include "support/PngSize.h"
#include "support/SauceFixtures.h"
#include "support/ZipFixtures.h"

namespace quarrow::test {
namespace {

// CP437 bytes for a small box: 0xDA, 0xC4 and 0xBF draw its top, and 0x01 is a smiley there, not a
// control code to drop.
const QByteArray kArtDiz("\xDA\xC4\xC4\xC4\xBF\r\n\xB3 \x01 \xB3 COOL TOOL\r\n\xC0\xC4\xC4\xC4\xD9\r\n");
const QString kUtf8Nfo = QString::fromUtf8("╔═══╗\r\n║ X ║ release\r\n╚═══╝\r\n");
// The second line starts with ESC[5C, which moves the cursor five columns right without writing
// anything; the plain text has to show that gap as five spaces.
const QByteArray kAnsiDiz(
    "\x1b[0;1;33m\xDB\xDB\x1b[0m \x1b[1;37mTOOL\x1b[0m\r\n\x1b[5C\x1b[44mv1.0\x1b[0m\r\n");

// Tests build archives with zip(), load one with preview(), then run an operation on the session
// and read the result from the fake UI, the state or the disk.
class ReleaseTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(engine);
        zips = root.filePath("zips");
        work = root.filePath("work");
        ASSERT_TRUE(QDir().mkpath(zips));
        ASSERT_TRUE(QDir().mkpath(work));
        state.settings.WorkPath = work;
        state.NfoList = {"release.nfo"};
        state.HomeDir = root.path();
        ui.dir = zips + "/";
        ui.state = &state;
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Uses EXPECT because ASSERT needs a function returning void; the path is returned even when
    // making the archive failed.
    QString zip(const QString& name, const QVector<FixtureEntry>& entries) {
        const QString path = zips + "/" + name;
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }
    // Selects the archive both by bare name and by full path before the click, so the selected
    // name and the batch agree.
    void preview(const QString& name) {
        ui.selectionName = name;
        ui.selectionBatch = {zips + "/" + name};
        ClickPreview(*session);
    }

    QTemporaryDir root;
    QString zips, work;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;
};

TEST_F(ReleaseTextsTest, PreviewShowsEachTextInItsOwnCharacterSetWithoutItsSauce) {
    SauceFields sauce;
    sauce.comments = {"made for the preview"};
    zip("r.zip", {{"FILE_ID.DIZ", kArtDiz + SauceTrailer(sauce)},
                  {"release.nfo", kUtf8Nfo.toUtf8()}});
    preview("r.zip");
    EXPECT_EQ(ui.description, QString::fromUtf8("┌───┐\r\n│ ☺ │ COOL TOOL\r\n└───┘\r\n"));
    EXPECT_EQ(ui.nfo, kUtf8Nfo);
    ASSERT_TRUE(ui.descriptionSource.sauce);
    // No title is set in this test, so the expected one is the SAUCE fixture's default.
    EXPECT_EQ(ui.descriptionSource.sauce->title, QStringLiteral("Cool Tool"));
    EXPECT_EQ(int(ui.nfoSource.encoding.encoding), int(TextEncoding::Utf8));
    // The shown text has lost the trailer, but raw must still hold every byte of the entry.
    EXPECT_EQ(state.DizSource.raw, kArtDiz + SauceTrailer(sauce));
}

TEST_F(ReleaseTextsTest, AnAnsiDescriptionIsShownAsPlainTextWithItsScreenBeside) {
    zip("a.zip", {{"file_id.diz", kAnsiDiz}});
    preview("a.zip");
    EXPECT_EQ(ui.description, QString::fromUtf8("██ TOOL\r\n     v1.0\r\n"));
    EXPECT_TRUE(ui.descriptionSource.ansi);
    const TextScreen screen = ScreenOf(ui.descriptionSource);
    // Colours follow the PC text-mode order and not the ANSI one: yellow is 6 and bold adds 8,
    // which gives 14, and the blue of ESC[44m is 1 instead of 4.
    EXPECT_EQ(screen.at(0, 0).fg, 14);  // bold yellow
    EXPECT_EQ(screen.at(1, 5).bg, 1);   // blue
}

TEST_F(ReleaseTextsTest, TheChosenCharacterSetHoldsForThatArchiveOnly) {
    zip("u.zip", {{"release.nfo", kUtf8Nfo.toUtf8()}});
    // The same bytes as u.zip, so a different display can only come from the choice made for the
    // other archive.
    zip("v.zip", {{"release.nfo", kUtf8Nfo.toUtf8()}});
    preview("u.zip");
    SetTextEncoding(*session, EncodingChoice::Cp437);
    // The UTF-8 bytes E2 95 94 and E2 95 90 of the first two box characters, read as CP437, become
    // three characters each. The text changes at once, without another preview.
    EXPECT_TRUE(ui.nfo.startsWith(QString::fromUtf8("ΓòöΓòÉ"))) << ui.nfo.toStdString();
    preview("v.zip");
    EXPECT_EQ(ui.nfo, kUtf8Nfo);
    preview("u.zip");
    EXPECT_TRUE(ui.nfo.startsWith(QString::fromUtf8("ΓòöΓòÉ")));
    // Auto drops the stored choice, and detection finds UTF-8 again.
    SetTextEncoding(*session, EncodingChoice::Auto);
    EXPECT_EQ(ui.nfo, kUtf8Nfo);
}

TEST_F(ReleaseTextsTest, AnUntouchedDescriptionWithSauceIsAddedByteForByte) {
    SauceFields sauce;
    sauce.comments = {"line one", "line two"};
    sauce.width = 20;
    // Each text holds bytes that a trip through the displayed text could lose: a SAUCE trailer,
    // escape sequences, a byte-order mark or lone LF ends.
    for (const QByteArray& diz : {kArtDiz + SauceTrailer(sauce), kAnsiDiz + SauceTrailer(sauce),
                                  QByteArray("\xEF\xBB\xBF") + kUtf8Nfo.toUtf8(),
                                  QByteArray("lone\nline feeds\n")}) {
        zip("source.zip", {{"file_id.diz", diz}});
        // The target has no description of its own, so this covers adding one, not replacing one.
        const QString target = zip("target.zip", {{"readme.txt", "x"}});
        preview("source.zip");
        state.Dolist = {target};
        DoDizs(*session);
        EXPECT_EQ(ZipEntryData(target, "file_id.diz"), diz);
        EXPECT_TRUE(ui.boxes.isEmpty());
    }
}

TEST_F(ReleaseTextsTest, AnEditedDescriptionKeepsItsCharacterSetAndSauce) {
    const QByteArray trailer = SauceTrailer({});
    zip("source.zip", {{"file_id.diz", QString::fromUtf8("█ tool\r\n").toUtf8() + trailer}});
    const QString target = zip("target.zip", {{"readme.txt", "x"}});
    preview("source.zip");
    // Stands for the user typing in the description box. The new character exists in CP437 too, so
    // only the written bytes tell which character set was used.
    ui.description += QString::fromUtf8("═ added\r\n");
    state.Dolist = {target};
    DoDizs(*session);
    // The edit lands in front of the trailer, which follows the text unchanged.
    EXPECT_EQ(ZipEntryData(target, "file_id.diz"),
              QString::fromUtf8("█ tool\r\n═ added\r\n").toUtf8() + trailer);
}

TEST_F(ReleaseTextsTest, TheListingGetsThePlainTextWithoutSauceOrEscapes) {
    const QString a = zip("ANSI.ZIP", {{"file_id.diz", kAnsiDiz + SauceTrailer({})}});
    const QString b = zip("ART.ZIP", {{"file_id.diz", kArtDiz + SauceTrailer({})}});
    const QString listing = root.filePath("files.txt");
    state.settings.ExtDesc = 1;
    state.Dolist = {a, b};
    ui.saveFiles = {listing};
    MakeList(*session);
    const QByteArray text = ReadAll(listing);
    EXPECT_FALSE(text.contains("SAUCE")) << text.toStdString();
    EXPECT_FALSE(text.contains('\x1b'));
    EXPECT_FALSE(text.contains('\x1a'));
    const QList<QByteArray> lines = text.split('\n');
    // Two lines from the ANSI text and three from the art make five. Splitting at LF leaves the CR
    // at the end of each, hence the \r in the expected lines.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith("  \xDB\xDB TOOL\r")) << lines[0].toStdString();
    // Continuation lines begin after 23 spaces, here as in the art below. The five columns from
    // ESC[5C are therefore not added, which would make 28.
    EXPECT_EQ(lines[1], QByteArray(23, ' ') + "v1.0\r");
    EXPECT_TRUE(lines[2].endsWith("  \xDA\xC4\xC4\xC4\xBF\r"));
    EXPECT_EQ(lines[3], QByteArray(23, ' ') + "\xB3 \x01 \xB3 COOL TOOL\r");
}

TEST_F(ReleaseTextsTest, SaveAsPngDrawsTheTextAsShownOrSaysThereIsNone) {
    SauceFields sauce;
    sauce.width = 16;
    zip("r.zip", {{"file_id.diz", kArtDiz + SauceTrailer(sauce)}, {"release.nfo", kUtf8Nfo.toUtf8()}});
    preview("r.zip");
    // One name for each of the three saves below, in this order; the first has no suffix.
    ui.saveFiles = {root.filePath("nfo"), root.filePath("diz.png"), root.filePath("edited.png")};
    SaveTextPicture(*session, TextKind::Nfo);
    // Each character cell is 8 by 16 pixels. The NFO has no SAUCE width, so it is drawn 80 columns
    // wide: 640 by 48 for its three lines.
    EXPECT_EQ(PngSize(root.filePath("nfo.png")), QSize(80 * 8, 3 * 16)) << "the suffix is added";
    SaveTextPicture(*session, TextKind::Description);
    EXPECT_EQ(PngSize(root.filePath("diz.png")), QSize(16 * 8, 3 * 16));
    ui.description += QStringLiteral("one more line, longer\r\n");
    SaveTextPicture(*session, TextKind::Description);
    // The added line has 21 characters, so at 16 columns it takes two rows: 3 + 2 = 5. The width
    // still comes from the SAUCE record although the text was edited.
    EXPECT_EQ(PngSize(root.filePath("edited.png")), QSize(16 * 8, 5 * 16))
        << "the edit, wrapped at the SAUCE width";
    EXPECT_TRUE(ui.boxes.isEmpty());

    // The suffix added names a file the dialog did not ask about: it is replaced only on Yes.
    ASSERT_TRUE(WriteAll(root.filePath("kept.png"), "mine"));
    ui.saveFiles = {root.filePath("kept"), root.filePath("kept")};
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    SaveTextPicture(*session, TextKind::Nfo);
    EXPECT_EQ(ReadAll(root.filePath("kept.png")), "mine");
    SaveTextPicture(*session, TextKind::Nfo);
    EXPECT_EQ(PngSize(root.filePath("kept.png")), QSize(80 * 8, 3 * 16));
    // One question for each of the two saves. Clearing them lets the box texts below be compared
    // from the start.
    ASSERT_EQ(ui.boxes.size(), 2);
    ui.boxes.clear();

    zip("none.zip", {{"readme.txt", "x"}});
    preview("none.zip");
    ui.saveFiles = {root.filePath("never.png")};
    SaveTextPicture(*session, TextKind::Nfo);
    SaveTextPicture(*session, TextKind::Description);
    EXPECT_EQ(ui.boxTexts(), QStringList({"There is no NFO to save as a picture.",
                                          "There is no description to save as a picture."}));
    EXPECT_FALSE(QFile::exists(root.filePath("never.png")));

    // A file that cannot be written is told, and nothing is left half-written.
    ui.saveFiles = {root.filePath("missing/dir/x.png")};
    // The archive without texts is still the current one, so r.zip has to be previewed again to
    // have an NFO to save.
    preview("r.zip");
    SaveTextPicture(*session, TextKind::Nfo);
    // The boxes were not cleared after the two messages above, so the write error is the third.
    ASSERT_EQ(ui.boxTexts().size(), 3);
    EXPECT_TRUE(ui.boxTexts().last().startsWith("Writing the picture")) << ui.boxTexts().last().toStdString();
}

}  // namespace
}  // namespace quarrow::test
