// Release texts through the console front end: the preview in a chosen character set with
// the SAUCE fields on their own line, a description added as the file's own bytes, and
// pictures of the texts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/PngSize.h"
#include "support/SauceFixtures.h"
#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

// Drives the built command-line program as a separate process and checks what a user would see of
// it. The fixture gives every test a temporary directory with its own configuration; a test puts
// small archives there, runs a command on them by bare file name, then compares the exit code, the
// printed text or the files left behind. Exit code 2 is expected for wrong arguments, and 1 when
// the arguments are good but an archive can't give what was asked.
const QString kCli = QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli");

struct Result {
    int exitCode = -1;
    QString out, err;
};

// The temporary directory is a member, so each test starts with an empty one and its files vanish
// when the fixture is destroyed.
class CliReleaseTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        const QString config = root + "/config", work = root + "/work";
        ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(work) && QDir().mkpath(root + "/home"));
        const QByteArray crlf("\r\n");
        // The fields carry no names, so their order counts: the work directory, two empty lines,
        // the root directory, then six numbers, one to a line with a space on either side.
        QByteArray cfg = work.toUtf8() + crlf + crlf + crlf + root.toUtf8() + crlf;
        for (int v : {0, 0, 0, 0, 9, 0}) cfg += " " + QByteArray::number(v) + " " + crlf;
        ASSERT_TRUE(WriteAll(config + "/quarrow.cfg", cfg));
        // The one listed NFO name is release.nfo. Archives below that hold it match the list,
        // while docs/other.nfo doesn't.
        ASSERT_TRUE(WriteAll(config + "/nfo.cfg", "release.nfo\r\n"));
        ASSERT_TRUE(WriteAll(config + "/shitlist.cfg", ""));
        ASSERT_TRUE(WriteAll(config + "/paths.cfg", ""));
    }

    // The root is the working directory, so tests can pass names such as a.zip and find relative
    // output under root. HOME points into it as well, which keeps the user's own home directory
    // out of the run. Closing the write channel gives the program end of input at once, so a read
    // from standard input can't block. A crash is reported as -1, which no test expects.
    Result run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root + "/home");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root);
        p.start(kCli, QStringList{"--config-dir", root + "/config"} + args);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A failed build is recorded but doesn't stop the test, because ASSERT can't be used in a
    // function that returns a value.
    QString zip(const QString& name, const QVector<FixtureEntry>& entries) {
        const QString path = root + "/" + name;
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }

    QTemporaryDir dir;
    QString root;
};

const QByteArray kUtf8Nfo = QString::fromUtf8("╔═╗ nfo\r\n").toUtf8();

