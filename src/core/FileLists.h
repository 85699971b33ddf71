#pragma once

// The description lists BBS file bases and file managers keep beside a file area: FILES.BBS
// in its common layouts and DESCRIPT.ION. Written from archives' descriptions, and read back
// to give archives that lack one the description a list holds. Bytes stay code page 437;
// every line ends in CR LF.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

namespace quarrow {

enum class ListFormat {
    Plain,        // the program's own text listing
    FilesBbs,     // name, one description line, continuation lines
    Synchronet,   // FILES.BBS whose first line is the short description, the DIZ below it
    DescriptIon,  // one line a file; several lines in the long form
};

// How FILES.BBS sets out an entry.
enum class BbsLayout {
    Spaces,  // name padded to 12, continuation lines indented with spaces to the column (13)
    Plus,    // name padded to 13, continuation lines start with "+", then spaces to column 14
    Pipe,    // name in 12, size in 9, date MM-DD-YY, continuation lines "|" in column 32
};

struct ListLayout {
    ListFormat format = ListFormat::Plain;
    BbsLayout bbs = BbsLayout::Spaces;
    bool operator==(const ListLayout&) const = default;
};

// The layouts a user chooses from, the program's listing first: key (command line), label
// (the save dialog's file type).
struct ListLayoutChoice {
    QString key;
    QString label;
    ListLayout layout;
};
const QVector<ListLayoutChoice>& ListLayoutChoices();
// The choice of key; nullptr when none has it.
const ListLayoutChoice* FindListLayout(const QString& key);
// "plain, files-bbs, ... or descript-ion", for messages.
QString ListLayoutKeys();

// A description's lines as the lists keep them: the text up to an end-of-file mark, split at
// CR LF, CR or LF, trailing blanks and trailing empty lines gone.
QVector<QByteArray> ListDescriptionLines(const QByteArray& text);
// The one-line description of at most 58 characters a file base keeps beside the long one:
// the first line with words in it (banner lines drawn with blocks or boxes, and lines of
// frames alone, are passed over), runs of
// blanks as one, frame characters at either end trimmed.
QByteArray ShortDescription(const QVector<QByteArray>& lines);
constexpr int kShortDescriptionWidth = 58;

// The text written for an archive without a description; a reader passes it over.
inline const QByteArray kNoDescriptionText = QByteArrayLiteral("No description available");

// One archive's entry, every line ended by CR LF. lines empty: the placeholder (FILES.BBS) or
// nothing at all (DESCRIPT.ION).
QByteArray ListEntry(const ListLayout& layout, const QString& name, qint64 size, const QDate& date,
                     const QVector<QByteArray>& lines);

// What a list holds for one file.
struct ListedFile {
    QString name;
    QVector<QByteArray> lines;
};
// The layout a list is written in, told from its name and its lines.
ListLayout DetectListLayout(const QString& fileName, const QByteArray& bytes);
// The entries of a list read in layout, in the list's order. Lines that hold no file (a
// header, a comment of the BBS) are passed over.
QVector<ListedFile> ReadList(const QByteArray& bytes, const ListLayout& layout);
// The lines without the placeholders lists carry ("No description available", "Uploaded
// by ..."); empty when nothing else was there.
QVector<QByteArray> WithoutPlaceholders(const QVector<QByteArray>& lines);

}  // namespace quarrow
