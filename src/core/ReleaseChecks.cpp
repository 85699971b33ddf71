/*
 * Turns facts about archives into findings per archive, findings per set and short marks for
 * display, without reading the archives. EvaluateReleases first takes a volume from each name and
 * a disk count from each description, joins archives of one directory into sets through a
 * union-find, and evaluates the sets that hold a checked archive. Only then does it look for
 * duplicates, because that step must know which archives belong to one set. Unchecked archives
 * take part in the comparisons but get no findings list.
 */
#include "core/ReleaseChecks.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <optional>

#include "core/Cp437.h"
#include "core/DiskCount.h"

namespace quarrow {

namespace {

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }
QString dirOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Only the last extension goes: "a.tar.gz" gives "a.tar". A dot in first place starts no
// extension, so ".diz" stays whole.
QString baseOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// How another archive is named in a finding: by its file name beside it, else by path.
QString otherName(const ReleaseFacts& self, const ReleaseFacts& other) {
    return dirOf(self.path) == dirOf(other.path) ? fileNameOf(other.path) : other.path;
}

// Descriptions compared line by line without trailing blanks and line-break style.
QString normalizedDescription(const QByteArray& bytes) {
    QStringList lines;
    for (const QByteArray& line : DescriptionLines(bytes)) {
        QString text = cp437ToUnicode(line);
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        lines << text;
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Empty lines at the end are gone by now, but those at the start or between lines still make
    // two descriptions differ.
    return lines.join(QLatin1Char('\n'));
}

struct Member {
    int index;              // into facts
    std::optional<DiskCount> count;
    std::optional<NameVolume> name;
    QString description;    // normalized
    bool byName = false;    // in its set through its name
    int volume = 0;         // 0: not told
};

// Union-find over the facts.
struct Groups {
    explicit Groups(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Path compression: each index passed on the way is pointed straight at the root, so later
    // lookups are short.
    int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
    void join(int a, int b) { parent[find(a)] = find(b); }
    std::vector<int> parent;
};

QString volumeList(const QVector<int>& numbers) {
    QStringList texts;
    for (int n : numbers) texts << QString::number(n);
    return texts.join(QLatin1Char(','));
}

// The name shown for a set. A stem read from a volume name wins, without its trailing punctuation:
// "grp-rel-" gives "grp-rel". Members must not be empty, as the fallback starts from the front
// one.
QString setName(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts) {
    for (const Member* m : members) {
        if (m->byName && m->name) {
            QString stem = m->name->stem;
            while (!stem.isEmpty() && QStringLiteral("-_. ").contains(stem.back())) stem.chop(1);
            if (!stem.isEmpty()) return stem;
        }
    }
    // Descriptions alike: the names' common beginning, else the first name.
    QString prefix = baseOf(fileNameOf(facts[members.front()->index].path));
    // Kept for names that share nothing but digits or punctuation: "a1" and "b2" leave an empty
    // prefix, and the set is then called "a1".
    const QString first = prefix;
    for (const Member* m : members) {
        const QString base = baseOf(fileNameOf(facts[m->index].path));
        qsizetype n = 0;
        while (n < prefix.size() && n < base.size() && prefix[n].toLower() == base[n].toLower()) ++n;
        // The comparison ignores case but the front member's spelling stays: "Abc-01" and "abc-02"
        // share "Abc-0", which the trimming below cuts to "Abc".
        prefix.truncate(n);
    }
    while (!prefix.isEmpty() && (prefix.back().isDigit() || QStringLiteral("-_. ").contains(prefix.back())))
        prefix.chop(1);
    return prefix.isEmpty() ? first : prefix;
}

void evaluateSet(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts,
                 CheckReport& report) {
    SetFindings set;
    // The disk count the set carries: the one most of its descriptions give.
    QMap<int, QStringList> byTotal;
    for (const Member* m : members)
        if (m->count) byTotal[m->count->total] << fileNameOf(facts[m->index].path);
    int total = 0;
    qsizetype votes = 0;
    // The map runs from the smallest total up and >= lets a later one replace an equal vote, so on
    // a tie the larger count wins: two archives saying 10 and two saying 12 give 12.
    for (auto it = byTotal.cbegin(); it != byTotal.cend(); ++it) {
        if (it.value().size() >= votes) {
            total = it.key();
            votes = it.value().size();
        }
    }
    // The losing counts are still reported, each with the archives that carry it.
    if (byTotal.size() > 1) {
        QStringList parts;
        for (auto it = byTotal.cbegin(); it != byTotal.cend(); ++it)
            parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value().join(QStringLiteral(", ")));
        set.findings.append({FindingKind::SetDisagree,
                             QStringLiteral("disk counts disagree: ") + parts.join(QStringLiteral(", "))});
    }

    QMap<int, QStringList> byVolume;
    for (const Member* m : members)
        if (m->volume > 0) byVolume[m->volume] << fileNameOf(facts[m->index].path);
    const int highest = byVolume.isEmpty() ? 0 : byVolume.lastKey();
    // Without a disk count only gaps below the highest volume can show: 1, 2 and 4 give 3 as
    // missing, while a lost last volume goes unnoticed.
    const int expected = total > 0 ? total : highest;
    QVector<int> missing;
    for (int v = 1; v <= expected; ++v)
        if (!byVolume.contains(v)) missing << v;
    if (!missing.isEmpty()) set.findings.append({FindingKind::SetMissing, volumeList(missing)});
    for (auto it = byVolume.cbegin(); it != byVolume.cend(); ++it) {
        if (it.value().size() > 1)
            set.findings.append({FindingKind::SetDuplicate,
                                 QStringLiteral("volume %1 more than once: %2")
                                     .arg(it.key())
                                     .arg(it.value().join(QStringLiteral(", ")))});
        // With a count of 3, volumes 1, 3 and 4 give both a missing 2 and an excess 4.
        if (total > 0 && it.key() > total)
            set.findings.append({FindingKind::SetExcess,
                                 QStringLiteral("volume %1 beyond the count of %2: %3")
                                     .arg(it.key())
                                     .arg(total)
                                     .arg(it.value().join(QStringLiteral(", ")))});
    }

    QVector<Member*> ordered = members;
    // Members without a volume sort last through INT_MAX, and the stable sort keeps them in the
    // order of the facts. setName relies on this order, since it prefers the earlier members.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Member* a, const Member* b) {
        const int va = a->volume > 0 ? a->volume : INT_MAX;
        const int vb = b->volume > 0 ? b->volume : INT_MAX;
        return va < vb;
    });
    set.name = setName(ordered, facts);
    set.total = total;
    for (const Member* m : ordered) set.archives << facts[m->index].path;
    for (const Member* m : ordered) {
        // Unchecked members of the set get their mark here too.
        ReleaseMarks& marks = report.marks[facts[m->index].path];
        marks.set = (m->volume > 0 ? QString::number(m->volume) : QStringLiteral("?")) +
                    QLatin1Char('/') + (total > 0 ? QString::number(total) : QStringLiteral("?"));
    }
    report.sets << set;
}

