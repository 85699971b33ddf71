#include "core/DirectoryScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/FileHelpers.h"
#include "core/Handles.h"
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

namespace {
// The locale and formats of the table's texts, made once for a whole scan rather than once a
// row (a directory of 100,000 archives built them 200,000 times).
// The C locale leaves out group separators unless told otherwise.
QLocale GroupingLocale() {
    QLocale numbers;
    numbers.setNumberOptions(numbers.numberOptions() & ~QLocale::OmitGroupSeparator);
    return numbers;
}

struct TableTexts {
    QLocale locale;
    QLocale numbers = GroupingLocale();
    QString dateTimeFormat;
    TableTexts() {
        dateTimeFormat = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                         GeneralTimeFormat(locale);
    }
    QString size(qint64 n) const { return n == 0 ? QString() : numbers.toString(n); }
    QString dateTime(const QDateTime& when) const {
        return when.isValid() ? locale.toString(when, dateTimeFormat) : QString();
    }
};
}  // namespace

QString SizeText(qint64 n) {
    if (n == 0) return {};
    return GroupingLocale().toString(n);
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
    return TableTexts().dateTime(when);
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

#ifdef Q_OS_UNIX
namespace {
// The directory open for the names' lookups: each stat is then one step from it, not a walk
// of the whole path again (on 100,000 archives most of a scan's system time).
Fd OpenDir(const QString& dir) {
    return Fd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool IsRegularFile(int dirFd, const char* name, struct stat* st) {
    return ::fstatat(dirFd, name, st, 0) == 0 && S_ISREG(st->st_mode);
}
}  // namespace
#endif

QStringList ListFiles(const QString& dir, const QString& pattern) {
    const QStringList patterns = SplitPatterns(pattern);
    QStringList names;
#ifdef Q_OS_UNIX
    // The entry type readdir gives spares a stat of each plain file; links (followed, as a
    // file table shows what they point to) and unknown types are asked about. Special files
    // (fifos, sockets, devices) are left out: reading one would block.
    const Fd d = OpenDir(dir);
    if (!d.valid()) return names;
    Fd listFd(::dup(d.get()));
    const CHandle<DIR, ::closedir> stream(listFd.valid() ? ::fdopendir(listFd.get()) : nullptr);
    if (!stream) return names;
    listFd.release();  // the stream's now
    while (const dirent* e = ::readdir(stream.get())) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
        struct stat st;
        if (e->d_type != DT_REG && (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN))
            continue;
        if (e->d_type != DT_REG && !IsRegularFile(d.get(), raw, &st)) continue;
        const QString name = QFile::decodeName(raw);
        if (MatchesOne(name, patterns)) names << name;
    }
#else
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString& name : entries)
        if (MatchesOne(name, patterns)) names << name;
#endif
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QVector<FileRow> ScanRows(const QString& dir, const QStringList& names,
                          const std::function<void(int, int)>& progress) {
    QVector<FileRow> rows;
    rows.reserve(names.size());
    const TableTexts texts;
    const int total = int(names.size());
#ifdef Q_OS_UNIX
    const Fd d = OpenDir(dir);
#endif
    for (int i = 0; i < total; ++i) {
        if (progress) progress(i, total);
        FileRow row;
        row.name = names[i];
        int attributes = kArchive;
#ifdef Q_OS_UNIX
        const QByteArray raw = QFile::encodeName(names[i]);
        struct stat st;
        // Deleted or moved since the listing was read: no row rather than a blank one.
        if (!d.valid() || !IsRegularFile(d.get(), raw.constData(), &st)) continue;
        row.size = qint64(st.st_size);
        row.modified = QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        // The same question QFileInfo::isWritable asks: may this user write it.
        if (::faccessat(d.get(), raw.constData(), W_OK, 0) != 0) attributes |= kReadOnly;
        if (names[i].startsWith(QLatin1Char('.'))) attributes |= kHidden;
#else
        const QFileInfo info(JoinPath(dir, names[i]));
        if (!info.isFile()) continue;
        row.size = info.size();
        row.modified = info.lastModified();
        attributes = FileAttributes(info);
#endif
        row.sizeText = texts.size(row.size);
        row.dateText = texts.dateTime(row.modified);
        row.attributeText = AttributeText(attributes);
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
