/*
 * Turns the facts read from archives into one report of findings, and renders that report as text
 * or JSON lines. CheckReleases reads the archives one after another with a single engine. A batch
 * instead calls PrepareCheckHashes once, then AskCheckHashes before and TakeCheckHashes after each
 * archive is read. Both ways end in FinishCheck, which drops duplicates, looks the archives up in
 * the catalogue, adds peers and has EvaluateReleases build the report. The SFV, profile and junk
 * steps then append to that report, so they can only run after it exists.
 */
#include "batch/CheckReleases.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "batch/Catalogue.h"
#include "batch/ReleaseFactsReader.h"
#include "batch/SfvFiles.h"
#include "core/DirectoryScan.h"

namespace quarrow {

namespace {

// PrepareCheckHashes stores folders in this form and the two later hash steps look them up by it,
// so all of them must go through here. Links are not resolved: one folder reached by two paths
// counts as two.
QString dirOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// An SFV file speaks for what it lists and for the other volumes of the sets it lists a
// volume of; the other archives beside it are none of its business.
QSet<QString> setVolumesOf(const QVector<SfvVerdict>& verdicts, const CheckReport& report) {
    QSet<QString> listed;
    // Every status but Unlisted counts as listed, so a volume with a wrong CRC still ties its set
    // to this SFV.
    for (const SfvVerdict& v : verdicts)
        if (v.status != SfvVerdict::Status::Unlisted && !v.path.isEmpty())
            listed.insert(QFileInfo(v.path).absoluteFilePath());
    QSet<QString> volumes;
    // One listed volume brings in its whole set: if a set holds a.rar and a.r00 and the SFV lists
    // only a.r00, both paths are returned and a.rar can then be reported as unlisted.
    for (const SetFindings& set : report.sets) {
        const bool listsOne = std::any_of(set.archives.begin(), set.archives.end(),
                                          [&](const QString& path) { return listed.contains(path); });
        if (listsOne)
            for (const QString& path : set.archives) volumes.insert(path);
    }
    return volumes;
}

// Findings about a checked archive go to its existing row in the report; those about files that
// are not there or lie outside the folder go to a new row under the SFV's own path. Expects the
// report already filled by EvaluateReleases, since the rows are found by path.
void addSfvFindings(const QStringList& dirs, const QSet<QString>& checked, CheckReport& report,
                    QStringList& errors, const QHash<QString, quint32>& known) {
    QHash<QString, int> indexOf;
    // The positions stay valid while rows are added below, because new rows only go to the end.
    for (int i = 0; i < report.archives.size(); ++i) indexOf.insert(report.archives[i].path, i);
    for (const QString& dir : dirs) {
        const QStringList sfvFiles = ListFiles(dir, QStringLiteral("*.sfv"));
        for (const QString& sfvName : sfvFiles) {
            const QString sfvPath = QDir(dir).filePath(sfvName);
            QString error;
            const QVector<SfvVerdict> verdicts = VerifySfv(sfvPath, &error, &known);
            // An SFV that cannot be used costs one error line; the other SFV files of the folder
            // are still verified.
            if (!error.isEmpty()) {
                errors << error;
                continue;
            }
            const QSet<QString> ownSet = setVolumesOf(verdicts, report);
            // Gathers what no archive row can carry, as the files concerned were not read.
            ArchiveFindings missing{sfvPath, {}};
            for (const SfvVerdict& v : verdicts) {
                const QString path = QFileInfo(v.path).absoluteFilePath();
                switch (v.status) {
                    case SfvVerdict::Status::Ok:
                        break;
                    case SfvVerdict::Status::Bad:
                        // A wrong CRC is reported for checked archives only; a peer or another
                        // file listed in the same SFV gives no finding. Both values are padded to
                        // eight digits, so 0x1A2B is shown as 00001A2B.
                        if (checked.contains(path))
                            report.archives[indexOf.value(path)].findings.append(
                                {FindingKind::SfvBad,
                                 QStringLiteral("CRC %1, but %2 lists %3")
                                     .arg(QString::number(v.actual, 16).toUpper().rightJustified(8, u'0'),
                                          sfvName,
                                          QString::number(v.expected, 16).toUpper().rightJustified(8, u'0'))});
                        break;
                    case SfvVerdict::Status::Missing:
                        missing.findings.append({FindingKind::SfvMissing,
                                                 v.name + QStringLiteral(" is listed but not there")});
                        break;
                    case SfvVerdict::Status::Outside:
                        missing.findings.append({FindingKind::SfvOutside,
                                                 v.name + QStringLiteral(" is outside the SFV's folder, not read")});
                        break;
                    case SfvVerdict::Status::Unlisted:
                        // Both tests are needed: the first leaves out peers, the second leaves out
                        // checked archives of sets this SFV does not speak for.
                        if (checked.contains(path) && ownSet.contains(path))
                            report.archives[indexOf.value(path)].findings.append(
                                {FindingKind::SfvUnlisted, QStringLiteral("not listed in ") + sfvName});
                        break;
                }
            }
            if (!missing.findings.isEmpty()) report.archives << missing;
        }
    }
}

// Each checked archive looked up in the catalogue, by its bytes when some release has its
// size, and by its files.
void lookUpInCatalogue(const CheckOptions& options, QVector<ReleaseFacts>& read, QStringList& errors) {
    // An optional catalogue that does not exist yet ends the look-up without an error; a required
    // one goes on and is created below.
    if (options.catalogPath.isEmpty() || !(options.catalogRequired || CatalogueExists(options.catalogPath))) return;
    QString error;
    // The first check against a catalogue named but not made yet makes it: nothing was
    // released before, and the next add finds it there.
    const bool exists = QFileInfo::exists(options.catalogPath);  // a server's table is made on first use
    const std::unique_ptr<Catalogue> catalogue = Catalogue::open(
        options.catalogPath, exists ? Catalogue::Mode::ReadOnly : Catalogue::Mode::Create, &error);
    if (!catalogue) {
        errors << error;
        return;
    }
    for (ReleaseFacts& f : read) {
        // Peers are never looked up, and a path that is not a file has no bytes to hash.
        if (!f.checked || !QFileInfo(f.path).isFile()) continue;
        // Cleared for each archive, so that the test at the end of the loop sees only this
        // archive's trouble.
        error.clear();
        // Equal bytes need equal size, so a size no release has spares the hashing and leaves the
        // hash empty; the look-up then rests on the content identity. Otherwise the hash a worker
        // already took is used, and the file is read only when there is none.
        const QString hash = !catalogue->holdsSize(f.size, &error) ? QString()
                             : !f.sha256.isEmpty()                  ? f.sha256
                                                                    : Sha256OfFile(f.path, &error);
        // Uploaded again under another comment: other bytes, the same files.
        if (const auto entry = catalogue->find(hash, ContentIdentity(f), &error))
            f.catalogued = AlreadyReleasedText(*entry);
        // The same trouble met by 300 archives is told once.
        if (!error.isEmpty() && !errors.contains(error)) errors << error;
    }
}

// A checked archive's own entries against the profile's archive rules, its folder's files
// against its folder rules (one line of findings for the folder).
void addProfileFindings(const ReleaseProfile& profile, const QVector<ReleaseFacts>& read, const QStringList& dirs,
                        CheckReport& report) {
    // Holds pointers into read, so read must not change while the map is in use.
    QHash<QString, const ReleaseFacts*> factsOf;
    for (const ReleaseFacts& f : read) factsOf.insert(f.path, &f);
    for (ArchiveFindings& a : report.archives) {
        const ReleaseFacts* f = factsOf.value(a.path);
        // Rows without facts, such as those added for an SFV file, are passed over. So are
        // archives whose entries could not be listed: an empty list would be judged as an archive
        // without files.
        if (!f || !f->listed) continue;
        QStringList entries;
        for (const ContentEntry& e : f->contents) entries << e.name;
        a.findings += ApplyProfile(profile, ProfileRule::Scope::Archive, entries);
    }
    // Hidden files count too, so a rule can match them. Only the folder itself is listed, not what
    // lies below it.
    const auto filesOf = [](const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    const auto subfoldersOf = [](const QString& dir) {
        return QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    QStringList releasesAbove;
    for (const QString& dir : dirs) {
        QStringList files = filesOf(dir);
        QStringList partPatterns;
        // The root has no folder above it, so it is not asked whether it is a part.
        const QDir here(dir);
        // A Sample or CD1 folder is part of the release above it, whose NFO counts for it.
        const bool part = !here.isRoot() && IsReleasePart(profile, here.dirName(), &partPatterns);
        const QString release = part ? QFileInfo(dir).absolutePath() : QString();
        // Files of the release above that match the part's patterns are judged as if they lay in
        // the part. With the pattern *.nfo, the release's x.nfo joins the files of its CD1 folder,
        // while its other files stay out.
        if (part) {
            for (const QString& file : filesOf(release))
                if (std::any_of(partPatterns.begin(), partPatterns.end(), [&](const QString& p) {
                        return QDir::match(p, file);
                    }))
                    files << file;
            // A release folder that is in dirs gets its full turn in this loop. One that is not,
            // because the checked archives lie only in its parts, is remembered once, even when
            // CD1 and CD2 both lead to it.
            if (!dirs.contains(release) && !releasesAbove.contains(release)) releasesAbove << release;
        }
        // A part is judged without its subfolders; the subfolder rules are applied to the release
        // above it.
        const QVector<Finding> findings =
            ApplyProfile(profile, ProfileRule::Scope::Folder, files, part ? QStringList{} : subfoldersOf(dir));
        if (!findings.isEmpty()) report.archives.append({dir, findings});
    }
    // No checked archive lies directly in these folders, so only the subfolder rules are applied
    // to them, not the whole profile.
    for (const QString& release : releasesAbove) {
        const QVector<Finding> findings =
            ApplySubfolderRules(profile, ProfileRule::Scope::Folder, filesOf(release), subfoldersOf(release));
        if (!findings.isEmpty()) report.archives.append({release, findings});
    }
}

// The entries of each checked archive that Process would remove, by their names without
// folders, each name once; those a profile's "none allowed" rule already names are left to it.
void addJunkFindings(const CleanupRules& cleanup, const std::optional<ReleaseProfile>& profile,
                     const QVector<ReleaseFacts>& read, CheckReport& report) {
    if (cleanup.remove.isEmpty()) return;
    QHash<QString, const ReleaseFacts*> factsOf;
    for (const ReleaseFacts& f : read) factsOf.insert(f.path, &f);
    for (ArchiveFindings& a : report.archives) {
        const ReleaseFacts* f = factsOf.value(a.path);
        if (!f || !f->listed) continue;
        QStringList junk;
        for (const ContentEntry& e : f->contents) {
            // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole
            // name; "docs/info.url" is cut after position 4 and gives "info.url".
            const QString name = e.name.mid(e.name.lastIndexOf(QLatin1Char('/')) + 1);
            // Names that differ only in case count as one, and the first spelling met is shown.
            if (!cleanup.removes(name) || junk.contains(name, Qt::CaseInsensitive)) continue;
            if (profile && ProfileDenies(*profile, ProfileRule::Scope::Archive, name)) continue;
            junk << name;
        }
        if (!junk.isEmpty())
            a.findings.append({FindingKind::Junk, QStringLiteral("unwanted files that Process removes: ") +
                                                      junk.join(QStringLiteral(", "))});
    }
}

}  // namespace

QStringList PeerArchives(const QStringList& checked, const QString& patterns) {
    // Starts with the checked archives and takes in each peer as it is found, so one set both
    // leaves out the checked ones and keeps a peer from being returned twice.
    QSet<QString> given;
    QStringList dirs;
    for (const QString& archive : checked) {
        const QFileInfo info(archive);
        given.insert(info.absoluteFilePath());
        if (!dirs.contains(info.absolutePath())) dirs << info.absolutePath();
    }
    QStringList peers;
    for (const QString& dir : dirs) {
        for (const QString& name : ListFiles(dir, patterns)) {
            const QString path = QDir(dir).filePath(name);
            if (given.contains(path)) continue;
            given.insert(path);
            peers << path;
        }
    }
    return peers;
}

CheckHashes PrepareCheckHashes(const CheckOptions& options, const QStringList& checked) {
    CheckHashes hashes;
    // Trouble with the catalogue is not told here: the sizes stay empty, no SHA-256 is taken
    // ahead, and lookUpInCatalogue opens the catalogue again at the end, reports the error and
    // hashes what it still needs.
    if (!options.catalogPath.isEmpty() && CatalogueExists(options.catalogPath)) {
        QString error;
        if (const auto catalogue = Catalogue::open(options.catalogPath, Catalogue::Mode::ReadOnly, &error))
            hashes.catalogSizes = catalogue->sizes(&error).value_or(QSet<qint64>());
    }
    // Each folder is listed once, not once for each of its archives (a folder of 300 without
    // an SFV file was read 300 times before the workers started).
    QSet<QString> looked;
    for (const QString& archive : checked) {
        const QString dir = dirOf(archive);
        if (looked.contains(dir)) continue;
        looked.insert(dir);
        if (!ListFiles(dir, QStringLiteral("*.sfv")).isEmpty()) hashes.sfvDirs.insert(dir);
    }
    return hashes;
}

// Both switches are set anew for each archive, on or off, so nothing asked for the previous one
// carries over. Peers get no SHA-256, since they are not looked up, but they do get a CRC-32,
// since an SFV may list them.
void AskCheckHashes(const CheckHashes& hashes, ZipEngine& engine, const QString& path, qint64 size, bool checked) {
    engine.DigestSha256 = checked && hashes.catalogSizes.contains(size);
    engine.DigestCrc32 = hashes.sfvDirs.contains(dirOf(path));
}

// Tests the same conditions as AskCheckHashes; if the two drifted apart, a hash would be taken in
// vain or the file read a second time.
void TakeCheckHashes(const CheckHashes& hashes, ReleaseFacts& facts, const std::function<bool()>& stop,
                     const FileDigests& taken) {
    // The cheapest source comes first: the digest taken during the test, then a hash the facts
    // already hold, and only then a fresh read of the file.
    if (facts.checked && hashes.catalogSizes.contains(facts.size))
        facts.sha256 = !taken.sha256.isEmpty()    ? taken.sha256
                       : facts.fileHash.isEmpty() ? Sha256OfFile(facts.path)
                                                  : facts.fileHash;
    if (hashes.sfvDirs.contains(dirOf(facts.path)) && !(stop && stop()))
        facts.crc32 = taken.crc32 ? taken.crc32 : Crc32OfFile(facts.path);
}

// Takes the facts by value because it moves them into its own list. An aborted run still gets its
// findings for the archives that were reached; only the reading of further peers is left out.
CheckOutcome FinishCheck(ZipEngine& engine, QVector<ReleaseFacts> facts, const CheckOptions& options,
                         bool aborted) {
    CheckOutcome outcome;
    outcome.aborted = aborted;
    QSet<QString> checked;
    QStringList checkedInOrder, dirs;
    QVector<ReleaseFacts> read;
    QSet<QString> peersRead;
    QHash<QString, quint32> crcs;
    for (ReleaseFacts& f : facts) {
        if (f.path.isEmpty()) continue;  // not reached (Abort)
        // Gathered before duplicates are dropped, and from peers as well, so that the SFV step can
        // be given every CRC already known. The test is for presence, so a CRC of zero is kept.
        if (f.crc32) crcs.insert(f.path, *f.crc32);
        // A peer may come before the checked facts of the same path, so the overlap between the
        // two kinds can only be removed after the loop.
        if (!f.checked) {
            // Another archive of the directories, already read by the caller.
            if (!peersRead.contains(f.path)) {
                peersRead.insert(f.path);
                read << std::move(f);
            }
            continue;
        }
        // An archive given twice is checked once.
        if (checked.contains(f.path)) continue;
        checked.insert(f.path);
        checkedInOrder << f.path;
        if (!dirs.contains(dirOf(f.path))) dirs << dirOf(f.path);
        // Moved last, because the lines above still need its path.
        read << std::move(f);
    }
    // A peer that was checked as well counts as checked.
    read.erase(std::remove_if(read.begin(), read.end(),
                              [&](const ReleaseFacts& f) { return !f.checked && checked.contains(f.path); }),
               read.end());

    // Must come before EvaluateReleases, which receives what was found here as part of the facts.
    lookUpInCatalogue(options, read, outcome.errors);

    if (options.directoryPeers && !aborted) {
        FactsOptions peer;
        // Peers serve only for comparison, so they are read without being tested.
        peer.test = false;
        peer.nfoList = options.nfoList;
        for (const QString& path : PeerArchives(checkedInOrder, options.archivePatterns)) {
            if (peersRead.contains(path)) continue;
            ReleaseFacts f = ReadReleaseFacts(engine, path, peer);
            f.checked = false;
            read << f;
        }
    }

    // From here on read stays unchanged: the steps below add to the report's rows and look facts
    // up by path.
    outcome.report = EvaluateReleases(read, options.limits);
    // The checked set holds only archives that were reached, so after an abort the others in these
    // folders are not reported as bad or unlisted.
    addSfvFindings(dirs, checked, outcome.report, outcome.errors, crcs);
    if (options.profile) addProfileFindings(*options.profile, read, dirs, outcome.report);
    addJunkFindings(options.cleanup, options.profile, read, outcome.report);
    return outcome;
}

// Takes no hashes ahead of time; lookUpInCatalogue reads a file for its SHA-256 when a release has
// the same size.
CheckOutcome CheckReleases(ZipEngine& engine, const QStringList& archives, const CheckOptions& options,
                           const std::function<bool(int, int)>& progress) {
    FactsOptions read;
    read.nfoList = options.nfoList;
    QVector<ReleaseFacts> facts;
    QSet<QString> seen;
    bool aborted = false;
    for (int i = 0; i < archives.size(); ++i) {
        const QString path = QFileInfo(archives[i]).absoluteFilePath();
        if (!seen.contains(path)) {
            seen.insert(path);
            facts << ReadReleaseFacts(engine, path, read);
        }
        // Repeated archives are counted too, so the progress ends at the full total. Of three
        // archives, a refusal after the second aborts the check, while one after the third does
        // not, as nothing was left to stop.
        if (progress && !progress(i + 1, int(archives.size())) && i + 1 < archives.size()) {
            aborted = true;
            break;
        }
    }
    return FinishCheck(engine, std::move(facts), options, aborted);
}

QStringList CheckTextLines(const CheckReport& report) {
    QStringList lines;
    // An archive without findings gives no line here, whereas CheckJsonLines writes one for it
    // with an empty list.
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings) lines << a.path + QStringLiteral("  ") + FindingText(f);
    for (const SetFindings& s : report.sets)
        for (const Finding& f : s.findings) lines << s.name + QStringLiteral("  ") + FindingText(f);
    return lines;
}

namespace {

QJsonArray findingsJson(const QVector<Finding>& findings) {
    QJsonArray out;
    for (const Finding& f : findings)
        out.append(QJsonObject{{QStringLiteral("kind"), FindingKindName(f.kind)},
                               {QStringLiteral("detail"), f.detail}});
    return out;
}

}  // namespace

// For callers that need an object rather than text. QJsonObject sorts its keys, so output that
// must keep the documented order comes from CheckJsonLines instead.
QJsonObject ArchiveJson(const ArchiveFindings& archive) {
    return QJsonObject{{QStringLiteral("archive"), archive.path},
                       {QStringLiteral("findings"), findingsJson(archive.findings)}};
}

QJsonObject SetJson(const SetFindings& set) {
    return QJsonObject{{QStringLiteral("set"), set.name},
                       {QStringLiteral("archives"), QJsonArray::fromStringList(set.archives)},
                       {QStringLiteral("findings"), findingsJson(set.findings)}};
}

namespace {

// A JSON value as compact text.
QString jsonText(const QJsonValue& value) {
    // A QJsonDocument holds only an array or an object, so the value is wrapped in an array and
    // the outer brackets are cut off again: ["NAME"] has 8 characters, and the 6 from position 1
    // are the quoted name. Quotes and control characters come out escaped, which keeps each value
    // on one line.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// The keys in the documented order ("archive" or "set" first, "kind" before "detail"), which
// QJsonObject would sort.
QString findingsText(const QVector<Finding>& findings) {
    QStringList items;
    // Both values go into one arg call, which fills the places in a single pass; with chained
    // calls, a %2 inside a file name would be taken for a place to fill.
    for (const Finding& f : findings)
        items << QStringLiteral("{\"kind\":%1,\"detail\":%2}").arg(jsonText(FindingKindName(f.kind)), jsonText(f.detail));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace

QStringList CheckJsonLines(const CheckReport& report) {
    QStringList lines;
    for (const ArchiveFindings& a : report.archives)
        lines << QStringLiteral("{\"archive\":%1,\"findings\":%2}").arg(jsonText(a.path), findingsText(a.findings));
    for (const SetFindings& s : report.sets)
        lines << QStringLiteral("{\"set\":%1,\"archives\":%2,\"findings\":%3}")
                     .arg(jsonText(s.name), jsonText(QJsonArray::fromStringList(s.archives)), findingsText(s.findings));
    return lines;
}

bool HasFindings(const CheckReport& report) {
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings)
            if (!IsNote(f.kind)) return true;
    // Notes on archives were passed over above; for a set, one finding of whatever kind is enough.
    for (const SetFindings& s : report.sets)
        if (!s.findings.isEmpty()) return true;
    return false;
}

}  // namespace quarrow
