// Names that are not UTF-8 (a Latin-1 NFO list line, a Latin-1 NFO path) are kept as their
// bytes: they must not break the preview of every archive, nor hide a file that is there.

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include "MainWindowFixture.h"
#include "core/ByteText.h"
#include "support/ZipFixtures.h"

namespace quarrow::test {
namespace {

class RawNamesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        state.settings.WorkPath = home.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // QTemporaryDir cannot remove a name that is not UTF-8.
        for (const QByteArray& path : std::as_const(rawPaths)) ::unlink(path.constData());
        MainWindowTest::TearDown();
    }
    // A file whose name is these bytes, in dir; its path as the program keeps it.
    QString writeByBytes(const QString& dir, const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(dir) + '/' + name;
        rawPaths << path;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        if (fd < 0) return {};
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        return DecodeBytes(path);
    }
    QString caption(int tab) const { return window->tabs()->tabText(tab); }
    QList<QByteArray> rawPaths;
};

TEST_F(RawNamesTest, AnNfoListNameThatIsNotUtf8LeavesEveryPreviewWhole) {
    const QString raw = DecodeBytes("caf\xe9.nfo");
    ASSERT_TRUE(HoldsRawBytes(raw));
    struct Case {
        const char* what;
        QStringList list;
    };
    const QVector<Case> cases{
        {"before the name found", {raw, QStringLiteral("release.nfo")}},
        {"after it", {QStringLiteral("release.nfo"), raw}},
    };
    ASSERT_TRUE(MakeZip(inDir("a.zip"), {{QStringLiteral("file_id.diz"), "Release a\r\n"},
                                         {QStringLiteral("release.nfo"), "The NFO of a\r\n"}}));
    ASSERT_TRUE(MakeZip(inDir("b.zip"), {{QStringLiteral("file_id.diz"), "Release b\r\n"},
                                         {QStringLiteral("release.nfo"), "The NFO of b\r\n"}}));
    goTo(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.NfoList = c.list;
        for (int row : {0, 1}) {
            const QString name = row == 0 ? QStringLiteral("a") : QStringLiteral("b");
            clickFileRow(row);
            EXPECT_EQ(state.ZipName, inDir(name + ".zip"));
            EXPECT_EQ(window->descriptionText(), QStringLiteral("Release ") + name + "\r\n");
            EXPECT_EQ(caption(2), QStringLiteral("release.nfo"));
            EXPECT_EQ(state.NfoSource.raw, QByteArray("The NFO of ") + name.toLatin1() + "\r\n");
        }
    }
}

TEST_F(RawNamesTest, ProcessAddsAnNfoWhosePathIsNotUtf8) {
    makeArchive("a.zip");
    state.settings.CommentFile = home.filePath(QStringLiteral("comment.txt"));
    ASSERT_TRUE(WriteAll(state.settings.CommentFile, "Comment\r\n"));
    state.settings.NfoFile = writeByBytes(home.path(), "gr\xfcn.nfo", "Group NFO\r\n");
    ASSERT_TRUE(HoldsRawBytes(state.settings.NfoFile));
    for (int random : {0, 1}) {
        SCOPED_TRACE(random);
        state.settings.RandomNfo = random;
        goTo(dir.path());
        window->selectAllFiles();
        window->toolbarButtonClicked(QStringLiteral("clean"));
        waitForBatch();
        for (const QString& line : state.statusOfFiles.messages)
            EXPECT_FALSE(line.contains(QStringLiteral("does not exist"))) << line.toStdString();
        EXPECT_EQ(statusText(), QStringLiteral("Processed 1 archive: 1 good, 0 bad"));
        // The entry is named as a Latin-1 system shows the name.
        QStringList nfos;
        for (const QString& entry : ZipEntryNames(inDir("a.zip")))
            if (entry.endsWith(QStringLiteral(".nfo"))) nfos << entry;
        ASSERT_EQ(nfos.size(), 1) << nfos.join(u' ').toStdString();
        EXPECT_TRUE(nfos[0].startsWith(QStringLiteral("gr\u00fcn"))) << nfos[0].toStdString();
        EXPECT_EQ(ZipEntryData(inDir("a.zip"), nfos[0]), QByteArray("Group NFO\r\n"));
        // Next round starts from an archive without it.
        makeArchive("a.zip");
    }
}

}  // namespace
}  // namespace quarrow::test
