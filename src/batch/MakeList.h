#pragma once

// "Create Filelist w/Disz": a plain-text list of the batch's archives, each with its size
// and the lines of its file_id.diz, appended to a file the user chooses.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "batch/Session.h"
#include "core/FileLists.h"

namespace quarrow {

inline const QByteArray kNoFileIdText = QByteArrayLiteral("No File ID!");

// The name field (the name and five spaces, cut to 13 columns), one space and the size
// grouped by three, as the listing's code page 437 bytes.
QByteArray ListingHead(const QString& fileName, qint64 size);
// One line of a description file as the listing shows it: spaces trimmed; a result ending
// in NUL or CR gives the untrimmed line less its last byte; a line of more than 45 bytes
// gives its first 45, leading spaces and all.
QByteArray DescriptionLine(const QByteArray& line);

// Reads a description file's lines; a line ends at CR LF or a lone CR (a lone LF stays in
// the line). Only the first bytes of a line that the listing can show are kept, so an
// oversized file costs no memory.
class DescriptionReader {
public:
    explicit DescriptionReader(QIODevice& device) : device_(device) {}
    // False once no line is left.
    bool next(QByteArray* line);

private:
    QIODevice& device_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool skipLf_ = false;
};

// The lines of one archive's entry, without their CR LF, handed to write until it returns
// false. description is the archive's extracted file_id.diz, or null when it had none:
// then the head carries "No File ID!", so no archive goes unnamed. A description without
// a line gives no line at all. cutNote, when given, follows the description's lines as one
// more continuation line (with extDesc only: without, nothing past the first line would
// be written anyway). Returns false when write did.
bool WriteListingEntry(const QString& fileName, qint64 size, QIODevice* description, bool extDesc,
                       const std::function<bool(const QByteArray&)>& write,
                       const QByteArray& cutNote = {});

// An archive's file_id.diz as the listing reads it: straight from the archive (no file is
// written), no more than a preview shows. The exact name first, else another spelling, a
// top-level one before one in a folder.
struct ListedDescription {
    QByteArray bytes;
    bool found = false;  // false: none, or it could not be read
    bool cut = false;    // bytes stop at kPreviewLimit; the entry goes on
};
ListedDescription ReadListedDescription(ZipEngine& engine, const QString& archive);

// One archive's entry in layout, from the description in its archive, into the step's record.
void ListArchive(StepContext& ctx, const ListLayout& layout = {});

// Empties the batch, also when the save dialog was cancelled. The save dialog offers each
// layout as a file type, the program's own listing first.
void MakeList(Session& session);
// The same in the one layout given.
void MakeListAs(Session& session, const ListLayout& layout);

}  // namespace quarrow
