/*
 * Applies a set of changes in a fixed order, removal, comment, additions; a step runs even if an
 * earlier one failed, and FileSpec keeps the last list used.
 */
#include "zip/ZipEngine.h"

namespace quarrow {

ChangeCodes ZipEngine::ApplyChanges(const ArchiveChanges& changes) {
    ChangeCodes codes;
    if (!changes.remove.isEmpty()) {
        FileSpec = changes.remove;
        codes.remove = RemoveFiles();
    }
    // The test is for presence, not length, so an empty comment is passed on too.
    if (changes.comment) codes.comment = setCommentText(*changes.comment);
    if (!changes.add.isEmpty()) {
        FileSpec = changes.add;
        codes.add = AddFiles(0);
    }
    return codes;
}

}  // namespace quarrow
