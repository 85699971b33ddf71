/*
 * Checks that files moved to the trash end up in the home trash folder with a matching information
 * file, and that nothing lands beside the archives. HOME and XDG_DATA_HOME are pointed into a
 * temporary folder for one scope, and HomeTrashDir and MoveToTrash are called while they are in
 * force. The last test takes the longer way through a Session and DoFileOp with a UI that offers
 * the trash. The environment and the current directory belong to the whole process, so both are
 * put back afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "batch/DoFileOp.h"
#include "batch/Session.h"
#include "batch/Trash.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

// Sets an environment variable for one scope (unset: a null value), then puts it back.
class EnvScope {
public:
    // The old value is read in the initialiser list, before the body changes the variable. The
    // separate flag tells a variable that was set but empty from one that was not set at all.
    EnvScope(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        // Null and empty differ here: QByteArray() removes the variable, while QByteArray("") sets
        // it to an empty text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvScope() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Kept as a bare pointer, so the name must outlive the scope; the tests pass literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        archives = root.filePath("archives");
        home = root.filePath("home");
        ASSERT_TRUE(QDir().mkpath(archives));
        ASSERT_TRUE(QDir().mkpath(home));
        // Must be recorded before the change below, or TearDown would have no way back.
        previous = QDir::currentPath();
        // The directory the program runs in is the archives' own, where a trash that went
        // astray would show.
        ASSERT_TRUE(QDir::setCurrent(archives));
    }
    // Leaves the archives folder before the temporary root that contains it is deleted along with
    // the fixture.
    void TearDown() override { QDir::setCurrent(previous); }

    // Writes the file anew on each call, so a test can use the same name again once the earlier
    // file has been moved away.
    QString archive(const QString& name, const QByteArray& bytes) {
        const QString path = archives + "/" + name;
        EXPECT_TRUE(test::WriteAll(path, bytes));
        return path;
    }

    QTemporaryDir root;
    QString archives, home, previous;
};

TEST_F(TrashTest, AFileGoesToTheHomeTrashOfItsFileSystemMadeWhenMissing) {
    struct Case {
        const char* what;
        QByteArray dataHome;  // null: unset
        QString trash;        // under root
    };
    const Case cases[] = {
        {"XDG_DATA_HOME names a folder not there yet", QFile::encodeName(root.filePath("data/share")),
         "data/share/Trash"},
        {"XDG_DATA_HOME unset: under the home", QByteArray(), "home/.local/share/Trash"},
        {"XDG_DATA_HOME empty", QByteArray(""), "home/.local/share/Trash"},
        {"XDG_DATA_HOME relative, which counts as unset", QByteArray("rel/share"),
         "home/.local/share/Trash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind, so each case has to create its trash from
        // nothing.
        QDir(root.filePath("data")).removeRecursively();
        QDir(home).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        const EnvScope homeVar("HOME", QFile::encodeName(home));
        const EnvScope dataVar("XDG_DATA_HOME", c.dataHome);
        const QString trash = root.filePath(c.trash);
        EXPECT_EQ(HomeTrashDir(), trash);

        const QString path = archive("my release.zip", "the archive's bytes");
        QString error;
        ASSERT_TRUE(MoveToTrash(path, &error)) << error.toStdString();

        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(test::ReadAll(trash + "/files/my release.zip"), "the archive's bytes");
        const QByteArray info = test::ReadAll(trash + "/info/my release.zip.trashinfo");
        // Allows exactly three lines ending in LF, with a date such as 2024-05-06T07:08:09 that
        // carries no time zone.
        const QRegularExpression form(QStringLiteral(
            "^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
        const QRegularExpressionMatch match = form.match(QString::fromUtf8(info));
        ASSERT_TRUE(match.hasMatch()) << info.toStdString();
        // The slash is excluded from the encoding and stays as it is, while the blank in the name
        // becomes %20.
        EXPECT_EQ(match.captured(1).toUtf8(), QUrl::toPercentEncoding(path, "/"));
        EXPECT_TRUE(match.captured(1).endsWith("/my%20release.zip"));
        // Nothing of the trash landed beside the archives.
        EXPECT_TRUE(QDir(archives).isEmpty()) << test::EntriesIn(archives).join(' ').toStdString();
        // Neither the group nor other users may read the trash, so nothing may remain after
        // masking with these two bits.
        EXPECT_EQ(QFile::permissions(trash) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
}

TEST_F(TrashTest, ANameAlreadyInTheTrashGetsAnotherAndNothingIsLeftWhenTheFileIsGone) {
    const EnvScope homeVar("HOME", QFile::encodeName(home));
    const EnvScope dataVar("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    const QString trash = HomeTrashDir();
    // All three files come from the same path. The first keeps its name, and the later ones get a
    // number before the extension, starting at 2.
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        QString error;
        ASSERT_TRUE(MoveToTrash(archive("A.ZIP", bytes), &error)) << error.toStdString();
    }
    EXPECT_EQ(test::EntriesIn(trash + "/files"), (QStringList{"A (2).ZIP", "A (3).ZIP", "A.ZIP"}));
    EXPECT_EQ(test::ReadAll(trash + "/files/A.ZIP"), "first");
    EXPECT_EQ(test::ReadAll(trash + "/files/A (3).ZIP"), "third");
    EXPECT_EQ(test::EntriesIn(trash + "/info"),
              (QStringList{"A (2).ZIP.trashinfo", "A (3).ZIP.trashinfo", "A.ZIP.trashinfo"}));

    // A file that is no longer there: an error, and no information file without its file.
    QString error;
    EXPECT_FALSE(MoveToTrash(archives + "/gone.zip", &error));
    EXPECT_FALSE(error.isEmpty());
    // Still the three from before: the failed move must take back or never write an information
    // file for gone.zip.
    EXPECT_EQ(test::EntriesIn(trash + "/info").size(), 3);
}

// The window's Delete with the trash chosen, on a first start: no trash and no data folder yet.
TEST_F(TrashTest, DeleteToTheTrashOnAFirstStartLeavesNothingBesideTheArchives) {
    // With canTrash true, the delete question has to offer the trash as a button of its own, which
    // is checked below as TrashDeleteNo.
    struct TrashingUi : test::FakeUi {
        bool canTrash() const override { return true; }
    };
    const EnvScope homeVar("HOME", QFile::encodeName(home));
    const EnvScope dataVar("XDG_DATA_HOME", QFile::encodeName(root.filePath("fresh/data")));
    AppState state;
    TrashingUi ui;
    ui.state = &state;
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    const QString a = archive("A.ZIP", "a"), b = archive("B.ZIP", "b");
    state.Dolist = {a, b};
    ui.answers = {MsgAnswer::Yes};  // the trash, the default of the question

    DoFileOp(session, kDeleteFiles);
    // The files are handled as a batch that may still be running when DoFileOp returns, so the
    // checks have to wait for its end.
    session.waitForBatch();

    // One question covers both files, which is why a single answer was prepared.
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::TrashDeleteNo);
    EXPECT_TRUE(QDir(archives).isEmpty()) << test::EntriesIn(archives).join(' ').toStdString();
    EXPECT_EQ(test::EntriesIn(HomeTrashDir() + "/files"), (QStringList{"A.ZIP", "B.ZIP"}));
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty())
        << state.statusOfFiles.messages.join('\n').toStdString();
}

}  // namespace
}  // namespace quarrow