// What two archives of the same content share; empty when nothing is known of it.
QString contentKey(const ReleaseFacts& f) {
    // An empty key means "do not compare"; otherwise all unlisted or empty archives would be
    // duplicates of each other.
    if (!f.listed || f.contents.isEmpty()) return {};
    // The prefix keeps a hash key apart from the size and CRC keys built below, where a file of 10
    // bytes with CRC 0xff adds "10:ff;".
    if (!f.fileHash.isEmpty()) return QStringLiteral("sha256:") + f.fileHash;
    QString key;
    for (const auto& [size, crc] : f.contents)
        key += QString::number(size) + QLatin1Char(':') + QString::number(crc, 16) + QLatin1Char(';');
    return key;
}

// Names each broken rule once, in the order first found. Kinds without a word here, such as
// DizNote, leave the mark at "OK".
QString dizMark(const QVector<Finding>& findings, bool hasDescription) {
    if (!hasDescription) return QStringLiteral("missing");
    QStringList broken;
    for (const Finding& f : findings) {
        QString word;
        switch (f.kind) {
            case FindingKind::DizTooWide: word = QStringLiteral("too wide"); break;
            case FindingKind::DizTooLong: word = QStringLiteral("too long"); break;
            case FindingKind::DizBlankLine: word = QStringLiteral("blanks"); break;
            default: break;
        }
        if (!word.isEmpty() && !broken.contains(word)) broken << word;
    }
    return broken.isEmpty() ? QStringLiteral("OK") : broken.join(QStringLiteral(", "));
}

}  // namespace

