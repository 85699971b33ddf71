#include "batch/DoDizs.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "batch/Preview.h"
#include "batch/Reports.h"
#include "core/Cp437.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

bool writeDescription(const QString& path, const QByteArray& bytes, QString* error) {
    // The work directory's own file: a link there is replaced, never written through (the
    // save below would write to wherever it points).
    QFile link(path);
    if (QFileInfo(path).isSymLink() && !link.remove()) {
        *error = link.errorString();
        return false;
    }
    // Written beside and renamed, so a failed write keeps the old description whole.
    return WriteFileSafely(path, bytes, error);
}

void tell(Ui& ui, const QString& text) {
    ui.messageBox({text, QString(), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
}

}  // namespace

QString DescriptionFilePath(const Settings& settings) {
    if (settings.WorkPath.isEmpty()) return {};
    return JoinPath(settings.WorkPath, QStringLiteral("file_id.diz"));
}

QString EmptyDescriptionQuestion(int archives) {
    return QStringLiteral("The File_id.diz page is empty. Replace the description of %1 %2 "
                          "with an empty one?")
        .arg(archives)
        .arg(archives == 1 ? QStringLiteral("archive") : QStringLiteral("archives"));
}

QByteArray DescriptionFileBytes(const QString& text, bool* lossless) {
    // The description file is DOS text.
    return unicodeToCp437(DosLines(text), lossless);
}

void AddDescriptionFile(StepContext& ctx, const QString& path) {
    ZipEngine& engine = ctx.engine;
    engine.IncludeFolders = false;
    engine.Recurse = false;
    engine.KeepPaths = false;
    engine.FileSpec = path + QLatin1Char('\r');
    engine.ArchivePath = ctx.archive;
    // A failed add is a message line like any other engine failure, not silence.
    const qint16 code = engine.AddFiles(0);
    ctx.record.code = code;
    ReportZipResult(ctx.state, engine, code, QStringLiteral("adding"));
    if (code > 0) ++ctx.record.failedSteps;
}

void DoDizs(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    auto path = std::make_shared<QString>();

    BatchPlan plan;
    plan.changesArchives = true;
    plan.emptyBatch = false;  // the same description can go to the same archives again
    plan.prepare = [&state, &ui, path] {
        if (WorkDirectory(state).isEmpty()) {
            tell(ui, MissingWorkDirText(state) + QStringLiteral(" No archive was changed."));
            return false;
        }
        // An empty page (no archive previewed, or its preview cleared) would replace every
        // archive's own description with nothing.
        if (ui.descriptionText().trimmed().isEmpty()) {
            const MsgAnswer answer =
                ui.messageBox({EmptyDescriptionQuestion(int(state.Dolist.size())), QString(),
                               MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No});
            if (answer != MsgAnswer::Yes) return false;
        }
        *path = DescriptionFilePath(state.settings);
        state.WorkFile = *path;
        ClearAttributes(*path, &ui);

        bool lossless = true;
        // The previewed description, untouched, goes back as the bytes it was read from
        // (SAUCE and all); an edited one in the character set it was read in.
        const QByteArray bytes =
            WriteBackBytes(state.DizSource, ui.descriptionText(), &lossless);
        if (!lossless) {
            const MsgAnswer answer = ui.messageBox(
                {QStringLiteral("The description holds characters that ") +
                     (state.DizSource.isNull() ? QStringLiteral("code page 437")
                      : state.DizSource.encoding.encoding == TextEncoding::Cp437
                          ? QStringLiteral("code page %1").arg(state.DizSource.encoding.codePage)
                          : EncodingName(state.DizSource.encoding.encoding)) +
                     QStringLiteral(
                         " cannot show; they would be written as \"?\". Add it anyway?"),
                 QString(), MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No});
            if (answer != MsgAnswer::Yes) return false;
        }
        QString error;
        if (!writeDescription(*path, bytes, &error)) {
            tell(ui, QStringLiteral("The description could not be written to ") + *path +
                         QStringLiteral(": ") + error +
                         QStringLiteral(". No archive was changed."));
            return false;
        }
        return true;
    };
    plan.step = [path](StepContext& ctx) {
        ctx.status(QStringLiteral("Adding File_id.diz :") + ctx.archive);
        ctx.engine.SafeMode = false;
        AddDescriptionFile(ctx, *path);
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

}  // namespace quarrow
