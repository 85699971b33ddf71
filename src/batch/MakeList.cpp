#include "batch/MakeList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "batch/Preview.h"
#include "core/Cp437.h"
#include "core/ReleaseText.h"
#include "core/DirectoryScan.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

constexpr qsizetype kDescriptionWidth = 45;
const QString kDizName = QStringLiteral("file_id.diz");
const QByteArray kContinuation(23, ' ');
const QByteArray kCutNote = "(rest of file_id.diz cut at " +
                            QByteArray::number(kPreviewLimit / 1024) + " KiB)";

bool isSpace(char c) {
    return c == ' ';
}

// The work directory's files named file_id.diz in any letter case; an archive may store
// FILE_ID.DIZ, and a preview may have left another spelling.
QFileInfoList descriptionFiles(const QString& workDir) {
    QFileInfoList found;
    const QFileInfoList all = QDir(workDir).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : all)
        if (info.fileName().compare(kDizName, Qt::CaseInsensitive) == 0) found << info;
    return found;
}

// False when one could not be removed: it would then be taken for the next archive's.
bool removeDescriptions(const QString& workDir) {
    bool removed = true;
    for (const QFileInfo& info : descriptionFiles(workDir)) {
        if (!info.isSymLink()) ClearAttributes(info.filePath(), nullptr);
        if (!QFile::remove(info.filePath())) removed = false;
    }
    return removed;
}

