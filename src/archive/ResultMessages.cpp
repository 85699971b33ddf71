/*
 * Turns three separate sets of numbers into English text through lookups that share no state: the
 * outcome of a whole operation, the reason one file was skipped, and the compression method of an
 * entry. The sets overlap, so a number means something only to its own function: 40 is a partial
 * success as a result code but has no text as a skip reason. They also differ on an unknown
 * number: a result code gets a general sentence, a skip reason an empty string, and a method its
 * bare number.
 */
#include "archive/ResultMessages.h"

namespace quarrow {

QString ResultMessage(int code, const QString& word, bool multidiskMode) {
    // Success and negative codes leave before the switch, so its default is reached only by
    // positive codes. An empty return means there is nothing to show.
    if (code <= 0) return {};
    switch (code) {
        case 10:
        case 30:
        case 140:
            return {};
        case 40:
            return QStringLiteral("Some files were skipped while ") + word + QStringLiteral(".");
        case 50:
            return QStringLiteral("The Zip file is empty.");
        case 100:
            return QStringLiteral("Could not find the archive file.");
        // Both kinds of damage read the same to the user; only the numeric code still tells an
        // unreadable directory from entries that disagree with it.
        case 110:
        case 160:
            // The engine's words, then what this program offers instead of that option; one
            // line, since the status of files and the console's log keep a message a line.
            return QStringLiteral("The archive file is corrupted. Try using the Fix option on it. "
                                  "%1").arg(kNoFixOptionLine);
        case 120:
            return QStringLiteral("Ran out of memory while ") + word + QStringLiteral(".");
        case 150:
            // The + binds tighter than ?:, so word and the full stop belong to the second text
            // alone; the multidisk sentence is returned as it stands.
            return multidiskMode ? QStringLiteral("A full disk was inserted instead of an empty one.")
                                 : QStringLiteral("Disk full while ") + word + QStringLiteral(".");
        case 180:
            return QStringLiteral(
                "Another application is currently performing a similar task. Wait until the "
                "other application has completed its operation.");
        case 190:
            return QStringLiteral("The ") + word + QStringLiteral(" operation was aborted.");
        case 200:
            return QStringLiteral("Test failed - Errors in the archive.");
        case 210:
            return QStringLiteral("No files ended up being tested in the archive.");
        case 240:
            return QStringLiteral("The XCDZIP.DLL or the XCDUNZIP.DLL file could not be found.");
        case 250:
            return QStringLiteral(
                "The arj program could not be found; install it (Debian package arj) to read "
                "ARJ archives.");
        case 260:
            return QStringLiteral(
                "The archive holds more entries or more data than Quarrow reads from one "
                "archive.");
        case 270:
            return QStringLiteral("The arj program did not finish in time while ") + word +
                   QStringLiteral(".");
        case 280:
            return QStringLiteral("Problem with the temporary file.");
        case 350:
            return QStringLiteral("Attempt to remove parent directory.");
        case 370:
            return QStringLiteral("Names repeated in archive after discarding pathnames.");
        case 380:
            return QStringLiteral(
                "Could not update the Zip archive date. Archive only contains directories or is "
                "empty.");
        case 400:
            return QStringLiteral("Could not access the Zip file or one of the files to process.");
        case 410:
            return QStringLiteral("Cannot work on multiple-disk archives when not in Multidisk mode.");
        case 420:
            return QStringLiteral("Wrong disk was inserted too many times.");
        case 430:
            return QStringLiteral("Operation not supported for Multidisk Zip archives.");
        case 440:
            return QStringLiteral("Only ZIP archives can be changed.");
        case 450:
            return QStringLiteral("Quarrow cannot read this archive's format or method; it was not tested.");
        // Codes with no case of their own, such as 500 and 520, end here. With word "adding" the
        // sentence ends in "while adding the specified files.", so word has to be a form that
        // reads well after "while".
        default:
            return QStringLiteral("An error occured while ") + word +
                   QStringLiteral(" the specified files.");
    }
}

// Unlike a result code, 0 is a real reason here and has a text. The texts are fragments that start
// in lower case, not whole sentences.
QString SkipReasonText(int reason) {
    switch (reason) {
        case 0: return QStringLiteral("file not found.");
        case 1: return QStringLiteral("unknown compression.");
        case 2: return QStringLiteral("CRC does not check out.");
        // Extract reports this when it keeps an existing file under OverwriteMode 1, so the
        // wording does not mean that dates or contents were compared.
        case 3: return QStringLiteral("file is already up to date.");
        // One text stands for several causes on extraction: a name leading outside the target, a
        // link or folder in the way, or a file that cannot be created.
        case 4: return QStringLiteral("unable to open file.");
        case 5: return QStringLiteral("invalid or no password to decrypt file.");
        case 6: return QStringLiteral("file's compressed data is corrupted.");
        case 20:
            return QStringLiteral(
                "it would unpack to an extreme size; not extracted without confirmation.");
        case 21: return QStringLiteral("symbolic link, not extracted.");
        case 22: return QStringLiteral("hard link to an entry that was not extracted.");
        default: return {};
    }
}

QString ZipMethodText(int method) {
    // The numbers have gaps, so the table is searched by its method field and never indexed; rows
    // can be added in any order as long as each number appears once.
    static const struct {
        int method;
        const char* name;
    } kNames[] = {
        {0, "Stored"},   {1, "Shrink"},     {2, "Reduce 1"}, {3, "Reduce 2"},
        {4, "Reduce 3"}, {5, "Reduce 4"},   {6, "Implode"},  {8, "Deflate"},
        {9, "Deflate64"}, {10, "PKWARE DCL Implode"}, {12, "bzip2"}, {14, "LZMA"},
        {16, "IBM CMPSC"}, {18, "IBM TERSE"}, {19, "IBM LZ77"}, {20, "Zstandard (old id)"},
        {93, "Zstandard"}, {94, "MP3"}, {95, "XZ"}, {96, "JPEG"}, {97, "WavPack"},
        {98, "PPMd"},    {99, "AES"},
    };
    // The first arg fills %1 with the name and the second fills %2 with the number, so 8 gives
    // "Deflate (method 8)". A name in the table must not contain a % followed by a digit, or the
    // second arg could fill that instead.
    for (const auto& n : kNames)
        if (n.method == method)
            return QStringLiteral("%1 (method %2)").arg(QString::fromLatin1(n.name)).arg(method);
    // A number absent from the table still gives a usable text: 7 becomes "method 7".
    return QStringLiteral("method %1").arg(method);
}

}  // namespace quarrow
