#include "batch/BatchSummary.h"

#include <QStringList>

namespace quarrow {

namespace {

QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

struct Verb {
    const char* key;
    const char* done;  // the past tense that opens the line
    bool files;        // counted as files, not archives
    const char* after = "";
};

constexpr Verb kVerbs[] = {
    {"test", "Tested", false},
    {"clean", "Processed", false},
    {"unzip", "Extracted", false},
    {"comments", "Changed the comments of", false},
    {"diz", "Added the description to", false},
    {"add", "Added files to", false},
    {"list", "Listed", false},
    {"delete", "Deleted", true},
    {"trash", "Moved", true, " to the trash"},
    {"copy", "Copied", true},
    {"move", "Moved", true},
};

}  // namespace

QString BatchSummaryText(const BatchOutcome& o) {
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
        if (o.operation == QLatin1String(v.key)) verb = &v;
    const QString verbText = verb ? QString::fromLatin1(verb->done) : QStringLiteral("Done with");
    const bool files = verb && verb->files;
    const int count = o.aborted ? o.done : o.archives;
    QString text;
    if (o.aborted) {
        text = QStringLiteral("Aborted: ") + verbText.left(1).toLower() + verbText.mid(1) +
               QStringLiteral(" %1 of ").arg(o.done) +
               counted(o.archives, files ? "file" : "archive", files ? "files" : "archives");
    } else {
        text = verbText + QLatin1Char(' ') +
               counted(count, files ? "file" : "archive", files ? "files" : "archives");
    }
    if (verb) text += QString::fromLatin1(verb->after);
    QStringList details;
    if (o.good >= 0 && o.bad >= 0)
        details << QStringLiteral("%1 good").arg(o.good) << QStringLiteral("%1 bad").arg(o.bad);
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