// Only the NFO's reading changes from case to case; the description's text, without its colour
// codes, and the SAUCE line must stay the same.
TEST_F(CliReleaseTexts, PreviewReadsTheChosenCharacterSetAndPrintsTheSauceApart) {
    SauceFields sauce;
    sauce.width = 40;
    zip("a.zip", {{"file_id.diz", "\x1b[1;33mTOOL\x1b[0m v1\r\n" + SauceTrailer(sauce)},
                  {"release.nfo", kUtf8Nfo}});
    struct Case {
        const char* encoding;
        QString nfo;
        const char* read;  // the character set the heading names
    };
    // The NFO's first character is stored as E2 95 94. CP437 shows these bytes as Γòö; the Latin-1
    // choice is expected to show â•”, so 95 and 94 take their Windows-1252 characters instead of
    // control codes. That expectation ends before the sixth byte, 90, which has no character
    // there.
    for (const Case& c : {Case{nullptr, QString::fromUtf8("╔═╗ nfo"), "UTF-8"},
                          Case{"auto", QString::fromUtf8("╔═╗ nfo"), "UTF-8"},
                          Case{"cp437", QString::fromUtf8("ΓòöΓòÉΓòù nfo"), "CP437"},
                          Case{"latin-1", QString::fromUtf8("â•”â•"), "Latin-1"}}) {
        SCOPED_TRACE(c.encoding ? c.encoding : "none");
        const Result r = run(c.encoding ? QStringList{"preview", "--encoding", c.encoding, "a.zip"}
                                        : QStringList{"preview", "a.zip"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("== File_id.diz\nTOOL v1\r\n== Sauce: Title: Cool Tool"))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Width: 40")) << r.out.toStdString();
        // The raw record must not leak into the text, nor may an escape byte reach the terminal.
        EXPECT_FALSE(r.out.contains("SAUCE00"));
        EXPECT_FALSE(r.out.contains('\x1b'));
        EXPECT_TRUE(r.out.contains("== Nfo: release.nfo (" + QString(c.read) + ")\n" + c.nfo))
            << r.out.toStdString();
    }
    const Result bad = run({"preview", "--encoding", "ebcdic", "a.zip"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("--encoding takes auto, cp437, utf-8 or latin-1"));
}

TEST_F(CliReleaseTexts, PreviewReadsATextInTheCodePageItsSauceFontNames) {
    SauceFields sauce;
    sauce.fontName = "IBM VGA 866";
    // The box bytes C9 CD BB mean the same in both code pages, so the word after them decides the
    // test: 8F E0 A8 is При in CP866 but Åα¿ in CP437.
    zip("ru.zip", {{"release.nfo", "\xC9\xCD\xBB \x8F\xE0\xA8\xA2\xA5\xE2\r\n" + SauceTrailer(sauce)}});
    const Result r = run({"preview", "ru.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("== Nfo: release.nfo (CP866)\n╔═╗ Привет")))
        << r.out.toStdString();
    // Asked for CP437, it is CP437.
    const Result forced = run({"preview", "--encoding", "cp437", "ru.zip"});
    EXPECT_TRUE(forced.out.contains(QString::fromUtf8("== Nfo: release.nfo (CP437)\n╔═╗ Åα¿óÑΓ")))
        << forced.out.toStdString();
}

TEST_F(CliReleaseTexts, AddDizWritesTheFileAsItIs) {
    SauceFields sauce;
    sauce.comments = {"kept"};
    // Each text would be changed by a different kind of tidying: decoding or cutting off the SAUCE
    // record, adding a final line end, or dropping the UTF-8 byte order mark.
    for (const QByteArray& diz :
         {QByteArray("\xDB TOOL \x01\r\n") + SauceTrailer(sauce), QByteArray("no line end"),
          QByteArray("\xEF\xBB\xBF") + kUtf8Nfo}) {
        const QString a = zip("a.zip", {{"readme.txt", "x"}});
        ASSERT_TRUE(WriteAll(root + "/desc.diz", diz));
        const Result r = run({"add-diz", "--diz", "desc.diz", "a.zip"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ZipEntryData(a, "file_id.diz"), diz);
    }
}

TEST_F(CliReleaseTexts, RenderDrawsTheChosenTextOfEachArchive) {
    SauceFields sauce;
    sauce.width = 30;
    zip("both.zip", {{"file_id.diz", "TOOL\r\nv1\r\n" + SauceTrailer(sauce)},
                     {"release.nfo", kUtf8Nfo}});
    zip("nfo-only.zip", {{"release.nfo", kUtf8Nfo + kUtf8Nfo + kUtf8Nfo}});
    zip("nothing.zip", {{"readme.txt", "x"}});

    struct Case {
        QStringList options;
        QSize size;
    };
    // A character cell is 8 by 16 pixels. The description has two lines and a SAUCE width of 30,
    // giving 240 by 32, or 480 by 64 at scale 2. The NFO names no width, so its single line is
    // drawn 80 columns wide, 640 by 16. With no option the description is preferred to the NFO.
    for (const Case& c : {Case{{}, {30 * 8, 2 * 16}},
                          Case{{"--diz", "--scale", "2"}, {2 * 30 * 8, 2 * 2 * 16}},
                          Case{{"--nfo"}, {80 * 8, 16}}}) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // Without this, a picture left by the previous case could pass for the new one.
        QFile::remove(root + "/out.png");
        const Result r = run(QStringList{"render", "--png", "out.png"} + c.options + QStringList{"both.zip"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(PngSize(root + "/out.png"), c.size);
    }

    // The archive that fails stands in the middle, which shows that the batch carries on past it.
    // The pictures directory isn't made here, so the program has to create it.
    const Result batch = run({"render", "--png-dir", "pictures", "both.zip", "nothing.zip", "nfo-only.zip"});
    EXPECT_EQ(batch.exitCode, 1) << "an archive gave no picture";
    EXPECT_TRUE(batch.err.contains("nothing.zip: no description and no NFO to draw"))
        << batch.err.toStdString();
    EXPECT_EQ(PngSize(root + "/pictures/both.png"), QSize(30 * 8, 2 * 16));
    EXPECT_EQ(PngSize(root + "/pictures/both.nfo.png"), QSize(80 * 8, 16)) << "its NFO too";
    EXPECT_EQ(PngSize(root + "/pictures/nfo-only.png"), QSize(80 * 8, 3 * 16));
    // The .nfo suffix appears only beside a description's picture; an NFO drawn alone takes the
    // archive's plain name.
    EXPECT_FALSE(QFile::exists(root + "/pictures/nfo-only.nfo.png"));
    EXPECT_FALSE(QFile::exists(root + "/pictures/nothing.png"));

    const Result noDiz = run({"render", "--png", "x.png", "--diz", "nfo-only.zip"});
    EXPECT_EQ(noDiz.exitCode, 1);
    EXPECT_TRUE(noDiz.err.contains("no description to draw"));

    struct Usage {
        QStringList args;
        const char* reason;
    };
    for (const Usage& u : {Usage{{"render", "both.zip"}, "--png FILE or --png-dir DIR"},
                           Usage{{"render", "--png", "a.png", "both.zip", "nfo-only.zip"}, "one archive"},
                           Usage{{"render", "--png", "a.png", "--scale", "0", "both.zip"}, "--scale takes"},
                           Usage{{"render", "--png", "a.png", "--scale", "x", "both.zip"}, "--scale takes"},
                           Usage{{"render", "--png", "a.png", "--diz", "--nfo", "both.zip"}, "not both"}}) {
        SCOPED_TRACE(u.args.join(' ').toStdString());
        const Result r = run(u.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(u.reason)) << r.err.toStdString();
    }
}

TEST_F(CliReleaseTexts, RenderTransparentWritesAPictureWithTransparency) {
    // A blank on blue, a blank on the default background and a solid block, so the picture holds
    // set and unset backgrounds.
    zip("a.zip", {{"release.nfo", "\x1b[44m \x1b[0m \xDB\r\n"}});
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        QFile::remove(root + "/out.png");
        QStringList args{"render", "--png", "out.png", "--nfo"};
        if (transparent) args << "--transparent";
        const Result r = run(args + QStringList{"a.zip"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile png(root + "/out.png");
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        // A palette picture says which of its colours are see-through in a tRNS chunk; an
        // RGBA one (colour type 6) carries alpha in every pixel.
        const bool alpha = bytes.contains("tRNS") || (bytes.size() > 25 && bytes[25] == 6);
        EXPECT_EQ(alpha, transparent);
        EXPECT_EQ(PngSize(root + "/out.png"), QSize(80 * 8, 16));
    }
}

TEST_F(CliReleaseTexts, DraftDizPrintsADescriptionFromTheNfo) {
    // Two fields share a line inside a box, with uneven dots and spaces before the colons, so a
    // value has to end where the next label or the border begins.
    const QByteArray nfo =
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
        "\xBA Title ..: Bench Tools  Version : 1.2 \xBA\r\n"
        "\xBA Date ...: 1997-08-15   Disks ..: 02  \xBA\r\n"
        "\xBA Cracker : n/a           Supplier: Joe \xBA\r\n";
    zip("bench01.zip", {{"setup.exe", "MZ"}});
    zip("bench02.zip", {{"release.nfo", nfo}, {"setup.exe", "MZ"}});
    zip("other-GRP.zip", {{"docs/other.nfo", "Title: Other Thing\r\n"}});
    zip("has-diz.zip", {{"file_id.diz", "mine\r\n"}, {"release.nfo", nfo}});

    const Result set = run({"draft-diz", "bench02.zip"});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The Cracker value n/a leaves no line in the draft, and Supplier becomes the release line.
    // The disk mark is set apart at the right of the title.
    EXPECT_EQ(set.out, "Bench Tools v1.2                      [02/02]\r\n\r\n"
                       "Released by Joe\r\nDate: 1997-08-15\r\nDisks: 02\r\n");

    // None of the NFO list's names: the archive's best-ranked NFO; the group from its name.
    const Result other = run({"draft-diz", "other-GRP.zip"});
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_EQ(other.out, "Other Thing\r\n\r\nReleased by GRP\r\n");

    struct Refused {
        const char* archive;
        const char* reason;
    };
    // bench01.zip gets no draft although bench02.zip beside it has an NFO. has-diz.zip holds a
    // usable NFO, so its existing description alone is the reason for refusal.
    for (const Refused& c : {Refused{"bench01.zip", "no NFO to draft a description from"},
                             Refused{"has-diz.zip", "has a file_id.diz already"},
                             Refused{"missing.zip", "no such archive"}}) {
        SCOPED_TRACE(c.archive);
        const Result r = run({"draft-diz", c.archive});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        // Nothing may reach standard output on a refusal, or a script that saves it would store a
        // false description.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The command takes exactly one archive; none or two is a usage error.
    EXPECT_EQ(run({"draft-diz"}).exitCode, 2);
    EXPECT_EQ(run({"draft-diz", "bench01.zip", "bench02.zip"}).exitCode, 2);
}

}  // namespace
