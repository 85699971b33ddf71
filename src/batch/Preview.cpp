#include "batch/Preview.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

#include "batch/Reports.h"
#include "core/Cp437.h"
#include "core/FileHelpers.h"
#include "core/NfoRanking.h"
#include "core/Wildcard.h"

namespace quarrow {

namespace {

const QString kDizName = QStringLiteral("file_id.diz");

bool isNfoName(const QString& name) {
    return name.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive);
}

QByteArray cutLine(const QString& name);

// The file's bytes, read no further than kPreviewLimit; empty when it is empty or cannot be
// read. *cut is set when the file goes on beyond the limit or the extraction already cut it
// there.
QByteArray readPrefix(const Session& session, const QString& path, bool* cut) {
    *cut = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // No more is set aside than the file holds: a read of the whole limit would reserve it.
    const qint64 want = std::min<qint64>(kPreviewLimit, std::max<qint64>(file.size(), 0) + 1);
    QByteArray bytes = file.read(std::min(want, kPreviewLimit));
    if (bytes.size() == want && want < kPreviewLimit) bytes += file.read(kPreviewLimit - want);
    *cut = !file.atEnd() || session.engine.CutFiles.contains(QFileInfo(path).fileName());
    return bytes;
}

// The text of a work file in the character set chosen for the viewed archive, the cut line
// after it when it was cut.
ReleaseText readText(const Session& session, const QString& path, TextKind kind) {
    bool cut = false;
    const QByteArray bytes = readPrefix(session, path, &cut);
    ReleaseText text = ReadReleaseText(bytes, kind, TextEncodingFor(session.state));
    if (cut) text.text += cp437ToUnicode(cutLine(QFileInfo(path).fileName()));
    return text;
}

// The line that ends a text shown only in part.
QByteArray cutLine(const QString& name) {
    return unicodeToCp437(QStringLiteral("--- The rest of ") + name +
                          QStringLiteral(" was cut: only its first %1 KiB are shown. ---\r\n")
                              .arg(kPreviewLimit / 1024));
}

// Sets the engine's extraction limit for as long as it lives; other operations extract
// whole files.
struct PreviewLimit {
    explicit PreviewLimit(ZipEngine& e) : engine(e) { engine.ExtractLimit = kPreviewLimit; }
    ~PreviewLimit() { engine.ExtractLimit = 0; }
    ZipEngine& engine;
};

// The path of ZipName's first *.nfo entry in archive order, empty when it has none. The
// listing goes to this call alone, not to the contents table.
QString firstNfoEntry(Session& session) {
    ZipEngine& engine = session.engine;
    QString first;
    const auto tableListing = engine.Listing;
    engine.Listing = [&first](const ListingEntry& entry) {
        if (first.isEmpty() && !entry.IsDirectory && isNfoName(entry.EntryName))
            first = entry.EntryName;
    };
    engine.FileSpec = QStringLiteral("*.nfo");
    engine.ArchivePath = session.state.ZipName;
    engine.ListContents();
    engine.Listing = tableListing;
    return first;
}

// What the status says of a damaged archive: "NO NFO File!" alone would pass it for one
// without an NFO. Empty when the archive was read (or is not there to be read).
QString damageText(const ZipEngine& engine, qint16 code) {
    if (code != ZipResult::Corrupted && code != ZipResult::CorruptedOther &&
        code != ZipResult::TestFailed)
        return {};
    return kDamagedArchiveText + (engine.FailureReason.isEmpty()
                                      ? ResultLineText(engine, code, QStringLiteral("listing"))
                                      : engine.FailureReason);
}

// Extracts the description and every NFO list name from ZipName into the work directory,
// no more than the first kPreviewLimit bytes of each. With an empty list (a first start)
// the archive's first *.nfo entry is extracted instead.
QString extractPreviewFiles(Session& session) {
    ZipEngine& engine = session.engine;
    QString nfoSpec = NfoListText(session);
    session.state.FirstNfoName.clear();
    if (nfoSpec.isEmpty()) {
        const QString entry = firstNfoEntry(session);
        if (!entry.isEmpty()) {
            // Anchored at the top, so that no NFO of the same name in a folder replaces it.
            nfoSpec = QLatin1Char('/') + entry + QLatin1Char('\r');
            session.state.FirstNfoName = FileNameOf(QString(entry).replace('\\', '/'));
        }
    }
    // The files are looked for in the work directory itself: an extraction with full
    // directories before must not send one stored in a folder into a folder of it.
    engine.KeepPaths = false;
    engine.FileSpec = kDizName + QLatin1Char('\r') + nfoSpec;
    engine.TargetDir = session.state.settings.WorkPath;
    engine.ArchivePath = session.state.ZipName;
    const PreviewLimit limit(engine);
    return damageText(engine, engine.Extract(0));
}

// Lists the archive into the contents table and ranks its possible NFOs on the way.
QString listContents(Session& session) {
    ZipEngine& engine = session.engine;
    QStringList names;
    const auto tableListing = engine.Listing;
    // The preview's NFO is an *.nfo or a name of the NFO list; a read-me .txt is no NFO here.
    const QStringList& nfoList = session.state.NfoList;
    const auto possibleNfo = [&nfoList](const QString& entryName) {
        const QString name = FileNameOf(QString(entryName).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (isNfoName(name)) return true;
        for (const QString& listed : nfoList)
            if (!listed.isEmpty() && MatchesWildcard(name, FileNameOf(listed))) return true;
        return false;
    };
    engine.Listing = [&names, &tableListing, &possibleNfo](const ListingEntry& entry) {
        if (!entry.IsDirectory && entry.EntrySize > 0 && possibleNfo(entry.EntryName)) names << entry.EntryName;
        if (tableListing) tableListing(entry);
    };
    engine.FileSpec = QStringLiteral("*.*");
    engine.ArchivePath = session.state.ZipName;
    const qint16 code = engine.ListContents();
    engine.Listing = tableListing;
    session.state.NfoEntries = RankNfoEntries(names, session.state.ZipName, session.state.NfoList);
    session.ui.contentsListed();
    return damageText(session.engine, code);
}

// "Ready...", unless the work directory is missing or the archive is damaged: those stay in
// view.
void finishStatus(Session& session, bool workDirFound, const QString& unread) {
    QString text = workDirFound ? QString() : MissingWorkDirText(session.state);
    if (!unread.isEmpty()) text = text.isEmpty() ? unread : unread + QStringLiteral("  ") + text;
    session.ui.SetStatus(text.isEmpty() ? kReadyText : text);
}

}  // namespace

QString WorkDirectory(const AppState& state) {
    const QString& path = state.settings.WorkPath;
    if (path.isEmpty()) return {};
    return QFileInfo(path).isDir() ? path : QString();
}

QString MissingWorkDirText(const AppState& state) {
    if (state.settings.WorkPath.isEmpty())
        return QStringLiteral("No work directory is set; set one in Setup.");
    return QStringLiteral("Work directory ") + state.settings.WorkPath +
           QStringLiteral(" not found.");
}

QString FindFileInDir(const QString& dir, const QString& name) {
    if (dir.isEmpty() || name.isEmpty()) return {};
    if (!HasWildcard(name)) {
        const QString exact = JoinPath(dir, name);
        if (QFileInfo(exact).isFile()) return exact;
    }
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (MatchesWildcard(entry.fileName(), name)) return entry.filePath();
    return {};
}

bool ClearWorkFiles(Session& session) {
    const QString dir = WorkDirectory(session.state);
    if (dir.isEmpty()) {
        session.ui.SetStatus(MissingWorkDirText(session.state));
        return false;
    }
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool isDiz = name.compare(kDizName, Qt::CaseInsensitive) == 0;
        if (!isDiz && !isNfoName(name)) continue;
        const QString path = entry.filePath();
        if (entry.isSymLink()) {
            // Unlinking removes the link itself; whatever it points to stays.
            QFile::remove(path);
            continue;
        }
        if (!entry.isFile()) continue;
        if (isDiz) QFile::setPermissions(path, entry.permissions() | QFileDevice::WriteOwner);
        if (!QFile::remove(path)) session.ui.SetStatus(QStringLiteral("Could not remove ") + path);
    }
    return true;
}

