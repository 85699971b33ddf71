// Archives processed by Quarrow, read back by Info-ZIP, the tools the archives' users have.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include "BatchOpsFixture.h"
#include "batch/DoProcess.h"

namespace quarrow {
namespace {

using namespace test;

// The exit code starts at -1, so a run that never got going cannot be taken for success by a
// comparison with 0.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs a tool to its end and returns its exit code and output. A tool that does not start, runs
// past two minutes or crashes yields -1; in the first two cases the output stays empty as well.
ToolRun RunTool(const QString& program, const QStringList& arguments, const QString& workDir = {}) {
    QProcess p;
    // Error text joins the normal output, so that a failed expectation can print all the tool
    // said.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that reads standard input gets end of file at once instead of holding up the test.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, arguments);
    ToolRun run;
    if (!p.waitForStarted() || !p.waitForFinished(120000)) return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = p.readAll();
    return run;
}

// The entry names of "unzip -l": the last column of the rows between the dashed lines.
QStringList InfoZipNames(const QByteArray& listing) {
    // Three columns without blanks (length, date, time) come before the name, and the rest of the
    // line is captured whole. From "7  2024-01-02 03:04   docs/a b.txt" it takes "docs/a b.txt",
    // blank included.
    static const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\S+\\s+\\S+\\s+(.+)$"));
    QStringList names;
    int dashes = 0;
    for (const QByteArray& line : listing.split('\n')) {
        if (line.trimmed().startsWith("---------")) {
            ++dashes;
            continue;
        }
        // Before the first dashed line stands the heading, after the second the totals; neither
        // holds an entry name.
        if (dashes != 1) continue;
        const auto m = row.match(QString::fromLatin1(line));
        if (m.hasMatch()) names << m.captured(1);
    }
    return names;
}

// These bytes are not valid UTF-8, so a comment that was decoded and encoded again on its way into
// the archive would not compare equal. A hex escape swallows each hex digit that follows it, so
// keep a blank or a backslash after one when editing the text.
const QByteArray kComment(
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
    "\xBA \xB0\xB1\xB2\xDB QR \xBA  courier release\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n");

// Prepares settings for a full processing run: a comment file, an NFO to add under a numbered
// name, and a list of unwanted file names. The tests put archives in the Dolist, call DoProcess
// and let unzip judge the files on disk.
class RoundTripTest : public BatchOpsFixture {
protected:
    void SetUp() override {
        BatchOpsFixture::SetUp();
        unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
        // Skipping inside SetUp also keeps the test body from running, so the bodies may rely on
        // both tool paths.
        if (unzip.isEmpty() || zip.isEmpty())
            GTEST_SKIP() << "Info-ZIP zip and unzip are needed (scripts/deps.sh installs them)";
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        state.settings.WorkPath = path(QStringLiteral("work/"));
        state.settings.CommentFile = path(QStringLiteral("comment.txt"));
        ASSERT_TRUE(WriteAll(state.settings.CommentFile, kComment));
        state.settings.NfoFile = path(QStringLiteral("courier.nfo"));
        ASSERT_TRUE(WriteAll(state.settings.NfoFile, "\xDB\xDB courier \xDB\xDB\r\n"));
        state.settings.RandomNfo = 1;
        state.settings.CompressLevel = 9;
        // The letter case differs on purpose from most of the entries made below: "advert.exe" has
        // to catch "bin/ADVERT.EXE" and "Advert.Exe" too.
        state.Shitlist = {QStringLiteral("README.TXT"), QStringLiteral("advert.exe")};
    }

    // An archive written by Info-ZIP from a folder tree, with its own comment.
    QString infoZipArchive(const QString& name) {
        const QString tree = path(name + QStringLiteral(".d"));
        EXPECT_TRUE(WriteAll(tree + QStringLiteral("/FILE_ID.DIZ"), "desc\r\n"));
        EXPECT_TRUE(WriteAll(tree + QStringLiteral("/readme.txt"), "read me"));
        EXPECT_TRUE(WriteAll(tree + QStringLiteral("/docs/README.TXT"), "read me too"));
        EXPECT_TRUE(WriteAll(tree + QStringLiteral("/bin/ADVERT.EXE"), QByteArray(9000, 'x')));
        QByteArray noise(1 << 20, '\0');
        // The fixed seed gives the same bytes on each run, and random bytes hardly compress, so
        // the entry stays large in the archive. The fill counts in 32-bit words: 1,048,576 bytes
        // are 262,144 of them.
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        EXPECT_TRUE(WriteAll(tree + QStringLiteral("/bin/noise.dat"), noise));
        const QString archive = path(name);
        // Running inside the tree with "." as the argument stores names relative to it, such as
        // "docs/README.TXT".
        const ToolRun made =
            RunTool(zip, {QStringLiteral("-qr"), archive, QStringLiteral(".")}, tree);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return archive;
    }

