/*
 * Gives each finding two forms: a fixed name for the kind, which the console's JSON lines carry,
 * and the text shown to people. Both functions depend on their argument alone and keep no state,
 * so they can be called in any order.
 */
#include "core/ReleaseFindings.h"

namespace quarrow {

// The names are written out, not derived from the enumerators: ProfileRule gives "profile", not
// "profile-rule". The switch has no default, so a compiler that warns about unhandled enumerators
// points here when a kind is added.
QString FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::DizMissing: return QStringLiteral("diz-missing");
        case FindingKind::DizEmpty: return QStringLiteral("diz-empty");
        case FindingKind::DizTooWide: return QStringLiteral("diz-too-wide");
        case FindingKind::DizTooLong: return QStringLiteral("diz-too-long");
        case FindingKind::DizBlankLine: return QStringLiteral("diz-blank-line");
        case FindingKind::DizNote: return QStringLiteral("diz-note");
        case FindingKind::NfoMissing: return QStringLiteral("nfo-missing");
        case FindingKind::BadArchive: return QStringLiteral("bad-archive");
        case FindingKind::UnsupportedArchive: return QStringLiteral("unsupported-archive");
        case FindingKind::SetMissing: return QStringLiteral("set-missing");
        case FindingKind::SetDuplicate: return QStringLiteral("set-duplicate");
        case FindingKind::SetExcess: return QStringLiteral("set-excess");
        case FindingKind::SetDisagree: return QStringLiteral("set-disagree");
        case FindingKind::SetDizDiffers: return QStringLiteral("set-diz-differs");
        case FindingKind::Duplicate: return QStringLiteral("duplicate");
        case FindingKind::DuplicateName: return QStringLiteral("duplicate-name");
        case FindingKind::DuplicateDiz: return QStringLiteral("duplicate-diz");
        case FindingKind::Catalogued: return QStringLiteral("catalogued");
        case FindingKind::SfvBad: return QStringLiteral("sfv-bad");
        case FindingKind::SfvMissing: return QStringLiteral("sfv-missing");
        case FindingKind::SfvUnlisted: return QStringLiteral("sfv-unlisted");
        case FindingKind::SfvOutside: return QStringLiteral("sfv-outside");
        case FindingKind::SfvInner: return QStringLiteral("sfv-inner");
        case FindingKind::ProfileRule: return QStringLiteral("profile");
        case FindingKind::Junk: return QStringLiteral("junk");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the name is then a
    // null string.
    return {};
}

QString FindingText(const Finding& finding) {
    // A detail of "4" becomes "missing volumes: 4" here, while scripts that read the detail itself
    // still get the bare number.
    if (finding.kind == FindingKind::SetMissing)
        return QStringLiteral("missing volumes: ") + finding.detail;
    return finding.detail;
}

}  // namespace quarrow