QString NfoListText(const Session& session) {
    QString text;
    for (const QString& name : session.state.NfoList)
        if (!name.isEmpty()) text += name + QLatin1Char('\r');
    return text;
}

namespace {

// The entry's text read from the viewed archive (no more than kPreviewLimit bytes) and shown
// on the NFO page; false when it cannot be read or is empty.
bool showNfoEntry(Session& session, const QString& entry) {
    ZipEngine& engine = session.engine;
    QByteArray bytes;
    engine.ArchivePath = session.state.ZipName;
    const qint16 code = engine.ReadEntry(entry, kPreviewLimit, bytes);
    if (code != ZipResult::Success || bytes.isEmpty()) return false;
    ReleaseText text = ReadReleaseText(bytes, TextKind::Nfo, TextEncodingFor(session.state));
    const QString name = FileNameOf(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (bytes.size() >= kPreviewLimit) text.text += cp437ToUnicode(cutLine(name));
    session.ui.setNfoCaption(name);
    session.state.NfoSource = text;
    session.state.NfoEntry = entry;
    return true;
}

}  // namespace

namespace {

QString bestNfo(const AppState& state) {
    if (state.NfoEntries.isEmpty()) return {};
    return state.NfoEntries.contains(state.ChosenNfo) ? state.ChosenNfo : state.NfoEntries.first();
}

QString entryFileName(const QString& entry) {
    return FileNameOf(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

}  // namespace

bool ShowsBestNfo(const AppState& state) {
    if (state.NfoSource.isNull()) return state.NfoEntries.isEmpty();
    const QString best = bestNfo(state);
    return best.isEmpty() || state.NfoEntry == best ||
           state.NfoEntry.compare(entryFileName(best), Qt::CaseInsensitive) == 0;
}

QString ShowNfoText(Session& session) {
    const QString shown = showListedNfo(session);
    AppState& state = session.state;
    // The list's name matched what ranks best (or the one the user chose): as it is. Without
    // a work directory the preview shows no texts at all.
    if (ShowsBestNfo(state) || WorkDirectory(state).isEmpty()) {
        if (!state.NfoEntries.isEmpty() && !state.NfoSource.isNull()) state.NfoEntry = bestNfo(state);
        return shown;
    }
    if (!showNfoEntry(session, bestNfo(state))) return shown;
    return state.NfoSource.text;
}

void ShowOtherNfo(Session& session, const QString& entry) {
    AppState& state = session.state;
    if (!state.NfoEntries.contains(entry)) return;
    state.ChosenNfo = entry;
    if (!showNfoEntry(session, entry)) {
        session.ui.SetStatus(QStringLiteral("Could not read ") + entry);
        return;
    }
    session.ui.setNfoText(state.NfoSource.text);
    session.ui.showTextSource(TextKind::Nfo, state.NfoSource);
}

QString NfoHeading(const AppState& state, const QString& caption) {
    if (state.NfoSource.isNull()) return caption;
    const QString name = FileNameOf(QString(state.NfoEntry).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return (name.isEmpty() ? caption : name) + QStringLiteral(" (") +
           EncodingLabel(state.NfoSource) + QLatin1Char(')');
}

QString OtherNfosLine(const AppState& state) {
    if (state.NfoSource.isNull() || state.NfoEntries.size() < 2) return {};
    QStringList others = state.NfoEntries;
    others.removeAll(state.NfoEntry);
    if (others.size() == state.NfoEntries.size()) return {};
    return QStringLiteral("== Other NFOs: ") + others.join(QStringLiteral(", "));
}

QString showListedNfo(Session& session) {
    session.state.NfoSource = ReleaseText{};
    session.state.NfoEntry.clear();
    const QString dir = WorkDirectory(session.state);
    // An empty list looks for the archive's first NFO, found or not, as for a listed name.
    const QStringList names = !session.state.NfoList.isEmpty() ? session.state.NfoList
                              : session.state.FirstNfoName.isEmpty()
                                  ? QStringList{QString()}
                                  : QStringList{session.state.FirstNfoName};
    for (const QString& name : names) {
        const QString path = FindFileInDir(dir, name);
        if (path.isEmpty()) {
            session.ui.setNfoCaption(kNoNfoCaption);
            continue;
        }
        session.ui.setNfoCaption(name);
        session.state.WorkFile = path;
        ReleaseText text = readText(session, path, TextKind::Nfo);
        if (!text.raw.isEmpty()) {
            session.state.NfoSource = text;
            session.state.NfoEntry = QFileInfo(path).fileName();
            return text.text;
        }
    }
    return {};
}

QString ReadDizText(Session& session) {
    AppState& state = session.state;
    const QString dir = WorkDirectory(state);
    const QString path = FindFileInDir(dir, kDizName);
    state.WorkFile = path.isEmpty() ? JoinPath(state.settings.WorkPath, kDizName) : path;
    state.DizSource = ReleaseText{};
    if (path.isEmpty()) {
        state.DizText = kNoDizText;
        return state.DizText;
    }
    ReleaseText text = readText(session, path, TextKind::Description);
    if (!text.raw.isEmpty()) {
        // What the box shows: an untouched description is written back as these bytes.
        text.text = state.DizText + text.text;
        state.DizSource = text;
        state.DizText = text.text;
    }
    return state.DizText;
}

void ClickPreview(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    if (state.InPreview) return;

    state.DizText.clear();
    const bool workDirFound = ClearWorkFiles(session);
    if (ui.listedFileCount() == 0) return;

    state.InPreview = true;
    state.NfoEntries.clear();
    state.ChosenNfo.clear();
    // The row with the focus frame is the one shown, highlighted or not (Ctrl+arrows move the
    // frame alone); without one, the row the selection names.
    const QString selected = ui.rebuildSelection();
    const QString current = ui.currentRowArchive();
    const QString name = current.isEmpty() ? selected : FileNameOf(current);
    // A click that leaves nothing selected keeps the caption of the archive last named.
    if (!name.isEmpty()) ui.setViewZipCaption(name);
    ui.clearContents();
    state.ZipName = ui.currentDir() + name;
    state.WorkFile = state.ZipName;

    QString unread;
    if (workDirFound) {
        session.engine.OverwriteMode = Overwrite::Always;
        unread = extractPreviewFiles(session);
    }

    ui.setContentsVisible(false);
    const QString unlisted = listContents(session);
    if (!unlisted.isEmpty()) unread = unlisted;
    ui.setContentsVisible(true);

    ui.setNfoText(ShowNfoText(session));
    ui.showTextSource(TextKind::Nfo, state.NfoSource);
    ui.processEvents();
    ui.setDescriptionText(ReadDizText(session));
    ui.showTextSource(TextKind::Description, state.DizSource);
    ui.processEvents();

    state.InPreview = false;
    finishStatus(session, workDirFound, unread);
}

bool OpenArchiveView(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    if (state.CmdArgCount < 1) return true;
    const QString archive = state.CmdArgs.value(1);

    state.DizText.clear();
    const bool workDirFound = ClearWorkFiles(session);
    ui.setViewZipCaption(FileNameOf(archive));
    state.ZipName = archive;
    state.WorkFile = archive;
    state.NfoEntries.clear();
    state.ChosenNfo.clear();

    QString unread;
    if (workDirFound) unread = extractPreviewFiles(session);

    ui.setNfoText(ShowNfoText(session));
    ui.showTextSource(TextKind::Nfo, state.NfoSource);
    ui.setDescriptionText(ReadDizText(session));
    ui.showTextSource(TextKind::Description, state.DizSource);

    ui.clearContents();
    const QString unlisted = listContents(session);
    if (!unlisted.isEmpty()) unread = unlisted;
    // The texts came before the listing that ranks the NFOs.
    if (!state.NfoEntries.isEmpty() && !ShowsBestNfo(state)) {
        ui.setNfoText(ShowNfoText(session));
        ui.showTextSource(TextKind::Nfo, state.NfoSource);
    }
    finishStatus(session, workDirFound, unread);
    return unread.isEmpty();
}

void ClearPreview(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    state.DizText.clear();
    state.DizSource = ReleaseText{};
    state.NfoSource = ReleaseText{};
    state.ZipName.clear();
    // A work directory that is missing is said at the next preview, not on every move.
    if (!WorkDirectory(state).isEmpty()) ClearWorkFiles(session);
    ui.clearContents();
    ui.contentsListed();
    ui.setDescriptionText(QString());
    ui.setNfoText(QString());
    ui.setViewZipCaption(kViewZipCaption);
    ui.setNfoCaption(kNfoCaption);
}

EncodingChoice TextEncodingFor(const AppState& state) {
    return state.TextEncodings.value(state.ZipName, EncodingChoice::Auto);
}

void SetTextEncoding(Session& session, EncodingChoice choice) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    if (choice == EncodingChoice::Auto)
        state.TextEncodings.remove(state.ZipName);
    else
        state.TextEncodings.insert(state.ZipName, choice);
    // The texts are read again from the work directory; the archive is not opened again.
    if (WorkDirectory(state).isEmpty()) return;
    state.DizText.clear();
    ui.setNfoText(ShowNfoText(session));
    ui.showTextSource(TextKind::Nfo, state.NfoSource);
    ui.setDescriptionText(ReadDizText(session));
    ui.showTextSource(TextKind::Description, state.DizSource);
}

}  // namespace quarrow
