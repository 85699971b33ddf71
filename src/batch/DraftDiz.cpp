/*
 * Drafts a file_id.diz text from an archive's NFO, with the archive's name and its place in a
 * numbered set as extra facts. One path lists and reads an archive through the session's engine,
 * the other uses the sources already held in the session state. Both refuse when there is no NFO
 * or a description exists, and both end in DraftDescription. Neither writes to the archive.
 */
#include "batch/DraftDiz.h"

#include <QDir>
#include <QFileInfo>

#include "batch/Preview.h"
#include "core/FileHelpers.h"
#include "core/NfoRanking.h"
#include "core/ReleaseChecks.h"

namespace quarrow {

// The total is the highest volume number found, not the number of files: tool03.zip beside
// tool01.zip and tool15.zip gives volume 3 of 15. A name without a volume number of at least two
// digits keeps only archiveName.
DraftFacts DraftFactsOf(const QString& archivePath) {
    DraftFacts facts;
    const QFileInfo archive(archivePath);
    facts.archiveName = archive.fileName();
    const auto own = ReadNameVolume(archive.fileName());
    if (!own || own->width < 2) return facts;
    int members = 0, highest = 0;
    const QFileInfoList siblings = archive.dir().entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& sibling : siblings) {
        if (sibling.suffix().compare(archive.suffix(), Qt::CaseInsensitive) != 0) continue;
        const auto volume = ReadNameVolume(sibling.fileName());
        if (!volume || volume->width != own->width || volume->stem.compare(own->stem, Qt::CaseInsensitive) != 0)
            continue;
        ++members;
        highest = qMax(highest, volume->volume);
    }
    // The archive counts itself when it is in the directory, so a set needs a second file.
    if (members < 2) return facts;
    facts.volume = own->volume;
    facts.total = highest;
    return facts;
}

QString DraftDizOfArchive(Session& session, const QString& archivePath, QString* error) {
    ZipEngine& engine = session.engine;
    QStringList names;
    bool hasDiz = false;
    // The window's handler is put back before any return, since the temporary one refers to locals
    // of this call.
    const auto tableListing = engine.Listing;
    engine.Listing = [&names, &hasDiz](const ListingEntry& entry) {
        if (entry.IsDirectory) return;
        if (FileNameOf(QString(entry.EntryName).replace(u'\\', u'/')).compare(QStringLiteral("file_id.diz"),
                                                                             Qt::CaseInsensitive) == 0)
            hasDiz = true;
        // Tested after the description check, so an empty file_id.diz still counts as present,
        // while an empty NFO is never picked.
        if (entry.EntrySize > 0) names << entry.EntryName;
    };
    engine.FileSpec = QStringLiteral("*.*");
    engine.ArchivePath = archivePath;
    const qint16 listed = engine.ListContents();
    engine.Listing = tableListing;
    if (listed != ZipResult::Success) {
        *error = QStringLiteral("the archive cannot be read");
        return {};
    }
    if (hasDiz) {
        *error = QStringLiteral("the archive has a file_id.diz already");
        return {};
    }
    QStringList nfos;
    // The ranking order is kept, so first() is the best NFO left.
    for (const QString& entry : RankNfoEntries(names, archivePath, session.state.NfoList))
        if (entry.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive) || !IsNfoCandidate(entry)) nfos << entry;
    if (nfos.isEmpty()) {
        *error = QStringLiteral("the archive has no NFO to draft a description from");
        return {};
    }
    QByteArray bytes;
    engine.ArchivePath = archivePath;
    if (engine.ReadEntry(nfos.first(), kPreviewLimit, bytes) != ZipResult::Success) {
        *error = QStringLiteral("its NFO ") + nfos.first() + QStringLiteral(" cannot be read");
        return {};
    }
    return DraftDescription(ReadReleaseText(bytes, TextKind::Nfo).text, DraftFactsOf(archivePath));
}

void DraftDescriptionInPreview(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    const auto tell = [&ui](const QString& text) {
        ui.messageBox({text, QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
    };
    if (state.ZipName.isEmpty() || state.NfoSource.isNull()) {
        tell(QStringLiteral("There is no NFO to draft a description from."));
        return;
    }
    if (!state.DizSource.isNull()) {
        tell(QStringLiteral("This archive has a file_id.diz already."));
        return;
    }
    ui.setDescriptionText(DraftDescription(state.NfoSource.text, DraftFactsOf(state.ZipName)));
    ui.SetStatus(QStringLiteral("Drafted from the NFO: edit the description, then ADD DIZ."));
}

}  // namespace quarrow
