/*
 * Judges a batch of archives from facts gathered beforehand and reports findings, short marks for
 * each path, disk sets and groups of duplicates. EvaluateReleases drives it: membersOf derives a
 * Member from each fact, setsOf joins members into disk sets and fills in their volumes,
 * evaluateSet checks a set as a whole, and then each archive gets its own findings and its
 * duplicates. Facts and members run in parallel, so one index serves for both. Sets hold pointers
 * into the member vector, which must therefore keep its size once setsOf has run.
 */
#include "core/ReleaseChecks.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <optional>

#include "core/Cp437.h"
#include "core/DiskCount.h"
#include "core/DraftDescription.h"
#include "core/ReleaseText.h"

namespace quarrow {

namespace {

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }
// An absolute path, so a relative and a full path to one directory compare equal as text.
QString dirOf(const QString& path) { return QFileInfo(path).absolutePath(); }

QString baseOf(const QString& name) {
    // Only the last extension goes, and a leading dot is no extension: "disk01.zip" gives
    // "disk01", ".zip" stays as it is.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// How another archive is named in a finding: by its file name beside it, else by path.
QString otherName(const ReleaseFacts& self, const ReleaseFacts& other) {
    return dirOf(self.path) == dirOf(other.path) ? fileNameOf(other.path) : other.path;
}

// Descriptions compared line by line without trailing blanks and line-break style.
QString normalizedDescription(const QByteArray& bytes) {
    // Blank lines at the start and in the middle stay, as they are part of the layout. A
    // description made of blanks alone comes out as an empty string.
    QStringList lines;
    for (const QByteArray& line : DescriptionLines(bytes)) {
        QString text = cp437ToUnicode(line);
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        lines << text;
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// Filled in two steps: membersOf sets all but byName and volume, which setsOf can tell only after
// comparing the archives with each other.
struct Member {
    int index;              // into facts
    std::optional<DiskCount> count;
    std::optional<NameVolume> name;
    QString description;    // normalized
    bool byName = false;    // in its set through its name
    int volume = 0;         // 0: not told
    int nfoTotal = 0;       // the disks its NFO's disk line gives, 0 when none
};

// Union-find over the facts.
struct Groups {
    explicit Groups(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Stores the root in each entry it passes, so later lookups are short. After join(1, 0) and
    // join(2, 1), find(2) gives 0.
    int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
    void join(int a, int b) { parent[find(a)] = find(b); }
    std::vector<int> parent;
};

QString volumeList(const QVector<int>& numbers) {
    QStringList texts;
    for (int n : numbers) texts << QString::number(n);
    return texts.join(QLatin1Char(','));
}

QString setName(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts) {
    // The members come ordered by volume, so the lowest volume with a usable stem names the set:
    // "Doom-" from "Doom-01.zip" gives "Doom". A stem of separators alone is passed over. The list
    // must not be empty, as front() is read below.
    for (const Member* m : members) {
        if (m->byName && m->name) {
            QString stem = m->name->stem;
            while (!stem.isEmpty() && QStringLiteral("-_. ").contains(stem.back())) stem.chop(1);
            if (!stem.isEmpty()) return stem;
        }
    }
    // Descriptions alike: the names' common beginning, else the first name.
    QString prefix = baseOf(fileNameOf(facts[members.front()->index].path));
    // Kept because the loops below may shorten the prefix to nothing.
    const QString first = prefix;
    for (const Member* m : members) {
        const QString base = baseOf(fileNameOf(facts[m->index].path));
        // Letters are compared without case, but the prefix keeps the first name's spelling.
        qsizetype n = 0;
        while (n < prefix.size() && n < base.size() && prefix[n].toLower() == base[n].toLower()) ++n;
        prefix.truncate(n);
    }
    // Digits go as well as separators: "tool1a" and "tool1b" share "tool1", which becomes "tool".
    // With "1a" and "1b" nothing would be left, so the first name is used.
    while (!prefix.isEmpty() && (prefix.back().isDigit() || QStringLiteral("-_. ").contains(prefix.back())))
        prefix.chop(1);
    return prefix.isEmpty() ? first : prefix;
}

// The count most of the votes give (the larger on a tie); a finding when they disagree.
int mostVoted(const QMap<int, QStringList>& byTotal, const QString& whose, SetFindings& set) {
    int total = 0;
    qsizetype votes = 0;
    for (auto it = byTotal.cbegin(); it != byTotal.cend(); ++it) {
        // The map runs from the smallest count up, and >= lets a later key take over on a tie: 3
        // from one archive and 5 from another give 5. An empty map leaves 0, which the callers
        // read as no count.
        if (it.value().size() >= votes) {
            total = it.key();
            votes = it.value().size();
        }
    }
    if (byTotal.size() > 1) {
        QStringList parts;
        // Gives a text such as "disk counts disagree: 3 (a.zip), 5 (b.zip)".
        for (auto it = byTotal.cbegin(); it != byTotal.cend(); ++it)
            parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value().join(QStringLiteral(", ")));
        set.findings.append({FindingKind::SetDisagree, whose + QStringLiteral(" disagree: ") +
                                                           parts.join(QStringLiteral(", "))});
    }
    return total;
}

// The disk count the set carries: the one most of its descriptions give, else (no
// description gives one) the one most of its NFOs' disk lines give.
int setTotal(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts, SetFindings& set) {
    QMap<int, QStringList> byTotal, byNfo;
    for (const Member* m : members) {
        if (m->count) byTotal[m->count->total] << fileNameOf(facts[m->index].path);
        if (m->nfoTotal > 0) byNfo[m->nfoTotal] << fileNameOf(facts[m->index].path);
    }
    // Once a description gives a count, the NFOs' counts are neither voted on nor reported, even
    // where they differ from it.
    if (!byTotal.isEmpty()) return mostVoted(byTotal, QStringLiteral("disk counts"), set);
    return mostVoted(byNfo, QStringLiteral("the NFOs' disk counts"), set);
}

// Missing, doubled and excess volumes; the missing ones are returned for the marks.
QVector<int> volumeFindings(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts, int total,
                            SetFindings& set) {
    // Members whose volume is not told stay out, so they can neither fill a gap nor count as
    // doubled.
    QMap<int, QStringList> byVolume;
    for (const Member* m : members)
        if (m->volume > 0) byVolume[m->volume] << fileNameOf(facts[m->index].path);
    const int highest = byVolume.isEmpty() ? 0 : byVolume.lastKey();
    // Without a total the highest volume seen is the end: 1, 2 and 4 lack only 3. With a total of
    // 5 the same volumes lack 3 and 5.
    const int expected = total > 0 ? total : highest;
    QVector<int> missing;
    for (int v = 1; v <= expected; ++v)
        if (!byVolume.contains(v)) missing << v;
    if (!missing.isEmpty()) set.findings.append({FindingKind::SetMissing, volumeList(missing)});
    // The two tests are independent: a volume 6 held twice in a set of 5 is reported both as
    // doubled and as excess.
    for (auto it = byVolume.cbegin(); it != byVolume.cend(); ++it) {
        if (it.value().size() > 1)
            set.findings.append({FindingKind::SetDuplicate,
                                 QStringLiteral("volume %1 more than once: %2")
                                     .arg(it.key())
                                     .arg(it.value().join(QStringLiteral(", ")))});
        if (total > 0 && it.key() > total)
            set.findings.append({FindingKind::SetExcess,
                                 QStringLiteral("volume %1 beyond the count of %2: %3")
                                     .arg(it.key())
                                     .arg(total)
                                     .arg(it.value().join(QStringLiteral(", ")))});
    }
    return missing;
}

// Volumes of one set carry one description but for the disk number; the first volume's
// wording is the set's, every other wording is named with its archives.
void descriptionFindings(const QVector<Member*>& ordered, const QVector<ReleaseFacts>& facts, SetFindings& set) {
    // wordings keeps the order in which they first appear, which the hash does not, so its first
    // item belongs to the lowest volume that has a description.
    QStringList wordings;
    QHash<QString, QStringList> archivesOf;
    for (const Member* m : ordered) {
        if (m->description.trimmed().isEmpty()) continue;
        // A volume that leaves its number out says no other thing than one that gives it.
        const QString wording = WithoutDiskCount(m->description).remove(QChar(1)).simplified();
        // simplified() has turned line breaks and runs of blanks into single spaces, so
        // descriptions that differ only in spacing count as one wording.
        if (!archivesOf.contains(wording)) wordings << wording;
        archivesOf[wording] << fileNameOf(facts[m->index].path);
    }
    if (wordings.size() < 2) return;
    QStringList parts;
    // Starts at 1 because wording 0 is the yardstick: with a.zip and c.zip alike and b.zip
    // different, the finding names b.zip as differing from a.zip's.
    for (qsizetype i = 1; i < wordings.size(); ++i) parts << archivesOf.value(wordings[i]).join(QStringLiteral(", "));
    set.findings.append({FindingKind::SetDizDiffers,
                         QStringLiteral("the description differs beyond the disk number from %1's: %2")
                             .arg(archivesOf.value(wordings[0]).first(), parts.join(QStringLiteral("; ")))});
}

void evaluateSet(const QVector<Member*>& members, const QVector<ReleaseFacts>& facts, CheckReport& report) {
    SetFindings set;
    // The total has to come first, since volumeFindings measures gaps and excess against it. Both
    // append to set.findings, so the order of these calls is also the order of the findings.
    const int total = setTotal(members, facts, set);
    const QVector<int> missing = volumeFindings(members, facts, total, set);
    QVector<Member*> ordered = members;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Member* a, const Member* b) {
        // Members without a volume sort last, and the stable sort leaves them in the order of the
        // facts.
        const int va = a->volume > 0 ? a->volume : INT_MAX;
        const int vb = b->volume > 0 ? b->volume : INT_MAX;
        return va < vb;
    });
    descriptionFindings(ordered, facts, set);
    set.name = setName(ordered, facts);
    set.total = total;
    const QString gap = missing.isEmpty() ? QString() : QStringLiteral(", %1 missing").arg(volumeList(missing));
    // Marks go to the members that were not checked themselves as well, since they belong to the
    // same set.
    for (const Member* m : ordered) {
        set.archives << facts[m->index].path;
        ReleaseMarks& marks = report.marks[facts[m->index].path];
        // Volume 2 of 5 with 3 and 5 absent reads "2/5, 3,5 missing". A lone volume 2 without a
        // total reads "2/?, 1 missing".
        marks.set = (m->volume > 0 ? QString::number(m->volume) : QStringLiteral("?")) + QLatin1Char('/') +
                    (total > 0 ? QString::number(total) : QStringLiteral("?")) + gap;
    }
    report.sets << set;
}

QString dizMark(const QVector<Finding>& findings, bool hasDescription) {
    if (!hasDescription) return QStringLiteral("missing");
    QStringList broken;
    // Several findings of one kind give one word: two lines too wide and a blank-line finding read
    // "too wide, blanks". Kinds without a word here do not keep the mark from being "OK".
    for (const Finding& f : findings) {
        QString word;
        switch (f.kind) {
            case FindingKind::DizEmpty: word = QStringLiteral("empty"); break;
            case FindingKind::DizTooWide: word = QStringLiteral("too wide"); break;
            case FindingKind::DizTooLong: word = QStringLiteral("too long"); break;
            case FindingKind::DizBlankLine: word = QStringLiteral("blanks"); break;
            default: break;
        }
        if (!word.isEmpty() && !broken.contains(word)) broken << word;
    }
    return broken.isEmpty() ? QStringLiteral("OK") : broken.join(QStringLiteral(", "));
}

// Padded to eight digits, so 0x1A2B reads "00001A2B".
QString hex8(quint32 crc) { return QString::number(crc, 16).toUpper().rightJustified(8, u'0'); }

// Paths inside an archive compared as a DOS-era SFV writes them: either separator, any case.
QString entryKey(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path.toLower();
}

// An SFV inside the archive against the archive's own entries: a listed file that is not
// there, or whose CRC is not the listed one.
QVector<Finding> innerSfvFindings(const ReleaseFacts& f) {
    QVector<Finding> findings;
    if (f.innerSfvs.isEmpty() || !f.fileHash.isEmpty()) return findings;  // no CRCs to compare
    QHash<QString, const ContentEntry*> byPath;
    // The map points into f.contents, which must stay unchanged while it is used. Of two entries
    // with the same key the later one is kept.
    for (const ContentEntry& e : f.contents) byPath.insert(entryKey(e.name), &e);
    for (const InnerSfv& sfv : f.innerSfvs) {
        // Names in an SFV are taken relative to the folder it lies in: "a.exe" in
        // "disk1/files.sfv" is looked up as "disk1/a.exe". At the root there is no slash, the
        // folder is empty and the whole name is the SFV's.
        const qsizetype slash = sfv.name.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : sfv.name.left(slash + 1);
        const QString sfvName = sfv.name.mid(slash + 1);
        for (const SfvEntry& listed : sfv.entries) {
            // A path that is not in the map gives a null pointer, which means the file is not
            // there.
            const ContentEntry* entry = byPath.value(entryKey(folder + listed.name));
            if (!entry)
                findings.append({FindingKind::SfvInner,
                                 QStringLiteral("%1 is listed in %2 but not in the archive").arg(listed.name, sfvName)});
            else if (entry->crc != listed.crc)
                findings.append({FindingKind::SfvInner, QStringLiteral("%1: CRC %2, but %3 lists %4")
                                                            .arg(listed.name, hex8(entry->crc), sfvName, hex8(listed.crc))});
        }
    }
    return findings;
}

// What the archive itself shows: its test, its description, its NFO, its own SFV.
QVector<Finding> ownFindings(const ReleaseFacts& f, const CheckLimits& limits, ReleaseMarks& marks) {
    QVector<Finding> findings;
    // The test's flags count only if a test was run; otherwise they say nothing about the archive.
    if (f.tested && f.bad) findings.append({FindingKind::BadArchive, f.testDetail});
    if (f.tested && f.unsupported) findings.append({FindingKind::UnsupportedArchive, f.testDetail});
    // Without a listing it cannot be told whether a description or an NFO is absent, so neither
    // findings nor marks are made for them.
    if (f.listed) {
        const bool ans = f.descriptionEntry.compare(QStringLiteral("FILE_ID.ANS"), Qt::CaseInsensitive) == 0;
        // Kept apart from findings because dizMark must see only what the description rules found,
        // not the result of the test.
        QVector<Finding> rules;
        if (f.descriptionEntry.isEmpty()) {
            findings.append({FindingKind::DizMissing, QStringLiteral("no description (") +
                                                          DescriptionNames().join(QStringLiteral(", ")) +
                                                          QLatin1Char(')')});
        } else {
            rules = CheckDescription(f.description, ans ? limits.ans : limits.diz);
            findings += rules;
        }
        marks.diz = dizMark(rules, !f.descriptionEntry.isEmpty());
        marks.nfo = f.hasNfo ? QStringLiteral("yes") : QStringLiteral("no");
        if (!f.hasNfo) findings.append({FindingKind::NfoMissing, QStringLiteral("no NFO")});
        findings += innerSfvFindings(f);
    }
    return findings;
}

using Index = QHash<QString, QVector<int>>;

// The archives that the one at self duplicates: by content, else by name, else by
// description. One finding for each other archive: the same content says all there is.
class Duplicates {
public:
    Duplicates(const QVector<ReleaseFacts>& facts, const QVector<Member>& members, const QHash<int, int>& setOf)
        : facts_(facts), members_(members), setOf_(setOf) {
        // Indexes are added in rising order, so each list follows the order of the facts. Archives
        // without a content key or description stay out of those two indexes, or all of them would
        // look alike.
        for (int i = 0; i < facts.size(); ++i) {
            const QString key = ContentKey(facts[i]);
            if (!key.isEmpty()) byContent_[key] << i;
            byName_[fileNameOf(facts[i].path).toLower()] << i;
            if (!members[i].description.trimmed().isEmpty()) byDiz_[members[i].description] << i;
        }
    }

    // The archives of the same content, two or more with a checked one among them, each
    // group in the order of the facts.
    QVector<QStringList> contentGroups() const {
        QVector<QStringList> groups;
        QSet<QString> seen;
        for (int i = 0; i < facts_.size(); ++i) {
            const QString key = ContentKey(facts_[i]);
            // A group is built whole when its key is first met; later archives of that key must
            // not build it again.
            if (key.isEmpty() || seen.contains(key)) continue;
            seen.insert(key);
            QStringList paths;
            bool checked = false;
            for (int j : byContent_.value(key)) {
                // A path that occurs twice in the facts is one archive, not a pair of duplicates.
                if (paths.contains(facts_[j].path)) continue;
                paths << facts_[j].path;
                checked = checked || facts_[j].checked;
            }
            if (paths.size() > 1 && checked) groups << paths;
        }
        return groups;
    }

    // Runs from the strongest likeness to the weakest and records each archive it has told of. An
    // archive with the same content and the same name therefore yields only the content finding.
    QVector<Finding> of(int self, ReleaseMarks& marks) const {
        const ReleaseFacts& f = facts_[self];
        QVector<Finding> findings;
        QSet<int> told;
        auto tell = [&](int j, FindingKind kind, const QString& text) {
            findings.append({kind, text});
            told.insert(j);
            // Only the first match sets the mark, so a content match takes it before a name match,
            // and that before a description match.
            if (marks.dupe.isEmpty()) marks.dupe = fileNameOf(facts_[j].path);
        };
        if (const QString key = ContentKey(f); !key.isEmpty())
            for (int j : others(byContent_, key, self))
                tell(j, FindingKind::Duplicate, QStringLiteral("same content as ") + otherName(f, facts_[j]));
        const QString name = fileNameOf(f.path);
        for (int j : others(byName_, name.toLower(), self)) {
            if (told.contains(j)) continue;
            const QString other = fileNameOf(facts_[j].path);
            // Equal names at different paths lie in different directories, so the whole path tells
            // them apart. Names that differ in case may lie side by side, and there otherName can
            // shorten to the file name.
            tell(j, FindingKind::DuplicateName,
                 other == name ? QStringLiteral("same name as ") + facts_[j].path
                               : QStringLiteral("same name as ") + otherName(f, facts_[j]) +
                                     QStringLiteral(" in another case"));
        }
        const QString& description = members_[self].description;
        if (description.trimmed().isEmpty()) return findings;
        // The normalised descriptions must be equal as a whole, disk count included, so "1/5" and
        // "2/5" of one set do not meet here.
        for (int j : others(byDiz_, description, self)) {
            if (told.contains(j)) continue;
            // Volumes of one set may share a template description ("xx/15").
            if (setOf_.contains(self) && setOf_.value(self) == setOf_.value(j, -1)) continue;
            tell(j, FindingKind::DuplicateDiz, QStringLiteral("same description as ") + otherName(f, facts_[j]));
        }
        return findings;
    }

private:
    // Index j may differ from self and still be the same archive given twice, so the paths are
    // compared too.
    QVector<int> others(const Index& index, const QString& key, int self) const {
        QVector<int> out;
        for (int j : index.value(key))
            if (j != self && facts_[j].path != facts_[self].path) out << j;
        return out;
    }

    // References, not copies: the three must outlive this object, and setOf must be complete
    // before of() is called.
    const QVector<ReleaseFacts>& facts_;
    const QVector<Member>& members_;
    const QHash<int, int>& setOf_;
    Index byContent_, byName_, byDiz_;
};

QVector<Member> membersOf(const QVector<ReleaseFacts>& facts) {
    QVector<Member> members(facts.size());
    for (int i = 0; i < facts.size(); ++i) {
        Member& m = members[i];
        m.index = i;
        // The name is read for every archive, but it makes a volume only if setsOf later finds
        // partners for it.
        m.name = ReadNameVolume(fileNameOf(facts[i].path));
        if (!facts[i].description.isEmpty()) {
            m.description = normalizedDescription(facts[i].description);
            // Read from the normalised text, the same text that setsOf passes to WithoutDiskCount.
            m.count = ReadDiskCount(m.description);
        }
        if (!facts[i].nfo.isEmpty()) m.nfoTotal = NfoDiskTotal(PlainTextOf(facts[i].nfo, TextKind::Nfo));
    }
    return members;
}

// "doom2" and "doom3" are two games: a bare number in a name makes a volume only when it is
// zero-padded or the descriptions carry disk counts.
bool namesMakeASet(const QVector<int>& same, const QVector<Member>& members) {
    // Expects a list that is not empty and members that all have a name, as byStem provides.
    // "disk01" and "disk02" pass by width 2; "set9" and "set10" differ in width and need a disk
    // count in at least one description.
    const bool padded = std::all_of(same.begin(), same.end(), [&](int i) {
        return members[i].name->width >= 2 && members[i].name->width == members[same[0]].name->width;
    });
    return padded ||
           std::any_of(same.begin(), same.end(), [&](int i) { return members[i].count.has_value(); });
}

// Sets: names sharing a stem up to a volume number, and descriptions alike but for their
// disk count, both within one directory. Keyed by the set's root.
QMap<int, QVector<Member*>> setsOf(const QVector<ReleaseFacts>& facts, QVector<Member>& members) {
    const int n = int(facts.size());
    // Both ways of matching join into the same groups, so an archive that fits one set by name and
    // another by description makes them one.
    Groups groups(n);
    Index byStem, byDescription;
    for (int i = 0; i < n; ++i) {
        const QString dir = dirOf(facts[i].path);
        // The null character keeps directory and stem apart: without it "/a" with "bc" and "/ab"
        // with "c" could give the same kind of run-together key.
        if (members[i].name) byStem[dir + QLatin1Char('\0') + members[i].name->stem.toLower()] << i;
        if (members[i].count)
            byDescription[dir + QLatin1Char('\0') + WithoutDiskCount(members[i].description)] << i;
    }
    for (const QVector<int>& same : std::as_const(byStem)) {
        // A name on its own makes no set, so byName stays false and its trailing number is not
        // taken as a volume.
        if (same.size() < 2 || !namesMakeASet(same, members)) continue;
        for (int i : same) {
            members[i].byName = true;
            groups.join(i, same[0]);
        }
    }
    for (const QVector<int>& same : std::as_const(byDescription))
        for (int i : same) groups.join(i, same[0]);

    QMap<int, QVector<Member*>> sets;
    for (int i = 0; i < n; ++i) {
        Member& m = members[i];
        // A disk count is enough for a set of one: a lone archive that says 1/3 is reported with
        // volumes 2 and 3 missing.
        if (!m.byName && !m.count) continue;
        // The description's number goes before the one in the name: "disk03.zip" that says 2/5 is
        // volume 2. The name's number is used only when the description gives none and the names
        // made a set.
        m.volume = m.count && m.count->number > 0 ? m.count->number : (m.byName ? m.name->volume : 0);
        // Must come after all the joins, since a join can still change a root. The members are
        // added in the order of the facts.
        sets[groups.find(i)] << &m;
    }
    return sets;
}

}  // namespace

std::optional<NameVolume> ReadNameVolume(const QString& fileName) {
    const QString base = baseOf(fileName);
    qsizetype digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits].isDigit()) ++digits;
    // "disk02.zip" gives the stem "disk", volume 2, width 2. "tool2024" has more than three
    // digits, as a year would, and "001" leaves no stem, so neither is read as a volume.
    if (digits == 0 || digits > 3 || digits == base.size()) return std::nullopt;
    return NameVolume{base.left(base.size() - digits), base.right(digits).toInt(), int(digits)};
}

