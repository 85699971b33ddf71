// Changing commands given archives of other formats in the batch: each gets one line, is left
// byte for byte as it was, and the ZIP archives around it are changed as usual.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <vector>

#include "BatchOpsFixture.h"
#include "batch/AddtoZip.h"
#include "batch/DoDizs.h"
#include "batch/DoProcess.h"
#include "batch/UpdateComments.h"
#include "support/FormatFixtures.h"

namespace quarrow::test {
namespace {

// Sets up a source tree from which the 7z, ARJ and LHA archives are packed, and an existing work
// directory for the commands to unpack into. The base fixture is set up first, since path, dir and
// the session used here come from it.
class OtherFormatsBatch : public BatchOpsFixture {
protected:
    void SetUp() override {
        BatchOpsFixture::SetUp();
        src = path("src");
        ASSERT_TRUE(WriteTree(src, {{"file_id.diz", "Other format release\r\n"},
                                    {"release.nfo", "nfo\r\n"},
                                    {"prog/main.exe", NoiseBytes(5000)}}));
        work = path("work");
        ASSERT_TRUE(QDir().mkpath(work));
        state.settings.WorkPath = work + "/";
        state.NfoList = {"*.nfo"};
        ui.dir = dir.path() + "/";
    }

    struct Other {
        QString file;
        QString kind;  // as the line names it
        // Writes the archive at the given path and tells whether that worked.
        std::function<bool(const QString&)> make;
    };

    // A ZIP, one archive of every other kind, a ZIP.
    QStringList mixedBatch(const std::vector<Other>& others) {
        // The ZIP in front shows that the command works at all, the one at the end that the batch
        // went on past the archives in between.
        QStringList batch{goodArchive("first.zip")};
        for (const Other& o : others) {
            const QString p = path(o.file);
            // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
            // function that returns one.
            EXPECT_TRUE(o.make(p)) << o.file.toStdString();
            batch << p;
        }
        batch << goodArchive("last.zip");
        return batch;
    }

    QString src, work;
};

TEST_F(OtherFormatsBatch, ChangingCommandsPassOverOtherFormatsWithOneLineAndGoOn) {
    const QVector<RawEntry> entries{{"file_id.diz", "Other format release\r\n"},
                                    {"prog/main.exe", NoiseBytes(3000)}};
    // QFile::copy refuses to replace an existing file, so this works for a second command only
    // because the batch is removed after each one.
    const auto rar = [](const QString& name) {
        return [name](const QString& p) { return QFile::copy(RarFixture(name), p); };
    };
    const auto written = [&](const QString& format, const QString& filter) {
        // The inner function copies format and filter: they are references to arguments that are
        // gone by the time a batch is made.
        return [=](const QString& p) { return WriteWithLibarchive(p, format, filter, entries); };
    };
    const std::vector<Other> others = {
        {"rar4.rar", "a RAR", rar("test_read_format_rar_compress_normal.rar")},
        {"rar5.rar", "a RAR", rar("test_read_format_rar5_compressed.rar")},
        {"seven.7z", "a 7z", [&](const QString& p) { return Make7z(p, src); }},
        // Named like a ZIP: the first bytes decide, not the name.
        {"arj-named.zip", "an ARJ", [&](const QString& p) { return MakeArj(p, src); }},
        {"lha.lzh", "an LHA",
         [&](const QString& p) {
             return MakeLha(p, src, {"file_id.diz", "release.nfo", "prog/main.exe"});
         }},
        // No free CAB writer: the signature alone decides, the rest need not be a cabinet.
        {"cabinet.cab", "a CAB",
         [](const QString& p) {
             // The explicit length 8 keeps the zero bytes, at which a plain string literal would
             // end. With the 200 bytes of noise the write must report 208. The file is closed when
             // f goes out of scope.
             QFile f(p);
             return f.open(QIODevice::WriteOnly) &&
                    f.write(QByteArray("MSCF\0\0\0\0", 8) + NoiseBytes(200)) == 208;
         }},
        {"disc.iso", "an ISO", written("iso9660", "")},
        {"plain.tar", "a tar", written("tar", "")},
        {"zipped.tar.gz", "a tar", written("tar", "gzip")},
        {"xz.tar.xz", "a tar", written("tar", "xz")},
        {"pack.cpio", "a cpio", written("cpio", "")},
    };

    const QString comment = path("comment.txt");
    ASSERT_TRUE(WriteAll(comment, "new comment\r\n"));
    const QString nfo = path("mine.nfo");
    ASSERT_TRUE(WriteAll(nfo, "my nfo\r\n"));
    const QString extra = path("extra.txt");
    ASSERT_TRUE(WriteAll(extra, "extra"));

    struct Command {
        const char* name;
        std::function<void()> run;
        // Tells by the ZIP's own content whether the command did its work on it.
        std::function<bool(const QString& zip)> changed;
    };
    // Each command gets its input through the settings or the fake window right before it runs.
    // What a command puts into the settings stays there for the ones after it, so the order of
    // this list matters.
    const std::vector<Command> commands = {
        {"process",
         [&] {
             state.settings.CommentFile = comment;
             state.settings.NfoFile = nfo;
             DoProcess(*session);
         },
         [](const QString& zip) { return ZipEntryNames(zip).contains("mine.nfo"); }},
        {"update comments",
         [&] {
             state.settings.CommentFile = comment;
             UpdateComments(*session);
         },
         [](const QString& zip) { return ZipComment(zip) == "new comment\r\n"; }},
        {"add description",
         [&] {
             ui.description = QStringLiteral("typed description");
             DoDizs(*session);
         },
         [](const QString& zip) {
             return ZipEntryData(zip, "file_id.diz").startsWith("typed description");
         }},
        {"add files",
         [&] {
             ui.openFiles = {QStringList{extra}};
             AddtoZip(*session);
         },
         [](const QString& zip) { return ZipEntryNames(zip).contains("extra.txt"); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        // Each command gets newly made archives, so a change found in a ZIP cannot stem from the
        // command before.
        const QStringList batch = mixedBatch(others);
        QVector<QByteArray> before;
        // Taken before the command runs and in batch order, so that before[i] belongs to batch[i].
        for (const QString& a : batch) before << ReadAll(a);
        state.statusOfFiles.messages.clear();
        state.Dolist = batch;
        c.run();

        EXPECT_TRUE(c.changed(batch.first()));
        EXPECT_TRUE(c.changed(batch.last())) << "the ZIP after the others is changed too";
        const QStringList& lines = state.statusOfFiles.messages;
        for (size_t k = 0; k < others.size(); ++k) {
            // Index 0 is first.zip, so the other formats start at 1: others[0], the rar4.rar, is
            // batch[1].
            const QString& archive = batch[int(k) + 1];
            SCOPED_TRACE(archive.toStdString());
            EXPECT_EQ(ReadAll(archive), before[int(k) + 1]);
            // One line and nothing else: process does not test it first.
            QStringList about;
            for (const QString& line : lines)
                if (line.startsWith(archive + ' ') || line.startsWith(archive + "  "))
                    about << line;
            // The kind carries its own article, so the line for rar4.rar reads as its path
            // followed by "is a RAR archive: only ZIP archives can be changed". Comparing the
            // whole list also catches a second line about the same archive.
            EXPECT_EQ(about, QStringList{archive + " is " + others[k].kind +
                                         " archive: only ZIP archives can be changed"})
                << lines.join('\n').toStdString();
        }
        for (const QString& a : batch) QFile::remove(a);
    }
}

}  // namespace
}  // namespace quarrow::test