std::optional<NameVolume> ReadNameVolume(const QString& fileName) {
    const QString base = baseOf(fileName);
    qsizetype digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits].isDigit()) ++digits;
    // One to three digits after a stem make a volume: "rel1995" has too many and "007" has no
    // stem, so neither counts.
    if (digits == 0 || digits > 3 || digits == base.size()) return std::nullopt;
    return NameVolume{base.left(base.size() - digits), base.right(digits).toInt(), int(digits)};
}

CheckReport EvaluateReleases(const QVector<ReleaseFacts>& facts, const CheckLimits& limits) {
    CheckReport report;
    const int n = int(facts.size());

    // Sized once and not grown afterwards, because the sets below keep pointers to its elements.
    QVector<Member> members(n);
    for (int i = 0; i < n; ++i) {
        Member& m = members[i];
        m.index = i;
        m.name = ReadNameVolume(fileNameOf(facts[i].path));
        if (!facts[i].description.isEmpty()) {
            m.description = normalizedDescription(facts[i].description);
            m.count = ReadDiskCount(m.description);
        }
    }

    // Sets: names sharing a stem up to a volume number, and descriptions alike but for
    // their disk count, both within one directory.
    Groups groups(n);
    QHash<QString, QVector<int>> byStem, byDescription;
    for (int i = 0; i < n; ++i) {
        // The directory is part of both keys, so equal names in two directories never form a set.
        // The NUL after it cannot occur in a path and keeps the two parts of the key apart.
        const QString dir = dirOf(facts[i].path);
        if (members[i].name)
            byStem[dir + QLatin1Char('\0') + members[i].name->stem.toLower()] << i;
        // With the disk count taken out, descriptions that differ only in their volume number meet
        // under one key.
        if (members[i].count)
            byDescription[dir + QLatin1Char('\0') + WithoutDiskCount(members[i].description)] << i;
    }
    for (const QVector<int>& same : std::as_const(byStem)) {
        if (same.size() < 2) continue;
        // "doom2" and "doom3" are two games: a bare number in a name makes a volume only when
        // it is zero-padded or the descriptions carry disk counts.
        const bool padded = std::all_of(same.begin(), same.end(), [&](int i) {
            return members[i].name->width >= 2 && members[i].name->width == members[same[0]].name->width;
        });
        // "rel07" and "rel08" pass as padded; "rel9" and "rel10" differ in width and need a disk
        // count. One archive with a count is enough for the whole stem.
        const bool counted =
            std::any_of(same.begin(), same.end(), [&](int i) { return members[i].count.has_value(); });
        if (!padded && !counted) continue;
        for (int i : same) {
            members[i].byName = true;
            groups.join(i, same[0]);
        }
    }
    // This can merge groups already joined by name: two name series whose descriptions are alike
    // but for the count end up as one set.
    for (const QVector<int>& same : std::as_const(byDescription))
        for (int i : same) groups.join(i, same[0]);

    QMap<int, QVector<Member*>> sets;
    for (int i = 0; i < n; ++i) {
        Member& m = members[i];
        // A single archive with a disk count still makes a set, so volume 1 of 3 on its own
        // reports 2 and 3 as missing.
        if (!m.byName && !m.count) continue;
        // The number in the description beats the one in the name: "rel07" described as volume 3
        // is 3, and it is 7 only when the description tells no number.
        m.volume = m.count && m.count->number > 0 ? m.count->number : (m.byName ? m.name->volume : 0);
        sets[groups.find(i)] << &m;
    }
    QHash<int, int> setOf;  // fact index -> set key
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        // A set made up of unchecked neighbours alone is not reported, though its members are
        // still recorded in setOf.
        const bool touchesChecked = std::any_of(it.value().begin(), it.value().end(),
                                                [&](const Member* m) { return facts[m->index].checked; });
        for (const Member* m : it.value()) setOf.insert(m->index, it.key());
        if (touchesChecked) evaluateSet(it.value(), facts, report);
    }

    QHash<QString, QVector<int>> byContent, byName, byDiz;
    for (int i = 0; i < n; ++i) {
        const ReleaseFacts& f = facts[i];
        const QString key = contentKey(f);
        if (!key.isEmpty()) byContent[key] << i;
        byName[fileNameOf(f.path).toLower()] << i;
        if (!members[i].description.trimmed().isEmpty()) byDiz[members[i].description] << i;
    }
    // The archives under the same key, without the one asking and without a second entry for the
    // same path, so an archive given twice is not its own duplicate.
    auto others = [&](const QHash<QString, QVector<int>>& index, const QString& key, int self) {
        QVector<int> out;
        for (int j : index.value(key))
            if (j != self && facts[j].path != facts[self].path) out << j;
        return out;
    };

    for (int i = 0; i < n; ++i) {
        const ReleaseFacts& f = facts[i];
        // This reference must stay valid to the end of the pass, so nothing below may insert into
        // report.marks.
        ReleaseMarks& marks = report.marks[f.path];
        QVector<Finding> findings;
        if (f.tested && f.bad) findings.append({FindingKind::BadArchive, f.testDetail});

        // An archive that could not be listed keeps empty diz and nfo marks and gets no "missing"
        // finding, as nothing is known of its contents.
        if (f.listed) {
            const bool ans = f.descriptionEntry.compare(QStringLiteral("FILE_ID.ANS"), Qt::CaseInsensitive) == 0;
            QVector<Finding> rules;
            if (f.descriptionEntry.isEmpty()) {
                findings.append({FindingKind::DizMissing,
                                 QStringLiteral("no description (") +
                                     DescriptionNames().join(QStringLiteral(", ")) + QLatin1Char(')')});
            } else {
                rules = CheckDescription(f.description, ans ? limits.ans : limits.diz);
                findings += rules;
            }
            marks.diz = dizMark(rules, !f.descriptionEntry.isEmpty());
            marks.nfo = f.hasNfo ? QStringLiteral("yes") : QStringLiteral("no");
            if (!f.hasNfo) findings.append({FindingKind::NfoMissing, QStringLiteral("no NFO")});
        }

        if (const QString key = contentKey(f); !key.isEmpty()) {
            for (int j : others(byContent, key, i)) {
                // Findings go both ways and to each copy: of three equal archives, each names the
                // other two.
                findings.append({FindingKind::Duplicate,
                                 QStringLiteral("same content as ") + otherName(f, facts[j])});
                // The mark holds one name, the first found; content is looked at before names, and
                // names before descriptions.
                if (marks.dupe.isEmpty()) marks.dupe = fileNameOf(facts[j].path);
            }
        }
        const QString name = fileNameOf(f.path);
        for (int j : others(byName, name.toLower(), i)) {
            const QString other = fileNameOf(facts[j].path);
            // Two different paths with exactly the same file name must lie in different
            // directories, so the full path is shown to tell them apart.
            findings.append({FindingKind::DuplicateName,
                             other == name ? QStringLiteral("same name as ") + facts[j].path
                                           : QStringLiteral("same name as ") + otherName(f, facts[j]) +
                                                 QStringLiteral(" in another case")});
            if (marks.dupe.isEmpty()) marks.dupe = other;
        }
        if (!members[i].description.trimmed().isEmpty()) {
            for (int j : others(byDiz, members[i].description, i)) {
                // Volumes of one set may share a template description ("xx/15").
                if (setOf.contains(i) && setOf.value(i) == setOf.value(j, -1)) continue;
                // The name check above has already reported this pair.
                if (fileNameOf(facts[j].path).compare(name, Qt::CaseInsensitive) == 0) continue;
                findings.append({FindingKind::DuplicateDiz,
                                 QStringLiteral("same description as ") + otherName(f, facts[j])});
                if (marks.dupe.isEmpty()) marks.dupe = fileNameOf(facts[j].path);
            }
        }
        if (!f.catalogued.isEmpty()) findings.append({FindingKind::Catalogued, f.catalogued});
        // An archive without findings is added as well, with an empty list, so the report holds an
        // entry for each checked one.
        if (f.checked) report.archives.append({f.path, findings});
    }
    return report;
}

}  // namespace quarrow
