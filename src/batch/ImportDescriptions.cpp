/*
 * Adds descriptions from a file list to the archives of a directory that have none. The list is
 * read and matched to the directory's files by name, and the matches become the batch list. One
 * batch step per archive then checks for an existing description, asks, writes the text to a
 * temporary file and hands it to AddDescriptionFile. The descriptions and a "Yes to All" are
 * shared between the steps through one ImportRun.
 */
#include "batch/ImportDescriptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <memory>

#include "batch/DoDizs.h"
#include "core/Cp437.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

const QString kTitle = QStringLiteral("Import Descriptions");
const QString kDizName = QStringLiteral("file_id.diz");

void tell(Ui& ui, const QString& text) {
    ui.messageBox({text, kTitle, MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
}

// Lists the archive with a temporary handler on the step's engine and then restores the old one,
// as the handler refers to a local. The name is compared without folder or case.
bool holdsDescription(ZipEngine& engine, const QString& archive) {
    bool found = false;
    const auto listing = engine.Listing;
    engine.Listing = [&found](const ListingEntry& e) {
        if (!e.IsDirectory && FileNameOf(e.EntryName).compare(kDizName, Qt::CaseInsensitive) == 0) found = true;
    };
    engine.FileSpec = kDizName + QLatin1Char('\r');
    engine.ArchivePath = archive;
    engine.ListContents();
    engine.Listing = listing;
    return found;
}

// Held by shared pointer, so the step's copy keeps it alive. yesToAll is a plain bool that the
// steps write, which relies on the plan being sequential.
struct ImportRun {
    QHash<QString, QVector<QByteArray>> lines;  // by archive path
    bool yesToAll = false;
};

}  // namespace

QVector<ImportOffer> ImportOffers(const QVector<ListedFile>& listed, const QString& dir) {
    QHash<QString, QString> archives;  // lower-case name -> path
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Lower-case keys make the match ignore case. Of two files whose names differ only in case,
    // the one inserted last is kept.
    for (const QFileInfo& f : files) archives.insert(f.fileName().toLower(), f.filePath());
    QVector<ImportOffer> offers;
    QSet<QString> offered;
    for (const ListedFile& file : listed) {
        const QString path = archives.value(file.name.toLower());
        if (path.isEmpty() || offered.contains(path)) continue;
        const QVector<QByteArray> lines = WithoutPlaceholders(file.lines);
        if (lines.isEmpty()) continue;
        // Marked only once a real description is found: if a list names a.zip twice, first with
        // placeholders alone and then with text, the second is offered. After that, further
        // mentions are passed over.
        offered.insert(path);
        offers.append({path, lines});
    }
    return offers;
}

// The last line gets its CR LF too: "ab" and "c" make 7 bytes. The question shows these same
// bytes, decoded from CP437, so the user sees what will be written.
QByteArray ImportedDescriptionBytes(const QVector<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += line + QByteArrayLiteral("\r\n");
    return bytes;
}

void ImportDescriptions(Session& session, const QString& listPath, const QString& dir,
                        std::optional<ListLayout> layout) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(ui, QStringLiteral("The list ") + listPath + QStringLiteral(" could not be read: ") +
                     file.errorString() + QLatin1Char('.'));
        return;
    }
    const QByteArray bytes = file.readAll();
    const ListLayout used = layout ? *layout : DetectListLayout(listPath, bytes);
    const QVector<ImportOffer> offers = ImportOffers(ReadList(bytes, used), dir);
    if (offers.isEmpty()) {
        tell(ui, QStringLiteral("The list ") + listPath +
                     QStringLiteral(" holds no description for an archive of ") + dir + QLatin1Char('.'));
        return;
    }
    auto run = std::make_shared<ImportRun>();
    // Cleared only after the list has given offers, so a failed import leaves the previous batch
    // list as it was.
    state.Dolist.clear();
    for (const ImportOffer& offer : offers) {
        state.Dolist << offer.archive;
        run->lines.insert(offer.archive, offer.lines);
    }

    BatchPlan plan;
    plan.changesArchives = true;
    plan.sequential = true;  // each question follows the answer before it
    plan.step = [run](StepContext& ctx) {
        ZipEngine& engine = ctx.engine;
        ctx.status(QStringLiteral("Importing description:") + ctx.archive);
        if (holdsDescription(engine, ctx.archive)) {
            ++ctx.record.skipped;
            return;
        }
        // The lookup needs the same path text that went into Dolist; another spelling would find
        // no lines.
        const QVector<QByteArray> lines = run->lines.value(ctx.archive);
        if (!run->yesToAll) {
            const MsgAnswer answer = ctx.ask(
                {QStringLiteral("Add this description to ") + FileNameOf(ctx.archive) +
                     QStringLiteral(" as its file_id.diz?\n\n") +
                     cp437ToUnicode(ImportedDescriptionBytes(lines)),
                 kTitle, MsgButtons::YesNoToAllCancel, MsgIcon::Question, MsgAnswer::Yes});
            // Cancel ends the batch without counting this archive as skipped, unlike a No.
            if (answer == MsgAnswer::Cancel) {
                ctx.stopBatch();
                return;
            }
            if (answer == MsgAnswer::YesToAll) run->yesToAll = true;
            if (answer != MsgAnswer::Yes && answer != MsgAnswer::YesToAll) {
                ++ctx.record.skipped;
                return;
            }
        }
        // The directory is deleted when the step returns, so AddDescriptionFile must be done with
        // the file by then.
        QTemporaryDir scratch;
        QString error;
        const QString diz = scratch.filePath(kDizName);
        // Validity is tested first, so nothing is written without a directory, and the message
        // takes its reason from whichever part failed.
        if (!scratch.isValid() || !WriteFileSafely(diz, ImportedDescriptionBytes(lines), &error)) {
            ctx.line(QStringLiteral("The description could not be written for adding: ") +
                     (scratch.isValid() ? error : scratch.errorString()));
            ++ctx.record.failedSteps;
            return;
        }
        AddDescriptionFile(ctx, diz);
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

void ImportDescriptionsCommand(Session& session) {
    QStringList types{QStringLiteral("Lists, layout told from the list (FILES.BBS DESCRIPT.ION *.bbs *.ion *.txt)")};
    // Runs parallel to types: the chosen row is the index into both, so each label needs its
    // layout added at the same place.
    QVector<ListLayout> layouts{ListLayout()};
    for (const ListLayoutChoice& c : ListLayoutChoices()) {
        // Plain marks "tell the layout from the list" at the end of this function, so a Plain row
        // here would be detected rather than applied.
        if (c.layout.format == ListFormat::Plain) continue;
        types << c.label;
        layouts << c.layout;
    }
    types << QStringLiteral("All files, layout told from the list (*)");
    layouts << ListLayout();
    int chosen = 0;
    const QString list = session.ui.chooseOpenFileOfType(QStringLiteral("Import Descriptions From?"), types, &chosen);
    if (list.isEmpty()) return;
    const ListLayout layout = chosen >= 0 && chosen < layouts.size() ? layouts[chosen] : ListLayout();
    ImportDescriptions(session, list, session.ui.currentDir(),
                       layout.format == ListFormat::Plain ? std::nullopt : std::optional<ListLayout>(layout));
}

}  // namespace quarrow
