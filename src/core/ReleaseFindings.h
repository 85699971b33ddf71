#pragma once

// What the release checks find: one kind per rule, each with a detail text, gathered per
// archive and per set.

#include <QString>
#include <QStringList>
#include <QVector>

namespace quarrow {

enum class FindingKind {
    DizMissing,
    DizEmpty,
    DizTooWide,
    DizTooLong,
    DizBlankLine,
    DizNote,
    NfoMissing,
    BadArchive,
    // A format or method the program cannot read, or a reader that failed: not tested, and
    // no fault of the release.
    UnsupportedArchive,
    SetMissing,
    SetDuplicate,
    SetExcess,
    SetDisagree,
    SetDizDiffers,
    Duplicate,
    DuplicateName,
    DuplicateDiz,
    Catalogued,
    SfvBad,
    SfvMissing,
    SfvUnlisted,
    SfvOutside,
    SfvInner,
    ProfileRule,
    // Entries that Process would remove: on the shitlist or the junk list, not kept.
    Junk,
};

// The kind's name in the console's JSON lines ("diz-missing", "set-excess", ...).
QString FindingKindName(FindingKind kind);

struct Finding {
    FindingKind kind;
    QString detail;

    bool operator==(const Finding&) const = default;
};

// The text a finding is shown with: the detail, which reads as a sentence for every kind
// but the missing volumes (their detail is the bare list of numbers, for scripts).
QString FindingText(const Finding& finding);

// A note is worth knowing, never a fault.
inline bool IsNote(FindingKind kind) {
    return kind == FindingKind::DizNote || kind == FindingKind::UnsupportedArchive;
}

struct ArchiveFindings {
    QString path;
    QVector<Finding> findings;
};

struct SetFindings {
    QString name;
    QStringList archives;  // full paths, in volume order
    QVector<Finding> findings;
    int total = 0;  // the disk count the set carries, 0 when none does
};

}  // namespace quarrow