void tell(Ui& ui, const QString& text) {
    ui.messageBox({text, QString(), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
}

}  // namespace

QByteArray ListingHead(const QString& fileName, qint64 size) {
    const QString name = (fileName + QStringLiteral("     ")).left(13);
    return unicodeToCp437(name + QLatin1Char(' ') + SizeText(size));
}

QByteArray DescriptionLine(const QByteArray& line) {
    qsizetype first = 0, last = line.size();
    while (first < last && isSpace(line[first])) ++first;
    while (last > first && isSpace(line[last - 1])) --last;
    QByteArray result = line.mid(first, last - first);
    if (!result.isEmpty() && (result.endsWith('\0') || result.endsWith('\r')))
        result = line.left(line.size() - 1);
    if (line.size() > kDescriptionWidth) result = line.left(kDescriptionWidth);
    return result;
}

bool DescriptionReader::next(QByteArray* line) {
    line->clear();
    bool any = false;
    for (;;) {
        if (pos_ == buffer_.size()) {
            buffer_ = device_.read(64 * 1024);
            pos_ = 0;
            if (buffer_.isEmpty()) return any;
        }
        const char c = buffer_[pos_++];
        if (skipLf_) {
            skipLf_ = false;
            if (c == '\n') continue;
        }
        if (c == '\r') {
            skipLf_ = true;
            return true;
        }
        any = true;
        // One byte past the width is enough to tell a line that must be cut.
        if (line->size() <= kDescriptionWidth) line->append(c);
    }
}

bool WriteListingEntry(const QString& fileName, qint64 size, QIODevice* description, bool extDesc,
                       const std::function<bool(const QByteArray&)>& write,
                       const QByteArray& cutNote) {
    const QByteArray head = ListingHead(fileName, size) + QByteArrayLiteral("  ");
    if (!description) return write(head + kNoFileIdText);
    DescriptionReader reader(*description);
    QByteArray line;
    bool first = true;
    while (reader.next(&line)) {
        if (first) {
            if (!write(head + DescriptionLine(line))) return false;
            first = false;
            if (!extDesc) break;  // nothing further would be written
        } else if (!write(kContinuation + DescriptionLine(line))) {
            return false;
        }
    }
    if (!first && extDesc && !cutNote.isEmpty()) return write(kContinuation + cutNote);
    return true;
}

ListedDescription ReadListedDescription(ZipEngine& engine, const QString& archive) {
    ListedDescription found;
    const auto skipping = engine.SkippingFile;
    const auto report = [&skipping](const QString& name, qint16 reason) {
        if (skipping) skipping(name, reason);
    };
    const auto read = [&](const QString& entry) {
        QByteArray bytes;
        engine.ArchivePath = archive;
        // One byte past the limit tells a description that goes on from one that ends there.
        if (engine.ReadEntry(entry, kPreviewLimit + 1, bytes) != ZipResult::Success) return false;
        found.found = true;
        found.cut = bytes.size() > kPreviewLimit;
        if (found.cut) bytes.truncate(kPreviewLimit);
        found.bytes = std::move(bytes);
        return true;
    };

    // The exact name needs no listing; only when it is missing is another spelling or a
    // folder's copy looked for, and only when none is there is the miss reported.
    QList<std::pair<QString, qint16>> held;
    engine.SkippingFile = [&held](const QString& name, qint16 reason) { held.append({name, reason}); };
    read(kDizName);
    engine.SkippingFile = skipping;
    const bool missing = !found.found && held.size() == 1 && held[0].second == SkipReason::FileNotFound;
    if (!missing) {
        for (const auto& [name, reason] : held) report(name, reason);
        return found;
    }

    QString top, inFolder;
    const auto listing = engine.Listing;
    engine.Listing = [&](const ListingEntry& e) {
        if (e.IsDirectory || FileNameOf(e.EntryName).compare(kDizName, Qt::CaseInsensitive) != 0)
            return;
        QString& slot = e.EntryName.contains(QLatin1Char('/')) ? inFolder : top;
        if (slot.isEmpty()) slot = e.EntryName;
    };
    engine.FileSpec = kDizName + QLatin1Char('\r');
    engine.ArchivePath = archive;
    engine.ListContents();
    engine.Listing = listing;
    const QString other = top.isEmpty() ? inFolder : top;
    if (other.isEmpty())
        report(kDizName, SkipReason::FileNotFound);
    else
        read(other);
    return found;
}

void ListArchive(StepContext& ctx, const ListLayout& layout) {
    const QString& archive = ctx.archive;
    ctx.status(QStringLiteral("Adding to list:") + archive);
    const qsizetype linesBefore = ctx.state.statusOfFiles.messages.size();
    const ListedDescription description = ReadListedDescription(ctx.engine, archive);
    if (ctx.cancelled()) return;
    // An archive without a description is listed as one ("No File ID!"): the line saying so
    // tells no failure of the listing.
    if (!description.found)
        ctx.state.statusOfFiles.notices +=
            int(ctx.state.statusOfFiles.messages.size() - linesBefore);
    if (layout.format != ListFormat::Plain) {
        const QFileInfo info(archive);
        ctx.record.output = ListEntry(
            layout, info.fileName(), info.size(), info.lastModified().date(),
            description.found ? ListDescriptionLines(PlainBytesOf(description.bytes)) : QVector<QByteArray>());
        return;
    }
    // The listing shows the text, not its SAUCE record or its escape sequences.
    QBuffer plain;
    if (description.found) {
        plain.setData(PlainBytesOf(description.bytes));
        plain.open(QIODevice::ReadOnly);
    }
    QByteArray& out = ctx.record.output;
    WriteListingEntry(FileNameOf(archive), QFileInfo(archive).size(),
                      description.found ? &plain : nullptr, ctx.state.settings.ExtDesc == 1,
                      [&out](const QByteArray& line) {
                          out += line + QByteArrayLiteral("\r\n");
                          return true;
                      },
                      description.cut ? kCutNote : QByteArray());
}

namespace {

// The listing file of one run. Workers read the descriptions side by side; the lines are
// appended on the window's thread in batch order, so the file is the same whatever the
// number of workers.
struct ListingRun {
    QFile file;
    QString path;
    QString workDir;
    ListLayout layout;
    bool failed = false;
};

}  // namespace

namespace {

void makeList(Session& session, std::optional<ListLayout> layout) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    auto run = std::make_shared<ListingRun>();

    BatchPlan plan;
    plan.clearAbort = false;
    plan.busyBeforePrepare = true;  // the save dialog shows over the status frame
    plan.afterCheck = [&state, &ui, run] {
        run->workDir = WorkDirectory(state);
        if (run->workDir.isEmpty()) {
            tell(ui, MissingWorkDirText(state) +
                         QStringLiteral(" No description can be extracted for the listing."));
            return false;
        }
        // What a preview left there is never read for an archive (descriptions are read
        // from the archives themselves), but it is not left lying about either.
        removeDescriptions(run->workDir);
        return true;
    };
    plan.prepare = [&state, &ui, run, layout] {
        const QString title = QStringLiteral("Save Text Listing As?");
        if (layout) {
            run->layout = *layout;
            run->path = ui.chooseAppendFile(title, QStringLiteral("Text files (*.txt);;All files (*)"));
        } else {
            const QVector<ListLayoutChoice>& choices = ListLayoutChoices();
            QStringList types;
            for (const ListLayoutChoice& c : choices) types << c.label;
            types << QStringLiteral("All files (*)");
            int chosen = 0;
            run->path = ui.chooseListingFile(title, types, &chosen);
            run->layout = chosen >= 0 && chosen < choices.size() ? choices[chosen].layout : ListLayout();
        }
        if (run->path.isEmpty()) {
            state.Dolist.clear();
            return false;
        }
        // Append mode creates a missing file and extends an existing one; unbuffered, so a
        // full disk shows at the archive whose lines did not fit.
        run->file.setFileName(run->path);
        if (!run->file.open(QIODevice::Append | QIODevice::Unbuffered)) {
            tell(ui, QStringLiteral("The listing file ") + run->path +
                         QStringLiteral(" could not be opened: ") + run->file.errorString() +
                         QLatin1Char('.'));
            state.Dolist.clear();
            return false;
        }
        state.AbortFlag = false;
        return true;
    };
    plan.step = [run](StepContext& ctx) {
        ListArchive(ctx, run->layout);
    };
    plan.commit = [&ui, run](int, const ArchiveRecord& record) {
        if (run->failed || record.output.isEmpty()) return !run->failed;
        if (run->file.write(record.output) == record.output.size()) return true;
        tell(ui, QStringLiteral("Writing the listing file ") + run->path +
                     QStringLiteral(" failed: ") + run->file.errorString() +
                     QStringLiteral(". The listing stops here."));
        run->failed = true;
        return false;
    };
    plan.ending = [&ui, run](const BatchTotals&) {
        if (!run->file.flush() && !run->failed) {
            tell(ui, QStringLiteral("Writing the listing file ") + run->path +
                         QStringLiteral(" failed: ") + run->file.errorString() +
                         QLatin1Char('.'));
            run->failed = true;
        }
        run->file.close();
        if (!run->failed) ui.SetStatus(QStringLiteral("Text listing written to ") + run->path);
    };
    session.runBatch(std::move(plan));
}

}  // namespace

void MakeList(Session& session) {
    makeList(session, std::nullopt);
}

void MakeListAs(Session& session, const ListLayout& layout) {
    makeList(session, layout);
}

}  // namespace quarrow