    QString unzip, zip;
};

TEST_F(RoundTripTest, InfoZipAcceptsEveryProcessedArchive) {
    const QString byInfoZip = infoZipArchive(QStringLiteral("INFOZIP.ZIP"));
    // The second archive comes with a comment of its own, which must be gone afterwards, and with
    // a folder entry listed after the file inside that folder.
    const QString byLibzip =
        makeArchive(QStringLiteral("LIBZIP.ZIP"),
                    {{QStringLiteral("FILE_ID.DIZ"), "d"},
                     {QStringLiteral("Advert.Exe"), QByteArray(3000, 'a'), true},
                     {QStringLiteral("game/level1.dat"), QByteArray(70000, 'l')},
                     {QStringLiteral("game/"), {}}},
                    "an old comment");
    state.Dolist = {byInfoZip, byLibzip};

    DoProcess(*session);
    EXPECT_EQ(ui.goodText, QStringLiteral("2"));
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty())
        << state.statusOfFiles.messages.join(QLatin1Char('\n')).toStdString();

    // unzip ends comment lines with LF alone on this platform.
    QByteArray commentAsPrinted = kComment;
    commentAsPrinted.replace("\r\n", "\n");
    for (const QString& archive : {byInfoZip, byLibzip}) {
        SCOPED_TRACE(archive.toStdString());
        const ToolRun tested = RunTool(unzip, {QStringLiteral("-t"), archive});
        EXPECT_EQ(tested.exitCode, 0) << tested.output.toStdString();
        EXPECT_TRUE(tested.output.contains("No errors detected")) << tested.output.toStdString();

        const ToolRun comment = RunTool(unzip, {QStringLiteral("-zq"), archive});
        EXPECT_EQ(comment.exitCode, 0);
        // With -z and -q unzip prints the comment alone, so the whole output can be compared and
        // any remainder of an old comment would show.
        EXPECT_EQ(comment.output, commentAsPrinted);

        const ToolRun listed = RunTool(unzip, {QStringLiteral("-l"), archive});
        EXPECT_EQ(listed.exitCode, 0);
        const QStringList names = InfoZipNames(listed.output);
        // Both readers must agree on the names and on their order.
        EXPECT_EQ(names, ZipEntryNames(archive)) << listed.output.toStdString();
        for (const QString& name : names) {
            // Takes the part after the last slash, so unwanted files are found in subfolders too.
            // A folder entry such as "docs/" gives an empty base and passes.
            const QString base = name.section(QLatin1Char('/'), -1).toUpper();
            EXPECT_NE(base, QStringLiteral("README.TXT")) << name.toStdString();
            EXPECT_NE(base, QStringLiteral("ADVERT.EXE")) << name.toStdString();
        }
        EXPECT_TRUE(names.contains(QStringLiteral("FILE_ID.DIZ")));
        // The random number shows up as one digit before the extension, as in "courier3.nfo".
        const QStringList nfos =
            names.filter(QRegularExpression(QStringLiteral("^courier\\d\\.nfo$")));
        EXPECT_EQ(nfos.size(), 1) << names.join(QLatin1Char(' ')).toStdString();
    }
    const QStringList infoZipNames = ZipEntryNames(byInfoZip);
    EXPECT_TRUE(infoZipNames.contains(QStringLiteral("bin/noise.dat")));
    // Removing the entries around it must not cut the large one short.
    EXPECT_EQ(ZipEntryData(byInfoZip, QStringLiteral("bin/noise.dat")).size(), 1 << 20);
}

// A second run has to replace the comment rather than add to it, while the NFO of the first run
// stays beside the new one because their numbers differ.
TEST_F(RoundTripTest, ArchiveProcessedTwiceStillHasOneCommentAndTwoNfos) {
    const QString archive = infoZipArchive(QStringLiteral("TWICE.ZIP"));
    int n = 0;
    // The first draw, 2.5/999999, is expected to give "courier3.nfo" and the next, 3.5/999999,
    // "courier4.nfo". The half keeps each value well away from a whole number, where
    // floating-point rounding could tip it. The lambda refers to the local n, so it must not be
    // called once the test body has ended.
    state.RandomNumber = [&n] { return (2.5 + n++) / 999999.0; };
    for (int run = 0; run < 2; ++run) {
        // Filled again before each run, so the second does not depend on what the first left in
        // the list.
        state.Dolist = {archive};
        DoProcess(*session);
    }
    const ToolRun tested = RunTool(unzip, {QStringLiteral("-t"), archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.output.toStdString();
    const QStringList names = InfoZipNames(RunTool(unzip, {QStringLiteral("-l"), archive}).output);
    EXPECT_TRUE(names.contains(QStringLiteral("courier3.nfo")));
    EXPECT_TRUE(names.contains(QStringLiteral("courier4.nfo")));
    QByteArray commentAsPrinted = kComment;
    commentAsPrinted.replace("\r\n", "\n");
    EXPECT_EQ(RunTool(unzip, {QStringLiteral("-zq"), archive}).output, commentAsPrinted);
}

}  // namespace
}  // namespace quarrow
