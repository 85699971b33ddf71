#pragma once

// A file_id.diz drafted from a release's NFO for an archive that has none: its title and
// version, group, date and disk count, in the description box of 45 columns by 10 lines, for
// the user to edit before it is added.

#include <QString>

namespace quarrow {

struct DraftFacts {
    QString archiveName;  // file name or path: the title and group when the NFO names none
    // The archive's place in its set ("tool03.zip" of fifteen), 0 when it is in none.
    int volume = 0;
    int total = 0;
};

// The draft, lines joined by CR LF, each no wider than 45 columns, no more than 10 lines.
QString DraftDescription(const QString& nfoText, const DraftFacts& facts);

// The disks the NFO's disk line gives ("Disks ..: 04", "Disks: 01/04", "Files: 4 x 1.44 MB"),
// 0 when it has none.
int NfoDiskTotal(const QString& nfoText);

}  // namespace quarrow
