#include "core/DraftDescription.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "core/DiskCount.h"
#include "core/NfoRanking.h"

namespace quarrow {

namespace {

constexpr int kColumns = 45;
constexpr int kLines = 10;

// An NFO's art and frame characters, and the dots and dashes that pad its labels.
bool isDecoration(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2500 && u <= 0x25FF) || u == 0x00B7 || u == 0x2219 || u == 0x00B0 || u == 0x00B1 ||
           u == 0x00B2 || u == 0x00FE || u == 0x2022 || u == 0x25A0;
}

QString clean(QString value) {
    for (QChar& c : value)
        if (isDecoration(c) || c == u'\t') c = u' ';
    value = value.simplified();
    static const QRegularExpression edges(QStringLiteral("^[\\s:.\\-=_>*\\[\\]|]+|[\\s:.\\-=_<*\\[\\]|]+$"));
    value.remove(edges);
    return value;
}

struct Fields {
    QString title, version, date, disks;
    // The group by the strength of its label: 0 the group's own ("group", "released by"),
    // 1 its cracker, 2 its supplier.
    QString group[3];
};

// "n/a", "none", "-": a label left unfilled.
bool unfilled(const QString& value) {
    static const QRegularExpression none(QStringLiteral("^(n/?a|none|unknown|-+|\\?+)(\\s|\\(|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return none.match(value).hasMatch();
}

// "Label ..: value" anywhere on a line; the value runs to a wide gap, a frame or the end.
void readLabels(const QString& line, Fields& f) {
    static const QRegularExpression label(
        QStringLiteral("(?<![A-Za-z])(title|name|program|game|application|app|release|"
                       "version|ver|group|cracked by|cracker|released by|presented by|supplied by|supplier|"
                       "ripped by|ripper|team|"
                       "release date|rel\\.? date|date|disks?|discs?|disk count|files|archives)"
                       "\\s*[.:\\-=]*\\s*[:.]\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = label.globalMatch(line);
    QVector<QRegularExpressionMatch> found;
    while (it.hasNext()) found << it.next();
    for (int i = 0; i < found.size(); ++i) {
        const qsizetype from = found[i].capturedEnd();
        qsizetype to = i + 1 < found.size() ? found[i + 1].capturedStart() : line.size();
        QString value = line.mid(from, to - from);
        // A wide gap or a frame ends the value: what follows is the next column's.
        static const QRegularExpression gap(QStringLiteral("\\s{3,}|[\\x{2500}-\\x{259F}]"));
        const QRegularExpressionMatch end = gap.match(value);
        if (end.hasMatch() && end.capturedStart() > 0) value.truncate(end.capturedStart());
        value = clean(value);
        if (value.isEmpty() || unfilled(value)) continue;
        const QString key = found[i].captured(1).toLower();
        QString* field = nullptr;
        if (key == u"version" || key == u"ver")
            field = &f.version;
        else if (key.contains(u"date"))
            field = &f.date;
        else if (key.startsWith(u"dis") || key == u"files" || key == u"archives")
            field = &f.disks;
        else if (key.startsWith(u"cracke") || key.startsWith(u"rip"))
            field = &f.group[1];
        else if (key.startsWith(u"suppl"))
            field = &f.group[2];
        else if (key.endsWith(u" by") || key == u"group" || key == u"team")
            field = &f.group[0];
        else
            field = &f.title;
        if (field->isEmpty()) *field = value;
    }
}

// The lines of the text wrapped at the box's width, at blanks where there are any.
QStringList wrapped(const QString& text) {
    QStringList out;
    QString rest = text.simplified();
    while (rest.size() > kColumns) {
        qsizetype cut = rest.lastIndexOf(u' ', kColumns);
        if (cut <= 0) cut = kColumns;
        out << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString baseName(const QString& archiveName) {
    QString name = archiveName;
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

Fields readFields(const QString& nfoText) {
    Fields f;
    const QStringList lines = QString(nfoText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString& line : lines) readLabels(line, f);
    return f;
}

// The disk line's leading number ("4 x 1.44 MB", "04"), 0 when it starts with none.
int leadingCount(const QString& disks) {
    static const QRegularExpression number(QStringLiteral("^(\\d{1,3})\\b"));
    const QRegularExpressionMatch m = number.match(disks);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

int NfoDiskTotal(const QString& nfoText) {
    const Fields f = readFields(nfoText);
    if (const auto counted = ReadDiskCount(f.disks); counted && counted->total > 0) return counted->total;
    return leadingCount(f.disks);
}

QString DraftDescription(const QString& nfoText, const DraftFacts& facts) {
    Fields f = readFields(nfoText);

    if (f.title.isEmpty()) f.title = baseName(facts.archiveName);
    if (f.title.contains(f.version, Qt::CaseInsensitive)) f.version.clear();  // the title carries it
    QString group;
    for (const QString& named : f.group)
        if (group.isEmpty()) group = named;
    if (group.isEmpty()) group = ReleaseGroupOf(facts.archiveName).toUpper();

    // The set's count: the archive's place and the total, the total from the NFO when the
    // names do not tell it.
    int total = facts.total;
    if (const auto counted = ReadDiskCount(f.disks); counted && counted->total > 0) total = qMax(total, counted->total);
    if (total == 0 && facts.volume > 0) total = leadingCount(f.disks);
    QString count;
    if (facts.volume > 0 && total >= facts.volume) {
        const int width = qMax(2, int(QString::number(total).size()));
        count = QStringLiteral("[%1/%2]").arg(facts.volume, width, 10, QLatin1Char('0')).arg(total, width, 10, QLatin1Char('0'));
    }

    QStringList out;
    QString head = f.title;
    if (!f.version.isEmpty())
        head += (f.version.startsWith(u'v', Qt::CaseInsensitive) ? QStringLiteral(" ") : QStringLiteral(" v")) + f.version;
    const QStringList headLines = wrapped(head);
    out << headLines;
    if (!count.isEmpty()) {
        // The count ends the first line as a file area lists it, or stands on its own.
        if (out.size() == 1 && out[0].size() + 1 + count.size() <= kColumns)
            out[0] = out[0] + QString(kColumns - out[0].size() - count.size(), u' ') + count;
        else
            out << count;
    }
    out << QString();
    if (!group.isEmpty()) out << wrapped(QStringLiteral("Released by ") + group);
    if (!f.date.isEmpty()) out << wrapped(QStringLiteral("Date: ") + f.date);
    if (!f.disks.isEmpty()) out << wrapped(QStringLiteral("Disks: ") + f.disks);
    while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    while (out.size() > kLines) out.removeLast();
    QString text;
    for (const QString& line : out) text += line + QStringLiteral("\r\n");
    return text;
}

}  // namespace quarrow
