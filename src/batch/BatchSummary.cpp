#include "batch/BatchSummary.h"

#include <QStringList>

namespace quarrow {

namespace {

QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

enum class Unit { Archives, Files, Entries };

struct Verb {
    const char* key;
    const char* done;  // the past tense that opens the line
    Unit unit;         // what the batch's entries are
    const char* after = "";
};

constexpr Verb kVerbs[] = {
    {"test", "Tested", Unit::Archives},
    {"clean", "Processed", Unit::Archives},
    {"unzip", "Extracted", Unit::Archives},
    {"comments", "Changed the comments of", Unit::Archives},
    {"diz", "Added the description to", Unit::Archives},
    {"add", "Added files to", Unit::Archives},
    {"list", "Listed", Unit::Archives},
    {"delete", "Deleted", Unit::Files},
    {"trash", "Moved", Unit::Files, " to the trash"},
    {"copy", "Copied", Unit::Files},
    {"move", "Moved", Unit::Files},
    {"entries", "Extracted", Unit::Entries},
};

QString unitCounted(int n, Unit unit) {
    switch (unit) {
        case Unit::Files:
            return counted(n, "file", "files");
        case Unit::Entries:
            return counted(n, "entry", "entries");
        case Unit::Archives:
            break;
    }
    return counted(n, "archive", "archives");
}

}  // namespace

QString BatchSummaryText(const BatchOutcome& o) {
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
        if (o.operation == QLatin1String(v.key)) verb = &v;
    const QString verbText = verb ? QString::fromLatin1(verb->done) : QStringLiteral("Done with");
    const Unit unit = verb ? verb->unit : Unit::Archives;
    const int count = o.aborted ? o.done : o.archives;
    QString text;
    if (o.aborted) {
        text = QStringLiteral("Aborted: ") + verbText.left(1).toLower() + verbText.mid(1) +
               QStringLiteral(" %1 of ").arg(o.done) + unitCounted(o.archives, unit);
    } else {
        text = verbText + QLatin1Char(' ') + unitCounted(count, unit);
    }
    if (!o.source.isEmpty()) text += QStringLiteral(" of ") + o.source;
    if (verb) text += QString::fromLatin1(verb->after);
    QStringList details;
    if (o.good >= 0 && o.bad >= 0)
        details << QStringLiteral("%1 good").arg(o.good) << QStringLiteral("%1 bad").arg(o.bad);
    if (o.unsupported > 0) details << QStringLiteral("%1 unsupported").arg(o.unsupported);
    if (o.encrypted > 0) details << QStringLiteral("%1 encrypted").arg(o.encrypted);
    if (o.filesWritten >= 0) details << counted(o.filesWritten, "file written", "files written");
    if (o.skipped >= 0) details << QStringLiteral("%1 skipped").arg(o.skipped);
    if (o.failed > 0) details << QStringLiteral("%1 failed").arg(o.failed);
    if (!details.isEmpty()) text += QStringLiteral(": ") + details.join(QStringLiteral(", "));
    if (o.problems > 0)
        text += QStringLiteral(" (") + counted(o.problems, "message", "messages") +
                QStringLiteral(" in Status of Files)");
    return text;
}

}  // namespace quarrow
