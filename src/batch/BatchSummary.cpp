/*
 * Turns the counters of an ended batch into the one line shown for it. The operation's key picks a
 * row of a wording table, which gives the verb, the unit counted and, for some commands, a second
 * opening for batches not wholly done as asked. The line is then built left to right: opening,
 * source, details after a colon, and the message count in parentheses. Nothing is kept between
 * calls, so the text depends on the outcome alone.
 */
#include "batch/BatchSummary.h"

#include <QStringList>
#include <algorithm>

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
    // Follows the source, as in "Published 3 archives of SOURCE as web pages".
    const char* after = "";
    // When not every entry was done as asked: the line opens with the command instead, and
    // the entries done are counted under this word.
    const char* partly = nullptr;
    // Must be set wherever partly is: the details use it without a check of their own.
    const char* doneWord = nullptr;
};

// A row without partly keeps its past-tense opening however many entries failed.
constexpr Verb kVerbs[] = {
    {"test", "Tested", Unit::Archives},
    {"clean", "Processed", Unit::Archives},
    {"unzip", "Extracted", Unit::Archives},
    {"comments", "Changed the comments of", Unit::Archives, "", "Comments of", "changed"},
    {"diz", "Added the description to", Unit::Archives, "", "Description for", "added"},
    {"add", "Added files to", Unit::Archives, "", "Files added to", "changed"},
    {"list", "Listed", Unit::Archives},
    {"import", "Offered the listed descriptions to", Unit::Archives, "", "Import of descriptions for", "offered"},
    {"html", "Published", Unit::Archives, " as web pages", "Web pages of", "published"},
    {"delete", "Deleted", Unit::Files, "", "Delete of", "deleted"},
    {"trash", "Moved", Unit::Files, " to the trash", "Move to the trash of", "moved"},
    {"copy", "Copied", Unit::Files, "", "Copy of", "copied"},
    {"move", "Moved", Unit::Files, "", "Move of", "moved"},
    {"entries", "Extracted", Unit::Entries},
};

// Starts with a blank because it is joined straight to its number.
const QString kNotChangeable = QStringLiteral(" skipped: only ZIP archives can be changed");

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
    // A key found in no row leaves verb null, and the line falls back to "Done with" and archives.
    for (const Verb& v : kVerbs)
        if (o.operation == QLatin1String(v.key)) verb = &v;
    const QString verbText = verb ? QString::fromLatin1(verb->done) : QStringLiteral("Done with");
    const Unit unit = verb ? verb->unit : Unit::Archives;
    const int count = o.aborted ? o.done : o.archives;
    // A negative counter means that it does not apply; zero is a real result and is shown.
    const bool goodBad = o.good >= 0 && o.bad >= 0;
    // The entries that did what was asked, for a command that names them so.
    const int doneAsAsked = o.done - o.notChangeable - o.failedEntries - o.kept;
    // Batches with good and bad counts never take this form, as those counts already tell the
    // outcome.
    const bool partly = verb && verb->partly && !goodBad &&
                        (o.notChangeable > 0 || o.failedEntries > 0 || o.kept > 0);
    QString text;
    if (o.aborted) {
        // The unit agrees with the total, not with the entries done: "Aborted: tested 1 of 5
        // archives". An abort takes precedence over the partial opening, yet the partial details
        // below still follow.
        text = QStringLiteral("Aborted: ") + verbText.left(1).toLower() + verbText.mid(1) +
               QStringLiteral(" %1 of ").arg(o.done) + unitCounted(o.archives, unit);
    } else if (partly) {
        text = QString::fromLatin1(verb->partly) + QLatin1Char(' ') + unitCounted(count, unit);
    } else {
        text = verbText + QLatin1Char(' ') + unitCounted(count, unit);
    }
    if (!o.source.isEmpty()) text += QStringLiteral(" of ") + o.source;
    // Left out of partial lines, whose opening already holds these words ("Web pages of").
    if (verb && !partly) text += QString::fromLatin1(verb->after);
    QStringList details;
    if (goodBad) {
        details << QStringLiteral("%1 good").arg(o.good) << QStringLiteral("%1 bad").arg(o.bad);
        if (o.unsupported > 0) details << QStringLiteral("%1 unsupported").arg(o.unsupported);
        if (o.encrypted > 0) details << QStringLiteral("%1 encrypted").arg(o.encrypted);
        // Neither good nor bad: a change that was not made, an NFO that was not added.
        const int withProblems = o.done - o.good - o.bad - o.notChangeable -
                                 std::max(0, o.unsupported) - std::max(0, o.encrypted);
        // With 10 done, 6 good, 1 bad, 1 unsupported and 1 encrypted, 1 is left with problems.
        // Negative counters are raised to 0 above, since subtracting -1 would add an entry.
        if (o.operation == QLatin1String("clean") && withProblems > 0)
            details << QStringLiteral("%1 with problems").arg(withProblems);
    }
    if (partly) {
        // For "comments" with 5 done, 1 kept and 1 failed, the line reads "Comments of 5 archives:
        // 3 changed, 1 kept, 1 failed".
        details << QStringLiteral("%1 ").arg(std::max(0, doneAsAsked)) +
                       QString::fromLatin1(verb->doneWord);
        if (o.kept > 0) details << QStringLiteral("%1 kept").arg(o.kept);
        if (o.failedEntries > 0) details << QStringLiteral("%1 failed").arg(o.failedEntries);
    }
    // Files written and skipped appear even at 0, while failures are named only when there are
    // some.
    if (o.filesWritten >= 0) details << counted(o.filesWritten, "file written", "files written");
    if (o.skipped >= 0) details << QStringLiteral("%1 skipped").arg(o.skipped);
    if (o.failed > 0) details << QStringLiteral("%1 failed").arg(o.failed);
    // Last: its own colon would read as the line's.
    if (o.notChangeable > 0) details << QString::number(o.notChangeable) + kNotChangeable;
    if (!details.isEmpty()) text += QStringLiteral(": ") + details.join(QStringLiteral(", "));
    if (o.problems > 0)
        text += QStringLiteral(" (") + counted(o.problems, "message", "messages") +
                QStringLiteral(" in Status of Files)");
    return text;
}

}  // namespace quarrow
