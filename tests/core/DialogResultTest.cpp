/*
 * Checks the text form in which a file dialog's choice is passed on: a single full path, or a
 * directory followed by names, with a NUL character before each name. The first test reads
 * hand-built results by count and one-based index, and the second builds results from paths and
 * reads them back.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/DialogResult.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {
const QChar kNul(0);
// Several("/in", {"a.txt", "b.txt"}) gives "/in", NUL, "a.txt", NUL, "b.txt". NUL cannot occur in
// a file name, so names with blanks need no quoting.
QString Several(const QString& dir, const QStringList& names) {
    QString r = dir;
    for (const QString& n : names) r += kNul + n;
    return r;
}
}  // namespace

TEST(DialogResult, CountAndFilesOfEveryForm) {
    struct Case {
        const char* what;
        QString result;
        QStringList files;  // DialogFileAt for 1..CountDialogFiles
    };
    const Case cases[] = {
        {"one file: its full path", "/in/a.txt", {"/in/a.txt"}},
        {"two files in a directory",
         Several("/in", {"a.txt", "b.txt"}),
         {"/in/a.txt", "/in/b.txt"}},
        {"the root directory gets no second separator",
         Several("/", {"a.txt", "b.txt"}),
         {"/a.txt", "/b.txt"}},
        {"a directory that already ends with a separator",
         Several("/in/", {"a.txt", "b.txt"}),
         {"/in/a.txt", "/in/b.txt"}},
        {"names with spaces",
         Several("/my in", {"a b.txt", "c.txt"}),
         {"/my in/a b.txt", "/my in/c.txt"}},
        {"an empty name names no file",
         Several("/in", {"a.txt", "", "b.txt"}),
         {"/in/a.txt", "", "/in/b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty name still takes up an index, so the names after it keep theirs. The count must
        // match before the loop may index the list.
        ASSERT_EQ(CountDialogFiles(c.result), c.files.size());
        for (int k = 1; k <= c.files.size(); ++k)
            EXPECT_EQ(DialogFileAt(c.result, k), c.files[k - 1]) << k;
        // Out of range on both sides.
        EXPECT_TRUE(DialogFileAt(c.result, 0).isEmpty());
        EXPECT_TRUE(DialogFileAt(c.result, int(c.files.size()) + 1).isEmpty());
    }
    // A result without a separator counts as one file even when it is empty, so a caller has to
    // check the path as well.
    EXPECT_EQ(CountDialogFiles(QString()), 1);
    EXPECT_TRUE(DialogFileAt(QString(), 1).isEmpty());
}

TEST(DialogResult, MakeGivesTheFormThatReadsBack) {
    EXPECT_TRUE(MakeDialogResult({}).isEmpty());
    EXPECT_EQ(MakeDialogResult({"/in/a.txt"}), "/in/a.txt");
    EXPECT_EQ(MakeDialogResult({"/in/a.txt", "/in/b.txt"}), Several("/in", {"a.txt", "b.txt"}));
    EXPECT_EQ(MakeDialogResult({"/a.txt", "/b.txt"}), Several("/", {"a.txt", "b.txt"}));

    const QStringList mixed{"/in/a.txt", "/in/sub/b.txt", "/other/c.txt"};
    const QString r = MakeDialogResult(mixed);
    ASSERT_EQ(CountDialogFiles(r), 3);
    for (int k = 1; k <= 3; ++k) {
        const QString back = DialogFileAt(r, k);
        // Paths are compared after cleaning, so a result may reach a file through redundant steps
        // such as ".." as long as it names the same path.
        EXPECT_EQ(QDir::cleanPath(back), mixed[k - 1]) << back.toStdString();
    }
}
