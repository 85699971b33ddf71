/*
 * Checks the text that ResultMessage builds from a result code and the word for the running
 * operation. A table pairs codes with their full texts, and one loop compares them exactly, so a
 * change of wording has to be made in the table too. Two further checks cover what the table
 * cannot: the optional third argument and a different operation word.
 */
#include <gtest/gtest.h>

#include "archive/ResultMessages.h"

namespace quarrow {
namespace {

// Every message of the result table, letter for letter, as the status-of-files window shows
// them; the operation word is "adding" throughout so that the texts that carry it show it.
TEST(ResultMessage, EveryCodeOfTheTable) {
    // Three kinds of rows: codes with a text of their own, codes that fall back to the general
    // error line, and codes that give an empty string. A small positive number does not settle
    // which: 1 gives the general line, 10 and 30 give nothing.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {40, "Some files were skipped while adding."},
        {50, "The Zip file is empty."},
        {100, "Could not find the archive file."},
        {110, "The archive file is corrupted. Try using the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more."},
        {120, "Ran out of memory while adding."},
        {150, "Disk full while adding."},
        {160, "The archive file is corrupted. Try using the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more."},
        {180,
         "Another application is currently performing a similar task. Wait until the other "
         "application has completed its operation."},
        {190, "The adding operation was aborted."},
        {200, "Test failed - Errors in the archive."},
        {210, "No files ended up being tested in the archive."},
        {240, "The XCDZIP.DLL or the XCDUNZIP.DLL file could not be found."},
        {280, "Problem with the temporary file."},
        {350, "Attempt to remove parent directory."},
        {370, "Names repeated in archive after discarding pathnames."},
        {380,
         "Could not update the Zip archive date. Archive only contains directories or is "
         "empty."},
        {400, "Could not access the Zip file or one of the files to process."},
        {410, "Cannot work on multiple-disk archives when not in Multidisk mode."},
        {420, "Wrong disk was inserted too many times."},
        {430, "Operation not supported for Multidisk Zip archives."},
        // Codes the table does not name, the engine's own among them.
        {1, "An error occured while adding the specified files."},
        {500, "An error occured while adding the specified files."},
        {520, "An error occured while adding the specified files."},
        {32767, "An error occured while adding the specified files."},
        // No line at all.
        {0, ""},
        {-1, ""},
        {10, ""},
        {30, ""},
        {140, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // An empty expected text also matches a null QString, since Qt compares the two as equal.
        EXPECT_EQ(ResultMessage(c.code, QStringLiteral("adding")), QString::fromUtf8(c.text));
    }
    // The third argument replaces the text of code 150, which is "Disk full while adding." in the
    // table, by one without the operation word.
    EXPECT_EQ(ResultMessage(150, QStringLiteral("adding"), true),
              QStringLiteral("A full disk was inserted instead of an empty one."));
    // A second word shows that "adding" is put in from the argument and is not fixed in the text.
    EXPECT_EQ(ResultMessage(40, QStringLiteral("testing")),
              QStringLiteral("Some files were skipped while testing."));
}

}  // namespace
}  // namespace quarrow
