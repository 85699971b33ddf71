/*
 * Lists the files of a directory that match a pattern and turns them into table rows with
 * ready-made texts. ListFiles gives sorted names, ScanRows looks each one up again on disk and
 * fills a row through the size, date and attribute helpers, and TotalsText sums the finished rows.
 * Numbers and dates follow the default QLocale at the time of the call, so texts already stored in
 * rows do not change with it later.
 */
#include "core/DirectoryScan.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "core/FileHelpers.h"
#include "core/Wildcard.h"

namespace quarrow {

namespace {

// These bits are added up into the number that AttributeText switches on: read-only and archive
// give 33, "ReadOnly-Archive".
enum : int { kReadOnly = 1, kHidden = 2, kSystem = 4, kArchive = 32 };

// The locale's long time without its time-zone part, e.g. "h:mm:ss AP": with the short
// date it gives the general date-and-time form (date, then time to the second).
QString GeneralTimeFormat(const QLocale& locale) {
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : longFormat) {
        // A t between single quotes is literal text and stays; outside them it stands for the time
        // zone. "h:mm:ss AP t" becomes "h:mm:ss AP " and loses its last blank in the trim below. A
        // doubled quote flips the flag twice and so leaves it as it was.
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out += c;
    }
    out = out.trimmed();
    return out.isEmpty() ? locale.timeFormat(QLocale::ShortFormat) : out;
}

}  // namespace

QString SizeText(qint64 n) {
    if (n == 0) return {};
    // The C locale leaves out group separators unless told otherwise.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

QString AttributeText(int attributes) {
    switch (attributes) {
        case 0:
            return QStringLiteral("Normal");
        case 1:
            return QStringLiteral("ReadOnly");
        case 2:
            return QStringLiteral("Hidden");
        case 3:
            return QStringLiteral("ReadOnly-Hidden");
        case 4:
            return QStringLiteral("System");
        case 5:
            return QStringLiteral("ReadOnly-System");
        case 6:
            return QStringLiteral("Hidden-System");
        case 7:
            return QStringLiteral("ReadOnly-HIdden-System");
        case 32:
            return QStringLiteral("Archive");
        case 33:
            return QStringLiteral("ReadOnly-Archive");
        case 34:
            return QStringLiteral("Hidden-Archive");
        case 36:
            return QStringLiteral("System-Archive");
        case 39:
            return QStringLiteral("ReadOnly-Hidden-System-Archive");
        default:
            return QStringLiteral("ERR: %1").arg(attributes);
    }
}

int FileAttributes(const QFileInfo& info) {
    if (!info.exists()) return 0;
    // A writable regular file ends up as 32, the same file with a dot name as 34. A directory gets
    // no archive bit.
    int attributes = 0;
    if (!info.isWritable()) attributes |= kReadOnly;
    if (info.fileName().startsWith(QLatin1Char('.'))) attributes |= kHidden;
    if (info.isFile()) attributes |= kArchive;
    return attributes;
}

int FileAttributes(const QString& path) {
    return FileAttributes(QFileInfo(path));
}

QString DateTimeText(const QDateTime& when) {
    if (!when.isValid()) return {};
    const QLocale locale;
    // The format is put together by hand because the short form has no seconds and the long form
    // spells the date out.
    return locale.toString(when, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                     GeneralTimeFormat(locale));
}

QString ShortDateTimeText(const QDateTime& when) {
    if (!when.isValid()) return {};
    return QLocale().toString(when, QLocale::ShortFormat);
}

namespace {
// Several patterns may be given, separated by ';': a name matching any one is listed.
QStringList SplitPatterns(const QString& pattern) {
    // "*.ZIP; ;*.RAR" gives two patterns, since blank parts are dropped. An empty pattern gives
    // none, and then MatchesOne is false for each name and nothing is listed.
    QStringList patterns;
    for (const QString& p : pattern.split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty()) patterns << p.trimmed();
    return patterns;
}
bool MatchesOne(const QString& name, const QStringList& patterns) {
    for (const QString& p : patterns)
        if (MatchesWildcard(name, p)) return true;
    return false;
}
}  // namespace

bool MatchesListPattern(const QString& name, const QString& pattern) {
    return MatchesOne(name, SplitPatterns(pattern));
}

QStringList ListFiles(const QString& dir, const QString& pattern) {
    // Special files (fifos, sockets, devices) are left out: reading one would block.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // Split once here rather than through MatchesListPattern, which would split the pattern again
    // for each name.
    const QStringList patterns = SplitPatterns(pattern);
    QStringList names;
    for (const QString& name : entries)
        if (MatchesOne(name, patterns)) names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case compare as equal here, so the exact comparison settles
        // them: "A.ZIP" comes before "a.zip". Without it their order could vary, because std::sort
        // does not keep equal items in place.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QVector<FileRow> ScanRows(const QString& dir, const QStringList& names,
                          const std::function<void(int, int)>& progress) {
    QVector<FileRow> rows;
    rows.reserve(names.size());
    const int total = int(names.size());
    for (int i = 0; i < total; ++i) {
        // Called before the file is looked at, so one that disappears while the window takes input
        // is still caught by the check below. The count runs from 0 to total - 1; the value total
        // itself is not reported.
        if (progress) progress(i, total);
        const QFileInfo info(JoinPath(dir, names[i]));
        // Deleted or moved since the listing was read: no row rather than a blank one.
        if (!info.isFile()) continue;
        FileRow row;
        row.name = names[i];
        row.size = info.size();
        row.sizeText = SizeText(row.size);
        row.modified = info.lastModified();
        row.dateText = DateTimeText(row.modified);
        row.attributeText = AttributeText(FileAttributes(info));
        // Skipped files leave no gap, so a row's index may differ from its index in names; match
        // them by row.name.
        rows << row;
    }
    return rows;
}

QString TotalsText(const QVector<FileRow>& rows) {
    qint64 total = 0;
    for (const FileRow& row : rows) total += row.size;
    return QStringLiteral(" %1 Files %2").arg(rows.size()).arg(ByteTotalText(total));
}

QString ByteTotalText(qint64 bytes) {
    // A byte sum followed by "K" would claim kilobytes: the unit shown is the true one.
    const QString count = bytes == 0 ? QStringLiteral("0") : SizeText(bytes);
    // In an English locale 1023 gives "1,023 bytes" and 1536 gives "1,536 bytes (1.5 KiB)".
    if (bytes < 1024) return count + QStringLiteral(" bytes");
    return count + QStringLiteral(" bytes (") +
           QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat) + QLatin1Char(')');
}

}  // namespace quarrow
