// The description box gives back the bytes the preview showed: what ADD DIZ writes is the
// archive's own description where the user changed nothing.

#include "batch/DoDizs.h"
#include "batch/Session.h"
#include "core/Cp437.h"
#include "ui/MainWindowFixture.h"

namespace quarrow::test {
namespace {

class DescriptionBoxTest : public MainWindowTest {};

TEST_F(DescriptionBoxTest, AnUntouchedDescriptionComesBackAsTheSameBytes) {
    // Every byte a description may hold, the no-break space 0xFF and box drawing included.
    QByteArray bytes;
    for (int b = 0x20; b < 0x100; ++b) {
        bytes.append(char(b));
        if (b % 32 == 31) bytes.append("\r\n");
    }
    bytes.append("\xC9\xCD\xBB  \xFF\xFF end\r\n");
    window->setDescriptionText(cp437ToUnicode(bytes));
    bool lossless = false;
    EXPECT_EQ(DescriptionFileBytes(window->descriptionText(), &lossless), bytes);
    EXPECT_TRUE(lossless);
}

TEST_F(DescriptionBoxTest, AddDizWritesThePreviewedDescriptionUnchanged) {
    const QByteArray diz("\xDB\xDB\xB2\xB1\xB0 TOOL \xB0\xB1\xB2\xDB\xDB\r\n\xFF indented\r\n");
    ASSERT_TRUE(MakeZip(inDir("source.zip"), {{"FILE_ID.DIZ", diz}}));
    ASSERT_TRUE(MakeZip(inDir("target.zip"), {{"readme.txt", "x"}}));
    state.settings.WorkPath = home.filePath("work");
    ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
    ASSERT_TRUE(window->session());
    window->setDescriptionText(cp437ToUnicode(diz));
    state.Dolist = {inDir("target.zip")};
    DoDizs(*window->session());
    waitForBatch();
    EXPECT_EQ(ZipEntryData(inDir("target.zip"), "file_id.diz"), diz);
}

}  // namespace
}  // namespace quarrow::test