QString ContentKey(const ReleaseFacts& f) {
    // No key means not comparable: callers must not take two empty keys for the same content.
    if (!f.listed || f.contents.isEmpty()) return {};
    // The prefix keeps keys made from a file hash apart from those built out of entries, so an
    // archive of one kind does not match one of the other.
    if (!f.fileHash.isEmpty()) return QStringLiteral("sha256:") + f.fileHash;
    // A copy, as the names are changed and the entries reordered. Sorting comes after the names
    // are normalised, so neither the order in the archive nor the case or separators of its paths
    // affect the key.
    QVector<ContentEntry> entries = f.contents;
    for (ContentEntry& e : entries) e.name = entryKey(e.name);
    std::sort(entries.begin(), entries.end());
    QString key;
    for (const ContentEntry& e : entries)
        key += e.name + QLatin1Char('\t') + QString::number(e.size) + QLatin1Char(':') + QString::number(e.crc, 16) +
               QLatin1Char('\n');
    return key;
}

QString ContentIdentity(const ReleaseFacts& f) {
    const QString key = ContentKey(f);
    if (key.isEmpty()) return {};
    // Shortens a key of any length to 64 hex digits. A file hash is hashed again together with its
    // prefix, so the result is not the file hash itself.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

CheckReport EvaluateReleases(const QVector<ReleaseFacts>& facts, const CheckLimits& limits) {
    CheckReport report;
    // setsOf changes these members, so it must run before evaluateSet and Duplicates read them.
    QVector<Member> members = membersOf(facts);
    const QMap<int, QVector<Member*>> sets = setsOf(facts, members);
    QHash<int, int> setOf;  // fact index -> set key
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        const bool touchesChecked = std::any_of(it.value().begin(), it.value().end(),
                                                [&](const Member* m) { return facts[m->index].checked; });
        // Sets without a checked archive are recorded too, though not reported: Duplicates needs
        // them to tell volumes of one set from real doubles.
        for (const Member* m : it.value()) setOf.insert(m->index, it.key());
        if (touchesChecked) evaluateSet(it.value(), facts, report);
    }
    const Duplicates duplicates(facts, members, setOf);
    // Archives that were not checked run through the same steps because their marks are filled in
    // as well; only their findings are dropped at the end.
    for (int i = 0; i < facts.size(); ++i) {
        const ReleaseFacts& f = facts[i];
        // The same entry in which evaluateSet may already have put the set mark; ownFindings and
        // of() fill in other fields of it.
        ReleaseMarks& marks = report.marks[f.path];
        QVector<Finding> findings = ownFindings(f, limits, marks);
        findings += duplicates.of(i, marks);
        if (!f.catalogued.isEmpty()) findings.append({FindingKind::Catalogued, f.catalogued});
        if (f.checked) report.archives.append({f.path, findings});
    }
    report.duplicateGroups = duplicates.contentGroups();
    return report;
}

}  // namespace quarrow
