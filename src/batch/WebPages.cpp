/*
 * Turns a directory tree of archives into static HTML pages with a filter box and pictures of
 * descriptions and NFOs. PublishWebPages collects folders and archives, then runs a batch whose
 * step, publishOne, fills the slot at its own index. When the batch ran through, its ending checks
 * each folder's releases together and writes the pages, then the manifest; after an abort it saves
 * manifests alone. Through the manifest the next run reuses the results of archives whose size and
 * modification time are unchanged. The batch list and the slots must stay in the same order.
 */
#include "batch/WebPages.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "batch/DoTest.h"
#include "batch/Preview.h"
#include "batch/ReleaseFactsReader.h"
#include "core/CheckSettings.h"
#include "core/FileHelpers.h"
#include "core/FormatSettings.h"
#include "core/ReleaseText.h"
#include "core/Sauce.h"
#include "core/TextPicture.h"
#include "core/Wildcard.h"

namespace quarrow {

namespace {

// One manifest lies beside the pages of each folder: a JSON object keyed by archive file name,
// with values made by rowJson.
const QString kManifest = QStringLiteral(".quarrow-pages.json");
// WebPageHtml writes this folder name as a literal "img/", so the two must change together.
const QString kImages = QStringLiteral("img");

// The apostrophe is replaced after toHtmlEscaped; the other way round, the ampersand of its entity
// would be escaped again.
QString esc(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

void tell(Ui& ui, const QString& text) {
    ui.messageBox({text, QStringLiteral("Publish as Web Page"), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
}

// Width and height from a PNG's header; 0 when it is none.
std::pair<int, int> pngSize(const QByteArray& png) {
    // 24 bytes cover the 8-byte signature, the length and name of the first chunk (4 bytes each),
    // then width at 16 and height at 20.
    if (png.size() < 24 || !png.startsWith("\x89PNG")) return {0, 0};
    const auto be = [&png](int at) {
        // Big-endian. The cast to quint8 keeps a byte of 0x80 or more from being sign-extended
        // where char is signed: 00 00 02 80 gives 640.
        return int((quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                   (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3])));
    };
    return {be(16), be(20)};
}

// True when the file holds bytes afterwards, written now or before; *error is set on failure only.
// A file that already matches is not touched, so it keeps its modification time. The sizes are
// compared first, which spares reading a file that cannot match.
bool writeIfChanged(const QString& path, const QByteArray& bytes, QString* error) {
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.size() == bytes.size() && old.readAll() == bytes) return true;
    // The old file must not be open when commit() replaces it: Windows refuses to replace an open
    // file.
    old.close();
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // previous page or picture whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    *error = file.errorString();
    return false;
}

// The verdict classes here are words from VerdictName, and the 160px of img.thumb is the width for
// which publishOne computes the thumbnail's height. The vh class clips its text to one pixel while
// leaving it in the document.
const char kStyle[] =
    "body{background:#111;color:#ddd;font:14px/1.4 sans-serif;margin:1em 2em}"
    "a{color:#8cf}h1{font-size:1.4em;margin:.2em 0}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border-bottom:1px solid #333;padding:4px 8px;text-align:left;vertical-align:top}"
    "th{background:#222;position:sticky;top:0}"
    "td.size{text-align:right;white-space:nowrap}td.date{white-space:nowrap}"
    ".good{color:#7d7}.bad{color:#f66}.unsupported,.encrypted,.skipped{color:#fc6}"
    "img{image-rendering:pixelated;display:block}img.thumb{width:160px;height:auto;image-rendering:auto}"
    ".sauce{color:#999;font-size:12px}"
    ".vh{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:pre}"
    "#filter{font-size:1em;padding:4px;width:30em;margin:.5em 0}"
    "nav a,nav b{margin-right:.6em}";

// A row stays visible when its data-search holds each typed word, in any order. The box is
// lowercased here and the attribute by WebPageHtml, so case does not matter. With an empty box the
// word list is empty, every() is true and all rows show. The filter sees the rows of the current
// page, not those of the folder's other pages.
const char kScript[] =
    "(function () {\n"
    "  var box = document.getElementById('filter');\n"
    "  var rows = document.querySelectorAll('#files tbody tr');\n"
    "  var shown = document.getElementById('shown');\n"
    "  function apply() {\n"
    "    var words = box.value.toLowerCase().split(/\\s+/).filter(function (w) { return w.length > 0; });\n"
    "    var n = 0;\n"
    "    for (var i = 0; i < rows.length; i++) {\n"
    "      var text = rows[i].getAttribute('data-search') || '';\n"
    "      var match = words.every(function (w) { return text.indexOf(w) >= 0; });\n"
    "      rows[i].hidden = !match;\n"
    "      if (match) n++;\n"
    "    }\n"
    "    shown.textContent = String(n);\n"
    "  }\n"
    "  box.addEventListener('input', apply);\n"
    "  apply();\n"
    "})();\n";

// What a run keeps of one archive, from its worker to the pages.
struct Slot {
    // Relative to the area, with '/' between segments; empty for the area itself.
    QString relDir;
    ReleaseFacts facts;
    WebRow row;
    // Milliseconds since the epoch; together with the size it decides whether the manifest's row
    // still holds.
    qint64 mtime = 0;
    // Set at the very end of publishOne. An archive that was cancelled or never reached stays
    // false and is left out of both pages and manifest.
    bool done = false;
};

// Shared by the batch's step and ending. Everything but items and failed is filled before the
// batch starts, and each step writes to its own slot, so items must not be resized while the batch
// runs.
struct PublishRun {
    // Absolute, cleaned paths, so that they can be compared as prefixes and joined with '/'.
    QString area, out;
    QStringList nfoList;
    CheckLimits limits;
    QStringList relDirs;  // every directory that gets pages, parents before children
    QHash<QString, QJsonObject> manifests;  // by relDir: what the last run published
    QVector<Slot> items;  // by batch index
    // Set by writePages when a folder's page could not be written; the ending then leaves out its
    // success message.
    bool failed = false;
};

// The output mirrors the area's layout: "a/b" gives out/a/b, and the empty relDir gives out
// itself.
QString pageDir(const PublishRun& run, const QString& relDir) {
    return relDir.isEmpty() ? run.out : run.out + QLatin1Char('/') + relDir;
}

// Holds what is costly to get again. Findings, set and link are left out because publishFolder
// works them out anew on each full run, and the name is the manifest's key. Numbers go in as
// doubles, exact up to 2^53, which is ample for sizes and milliseconds. A key changed here must
// change in fromManifest too.
QJsonObject rowJson(const WebRow& r, qint64 mtime) {
    return QJsonObject{{QStringLiteral("size"), double(r.size)},
                       {QStringLiteral("mtime"), double(mtime)},
                       {QStringLiteral("verdict"), r.verdict},
                       {QStringLiteral("diz"), r.dizText},
                       {QStringLiteral("dizPicture"), r.dizPicture},
                       {QStringLiteral("dizWidth"), r.dizWidth},
                       {QStringLiteral("dizHeight"), r.dizHeight},
                       {QStringLiteral("nfoPicture"), r.nfoPicture},
                       {QStringLiteral("nfoWidth"), r.nfoWidth},
                       {QStringLiteral("nfoHeight"), r.nfoHeight},
                       {QStringLiteral("nfoThumbnail"), r.nfoThumbnail},
                       {QStringLiteral("nfoThumbnailHeight"), r.nfoThumbnailHeight},
                       {QStringLiteral("sauce"), r.sauce}};
}

// The cached row when the archive is as it was published and its pictures are still there.
bool fromManifest(const QJsonObject& o, qint64 size, qint64 mtime, const QString& imgDir, WebRow& r) {
    // An empty object means the archive was not in the manifest. In these cases r is left as it
    // was.
    if (o.isEmpty() || qint64(o.value(QStringLiteral("size")).toDouble()) != size ||
        qint64(o.value(QStringLiteral("mtime")).toDouble()) != mtime)
        return false;
    r.verdict = o.value(QStringLiteral("verdict")).toString();
    r.dizText = o.value(QStringLiteral("diz")).toString();
    r.dizPicture = o.value(QStringLiteral("dizPicture")).toString();
    r.dizWidth = o.value(QStringLiteral("dizWidth")).toInt();
    r.dizHeight = o.value(QStringLiteral("dizHeight")).toInt();
    r.nfoPicture = o.value(QStringLiteral("nfoPicture")).toString();
    r.nfoWidth = o.value(QStringLiteral("nfoWidth")).toInt();
    r.nfoHeight = o.value(QStringLiteral("nfoHeight")).toInt();
    r.nfoThumbnail = o.value(QStringLiteral("nfoThumbnail")).toString();
    r.nfoThumbnailHeight = o.value(QStringLiteral("nfoThumbnailHeight")).toInt();
    r.sauce = o.value(QStringLiteral("sauce")).toString();
    // An empty name means there was no picture to begin with. When a named one is missing, r has
    // already been filled, so on false the caller has to reset it, as publishOne does.
    for (const QString& picture : {r.dizPicture, r.nfoPicture, r.nfoThumbnail})
        if (!picture.isEmpty() && !QFileInfo::exists(imgDir + QLatin1Char('/') + picture)) return false;
    return true;
}

// The archive's first NFO entry, read in memory; empty when it has none.
QByteArray readNfo(ZipEngine& engine, const QString& archive) {
    QString first;
    // The engine's own listing callback is put aside for this one listing and restored below,
    // since the step goes on using the same engine.
    const auto listing = engine.Listing;
    engine.Listing = [&first](const ListingEntry& e) {
        // The first match in listing order wins; directories are passed over, and "FILE.NFO"
        // counts as well.
        if (first.isEmpty() && !e.IsDirectory && e.EntryName.endsWith(QStringLiteral(".nfo"), Qt::CaseInsensitive))
            first = e.EntryName;
    };
    engine.FileSpec = QStringLiteral("*.nfo\r");
    engine.ArchivePath = archive;
    engine.ListContents();
    engine.Listing = listing;
    QByteArray bytes;
    if (first.isEmpty()) return bytes;
    engine.ArchivePath = archive;
    // A failed read counts as having no NFO: whatever was read so far is dropped rather than drawn
    // as a cut-off picture.
    if (engine.ReadEntry(first, kPreviewLimit, bytes) != ZipResult::Success) bytes.clear();
    return bytes;
}

// The top of an NFO, for its thumbnail.
constexpr int kThumbnailRows = 25;

// Draws text (its first rows only, when given) into imgDir/file; the picture's size, or
// {0, 0} with the line that says why.
std::pair<int, int> drawPicture(StepContext& ctx, const ReleaseText& text, const QString& imgDir, const QString& file,
                                int rows = 0) {
    QString error;
    QByteArray png;
    // With rows given, the text is laid out as a screen first and cut to that height; a shorter
    // screen stays as it is. With 0 the whole text is drawn.
    if (rows > 0) {
        TextScreen screen = ScreenOf(text);
        if (screen.height() > rows) screen.truncateRows(rows);
        png = ScreenPicturePng(screen, PictureOptionsFor(text), &error);
    } else {
        png = ReleaseTextPicturePng(text, 1, &error);
    }
    // The write is tried only when there is a picture, so error holds the reason of whichever of
    // the two failed.
    if (png.isEmpty() || !writeIfChanged(imgDir + QLatin1Char('/') + file, png, &error)) {
        ctx.line(QStringLiteral("The picture ") + file + QStringLiteral(" could not be made: ") + error);
        // A missing picture counts as a failed step but does not stop the archive: callers see
        // width 0 and drop the picture's name.
        ++ctx.record.failedSteps;
        return {0, 0};
    }
    // The size is read back from the finished PNG, so the page's width and height attributes match
    // the file.
    return pngSize(png);
}

// Step for one archive. An unchanged archive takes verdict, texts and pictures from the manifest;
// a changed one is tested and drawn again. The release facts are read in both cases, because the
// manifest does not hold them and the folder's checks need those of unchanged archives too.
void publishOne(StepContext& ctx, PublishRun& run) {
    Slot& slot = run.items[ctx.index];
    const QFileInfo info(ctx.archive);
    WebRow& row = slot.row;
    row.name = info.fileName();
    row.size = info.size();
    row.date = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    slot.mtime = info.lastModified().toMSecsSinceEpoch();
    const QString imgDir = pageDir(run, slot.relDir) + QLatin1Char('/') + kImages;
    // A missing folder or name gives an empty object here, which fromManifest turns down, so a
    // first run needs no special case.
    const QJsonObject cached = run.manifests.value(slot.relDir).value(row.name).toObject();
    const bool unchanged = fromManifest(cached, row.size, slot.mtime, imgDir, row);
    ctx.status(QStringLiteral("Publishing:") + ctx.archive);
    if (!unchanged) {
        TestOneArchive(ctx, SkippedReport::Line);
        // Leaves done false: a half-tested archive must not enter the manifest, or the next run
        // would take it for finished.
        if (ctx.cancelled()) return;
        // A test that set no verdict is shown as "done".
        row.verdict = VerdictName(ctx.record.verdict.value_or(Verdict::Done));
    }
    FactsOptions options;
    // The test was made above or on an earlier run, so it is not repeated; tested and bad are
    // filled in by hand below.
    options.test = false;
    options.nfoList = run.nfoList;
    slot.facts = ReadReleaseFacts(ctx.engine, ctx.archive, options);
    slot.facts.tested = true;
    // Compared by word, as a row from the manifest has its verdict only as text.
    slot.facts.bad = row.verdict == VerdictName(Verdict::Bad);
    if (!unchanged) {
        // fromManifest may have filled the row before it found a picture missing, so old values
        // are cleared before the archive's current ones go in.
        row.dizText.clear();
        row.dizPicture.clear();
        row.nfoPicture.clear();
        row.nfoThumbnail.clear();
        row.sauce.clear();
        if (!slot.facts.descriptionEntry.isEmpty()) {
            const ReleaseText diz = ReadReleaseText(slot.facts.description, TextKind::Description);
            row.dizText = diz.text;
            row.dizPicture = row.name + QStringLiteral(".diz.png");
            std::tie(row.dizWidth, row.dizHeight) = drawPicture(ctx, diz, imgDir, row.dizPicture);
            // Without the name the page shows no image, and the description is still there as
            // text.
            if (row.dizWidth == 0) row.dizPicture.clear();
            if (diz.sauce) row.sauce = SauceLine(*diz.sauce);
        }
        const QByteArray nfoBytes = readNfo(ctx.engine, ctx.archive);
        if (!nfoBytes.isEmpty()) {
            const ReleaseText nfo = ReadReleaseText(nfoBytes, TextKind::Nfo);
            row.nfoPicture = row.name + QStringLiteral(".nfo.png");
            std::tie(row.nfoWidth, row.nfoHeight) = drawPicture(ctx, nfo, imgDir, row.nfoPicture);
            // The thumbnail links to the full picture, so it is not tried when that one failed.
            if (row.nfoWidth == 0) {
                row.nfoPicture.clear();
            } else {
                row.nfoThumbnail = row.name + QStringLiteral(".nfo-top.png");
                const auto [w, h] = drawPicture(ctx, nfo, imgDir, row.nfoThumbnail, kThumbnailRows);
                if (w == 0) row.nfoThumbnail.clear();
                // Height at a width of 160, rounded down: a picture of 640 x 400 gives 400 * 160 /
                // 640 = 100. The 0 for a failed thumbnail makes WebPageHtml leave the height out.
                row.nfoThumbnailHeight = w > 0 ? h * 160 / w : 0;
            }
            // The description's SAUCE line comes first; the NFO's is used when there was none.
            if (row.sauce.isEmpty() && nfo.sauce) row.sauce = SauceLine(*nfo.sauce);
        }
    }
    // The description's facts are kept for the checks only; the pictures hold the rest.
    slot.done = true;
}

// From dir to the file, each segment URL-encoded.
QString relativeLink(const QString& fromDir, const QString& file) {
    // Links are relative, so they hold as long as output and area keep their places to each other.
    // From /out/a to /area/a/x y.zip this gives ../../area/a/x%20y.zip. The path is split first
    // because UrlSegment would encode the slashes too.
    const QStringList parts = QDir(fromDir).relativeFilePath(file).split(QLatin1Char('/'));
    QStringList encoded;
    for (const QString& p : parts) encoded << (p == QLatin1String("..") ? p : UrlSegment(p));
    return encoded.join(QLatin1Char('/'));
}

// The findings of each archive's row, its set's findings named after the set; notes are no
// finding.
QHash<QString, QStringList> findingsByArchive(const CheckReport& report) {
    QHash<QString, QStringList> findings;
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings)
            if (!IsNote(f.kind)) findings[a.path] << FindingText(f);
    // Each archive of a set gets a copy of the set's findings, after its own.
    for (const SetFindings& set : report.sets)
        for (const Finding& f : set.findings)
            if (!IsNote(f.kind))
                for (const QString& path : set.archives) findings[path] << set.name + QStringLiteral(": ") + FindingText(f);
    return findings;
}

// Archives gone from the area leave the manifest; the pictures of those that stay.
QSet<QString> keepPresent(QJsonObject& manifest, const QString& areaDir) {
    QSet<QString> present;
    for (const QFileInfo& f : QDir(areaDir).entryInfoList(QDir::Files)) present << f.fileName();
    // keys() returns a list of its own, so removing entries does not disturb the loop.
    for (const QString& name : manifest.keys())
        if (!present.contains(name)) manifest.remove(name);
    QSet<QString> pictures;
    for (const QString& name : manifest.keys()) {
        const QJsonObject o = manifest.value(name).toObject();
        // Empty names get in as well; they match no file when writeFolderPages looks for
        // leftovers.
        pictures << o.value(QStringLiteral("dizPicture")).toString() << o.value(QStringLiteral("nfoPicture")).toString()
                 << o.value(QStringLiteral("nfoThumbnail")).toString();
    }
    return pictures;
}

// The folders of the area right below relDir.
QStringList subdirsOf(const QStringList& relDirs, const QString& relDir) {
    // The slash keeps neighbours apart: with "a", "a/b" and "ab", the folder "a" has the prefix
    // "a/" and gets just "b". For the area itself the prefix is empty, and names without a slash
    // remain.
    const QString prefix = relDir.isEmpty() ? QString() : relDir + QLatin1Char('/');
    QStringList subdirs;
    for (const QString& other : relDirs)
        if (other != relDir && other.startsWith(prefix) && !other.mid(prefix.size()).contains(QLatin1Char('/')))
            subdirs << other.mid(prefix.size());
    return subdirs;
}

// The pages of one folder's rows, kWebPageRows a page; the pages and pictures it no longer
// has are removed. False (told) when a page could not be written.
bool writeFolderPages(Ui& ui, const PublishRun& run, const QString& relDir, const QVector<WebRow>& rows,
                      const QSet<QString>& pictures) {
    const QString dir = pageDir(run, relDir);
    const QStringList subdirs = subdirsOf(run.relDirs, relDir);
    // Rounded up: one row more than kWebPageRows makes two pages. At least one page is written, so
    // a folder that merely leads to others still has an index.html with links to them.
    const int pages = std::max<int>(1, int((rows.size() + kWebPageRows - 1) / kWebPageRows));
    const QString title = relDir.isEmpty() ? QFileInfo(run.area).fileName() : relDir;
    for (int page = 1; page <= pages; ++page) {
        // mid() stops at the end of the rows, so the last page may be shorter.
        const QVector<WebRow> part = rows.mid((page - 1) * kWebPageRows, kWebPageRows);
        QString error;
        if (!writeIfChanged(dir + QLatin1Char('/') + WebPageName(page),
                            WebPageHtml(title, part, page, pages, subdirs, !relDir.isEmpty()), &error)) {
            tell(ui, QStringLiteral("The page ") + dir + QLatin1Char('/') + WebPageName(page) +
                         QStringLiteral(" could not be written: ") + error);
            // Returns before the clean-up below, so the old surplus pages and pictures stay when
            // the new pages are incomplete.
            return false;
        }
    }
    // Goes up to the first page number that does not exist: when five pages shrink to three, 4 and
    // 5 are removed and the missing 6 ends the loop.
    for (int page = pages + 1; QFile::exists(dir + QLatin1Char('/') + WebPageName(page)); ++page)
        QFile::remove(dir + QLatin1Char('/') + WebPageName(page));
    // Looks just for the three endings that publishOne gives its pictures, so files with other
    // names in the folder are left alone.
    const QDir images(dir + QLatin1Char('/') + kImages);
    for (const QString& f : images.entryList({QStringLiteral("*.diz.png"), QStringLiteral("*.nfo.png"), QStringLiteral("*.nfo-top.png")},
                                            QDir::Files))
        if (!pictures.contains(f)) QFile::remove(images.filePath(f));
    return true;
}

// One folder's rows checked together, its pages and its manifest written. False when a page
// could not be written.
bool publishFolder(Ui& ui, PublishRun& run, const QString& relDir) {
    const QString dir = pageDir(run, relDir);
    // Batch indexes of this folder's finished archives; the facts below are gathered in the same
    // order.
    QVector<int> members;
    for (int i = 0; i < run.items.size(); ++i)
        if (run.items[i].relDir == relDir && run.items[i].done) members << i;
    QVector<ReleaseFacts> facts;
    for (int i : members) facts << run.items[i].facts;
    // The whole folder is judged at once, since findings about a set need all of its archives.
    const CheckReport report = EvaluateReleases(facts, run.limits);
    const QHash<QString, QStringList> findings = findingsByArchive(report);

    QVector<WebRow> rows;
    // Starts from the last run's entries; those of finished archives are replaced, and keepPresent
    // drops the ones whose files are gone.
    QJsonObject manifest = run.manifests.value(relDir);
    for (int i : members) {
        Slot& s = run.items[i];
        // The report is looked up by the path held in the facts, not by the row's file name.
        s.row.findings = findings.value(s.facts.path);
        s.row.set = report.marks.value(s.facts.path).set;
        s.row.link = relativeLink(dir, s.facts.path);
        manifest.insert(s.row.name, rowJson(s.row, s.mtime));
        rows << s.row;
    }
    // Must follow the inserts above: otherwise pictures drawn in this run would be missing from
    // the list and writeFolderPages would delete them.
    const QSet<QString> pictures =
        keepPresent(manifest, relDir.isEmpty() ? run.area : run.area + QLatin1Char('/') + relDir);
    std::sort(rows.begin(), rows.end(), [](const WebRow& a, const WebRow& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    // The manifest is written after the pages, so a failed page leaves the last run's manifest in
    // place.
    if (!writeFolderPages(ui, run, relDir, rows, pictures)) return false;
    QString error;
    // A failure here is not reported, as the pages are complete without the manifest; an archive
    // it does not describe is tested and drawn again next time.
    writeIfChanged(dir + QLatin1Char('/') + kManifest, QJsonDocument(manifest).toJson(QJsonDocument::Compact), &error);
    return true;
}

// Stops at the first folder that fails; folders written before it keep their new pages.
void writePages(Ui& ui, PublishRun& run) {
    for (const QString& relDir : run.relDirs) {
        if (!publishFolder(ui, run, relDir)) {
            run.failed = true;
            return;
        }
    }
}

// Used after an abort. Finished rows are merged into the last manifest and no page is written,
// since a page would lack the archives not reached. Entries of vanished files stay until a full
// run calls keepPresent.
void rememberDone(PublishRun& run) {
    for (const QString& relDir : run.relDirs) {
        QJsonObject manifest = run.manifests.value(relDir);
        bool any = false;
        for (const Slot& s : run.items) {
            if (s.relDir != relDir || !s.done) continue;
            manifest.insert(s.row.name, rowJson(s.row, s.mtime));
            any = true;
        }
        QString error;
        // A folder in which nothing was finished keeps its manifest file untouched.
        if (any)
            writeIfChanged(pageDir(run, relDir) + QLatin1Char('/') + kManifest,
                           QJsonDocument(manifest).toJson(QJsonDocument::Compact), &error);
    }
}

}  // namespace

// Encodes the name's UTF-8 bytes, so the result is plain ASCII and fromLatin1 loses nothing. A
// slash is encoded too, so pass one segment at a time: "a b#1.zip" becomes "a%20b%231.zip".
QString UrlSegment(const QString& name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// Page 1 has to be index.html, the name that the "up" and folder links point to; page 2 is
// index-2.html.
QString WebPageName(int page) {
    return page <= 1 ? QStringLiteral("index.html") : QStringLiteral("index-%1.html").arg(page);
}

// Builds a whole page with style and script inside it, so it needs no file but its pictures. Names
// and texts taken from archives and folders pass through esc before they enter the markup. The
// same input gives the same bytes, which lets writeIfChanged skip unchanged pages.
QByteArray WebPageHtml(const QString& title, const QVector<WebRow>& rows, int page, int pages,
                       const QStringList& subdirs, bool up) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<link rel=\"icon\" href=\"data:,\">\n<title>") +
         esc(title) + QStringLiteral("</title>\n<style>") + QString::fromLatin1(kStyle) +
         QStringLiteral("</style>\n</head>\n<body>\n<h1>") + esc(title) + QStringLiteral("</h1>\n<nav>");
    // Off for the area's own page, which has no parent page.
    if (up) h += QStringLiteral("<a href=\"../index.html\">up</a>");
    for (const QString& d : subdirs)
        h += QStringLiteral("<a class=\"dir\" href=\"") + esc(UrlSegment(d)) + QStringLiteral("/index.html\">") +
             esc(d) + QStringLiteral("/</a>");
    h += QStringLiteral("</nav>\n");
    if (pages > 1) {
        h += QStringLiteral("<nav class=\"pages\">pages: ");
        // The current page is shown in bold instead of as a link.
        for (int p = 1; p <= pages; ++p)
            h += p == page ? QStringLiteral("<b>%1</b>").arg(p)
                           : QStringLiteral("<a href=\"%1\">%2</a>").arg(WebPageName(p)).arg(p);
        h += QStringLiteral("</nav>\n");
    }
    // Both numbers count the rows of this page, not of the folder; the script rewrites the first
    // one while filtering.
    h += QStringLiteral("<input type=\"search\" id=\"filter\" placeholder=\"Filter by name, description, "
                        "verdict or finding\" aria-label=\"Filter\"> <span id=\"shown\">%1</span> of %2 "
                        "archives\n")
             .arg(rows.size())
             .arg(rows.size());
    h += QStringLiteral("<table id=\"files\">\n<thead><tr><th>Name</th><th>Size</th><th>Date</th><th>Test</th>"
                        "<th>Checks</th><th>Set</th><th>Description</th><th>NFO</th></tr></thead>\n<tbody>\n");
    for (const WebRow& r : rows) {
        // simplified() turns line breaks and runs of blanks into single spaces, so a description
        // of several lines becomes one line of searchable text.
        const QString search = (r.name + QLatin1Char(' ') + r.dizText + QLatin1Char(' ') + r.verdict +
                                QLatin1Char(' ') + r.findings.join(QLatin1Char(' ')) + QLatin1Char(' ') + r.sauce)
                                   .toLower()
                                   .simplified();
        h += QStringLiteral("<tr data-search=\"") + esc(search) + QStringLiteral("\">");
        // The link was percent-encoded by relativeLink, so here it needs HTML escaping alone;
        // encoding it again would break it.
        h += QStringLiteral("<td class=\"name\"><a href=\"") + esc(r.link) + QStringLiteral("\">") + esc(r.name) +
             QStringLiteral("</a></td>");
        // The C locale keeps the digits the same whatever language the machine is set to.
        h += QStringLiteral("<td class=\"size\">") + esc(QLocale::c().toString(r.size)) + QStringLiteral("</td>");
        h += QStringLiteral("<td class=\"date\">") + esc(r.date) + QStringLiteral("</td>");
        h += QStringLiteral("<td class=\"verdict ") + esc(r.verdict) + QStringLiteral("\">") + esc(r.verdict) +
             QStringLiteral("</td>");
        h += QStringLiteral("<td class=\"checks\">");
        for (int i = 0; i < r.findings.size(); ++i)
            h += (i ? QStringLiteral("<br>") : QString()) + esc(r.findings[i]);
        h += QStringLiteral("</td><td class=\"set\">") + esc(r.set) + QStringLiteral("</td><td class=\"diz\">");
        // Width and height let the browser reserve the space before the picture has loaded.
        if (!r.dizPicture.isEmpty())
            h += QStringLiteral("<img src=\"img/") + esc(UrlSegment(r.dizPicture)) + QStringLiteral("\" width=\"") +
                 QString::number(r.dizWidth) + QStringLiteral("\" height=\"") + QString::number(r.dizHeight) +
                 QStringLiteral("\" alt=\"") + esc(r.dizText) + QStringLiteral("\">");
        // The description again as text, hidden by the vh class, so that it is in the page even
        // though a picture is what shows.
        if (!r.dizText.isEmpty()) h += QStringLiteral("<pre class=\"vh\">") + esc(r.dizText) + QStringLiteral("</pre>");
        if (!r.sauce.isEmpty()) h += QStringLiteral("<div class=\"sauce\">") + esc(r.sauce) + QStringLiteral("</div>");
        h += QStringLiteral("</td><td class=\"nfo\">");
        if (!r.nfoPicture.isEmpty()) {
            const QString full = QStringLiteral("img/") + esc(UrlSegment(r.nfoPicture));
            // Without a thumbnail the full picture stands in, scaled down by the fixed width of
            // 160.
            const QString thumb = r.nfoThumbnail.isEmpty() ? full : QStringLiteral("img/") + esc(UrlSegment(r.nfoThumbnail));
            h += QStringLiteral("<a href=\"") + full + QStringLiteral("\"><img class=\"thumb\" src=\"") + thumb +
                 QStringLiteral("\" alt=\"NFO of ") + esc(r.name) + QStringLiteral("\" title=\"") +
                 QStringLiteral("%1 x %2").arg(r.nfoWidth).arg(r.nfoHeight) + QStringLiteral("\" width=\"160\"") +
                 (r.nfoThumbnailHeight > 0 ? QStringLiteral(" height=\"%1\"").arg(r.nfoThumbnailHeight) : QString()) +
                 QStringLiteral("></a>");
        }
        h += QStringLiteral("</td></tr>\n");
    }
    // The script comes after the table because it collects the rows as soon as it runs.
    h += QStringLiteral("</tbody>\n</table>\n<script>\n") + QString::fromLatin1(kScript) +
         QStringLiteral("</script>\n</body>\n</html>\n");
    return h.toUtf8();
}

// False without starting a batch when the area is no directory, holds no archive, or an output
// folder cannot be made; the user is told each time. Otherwise the result is that of runBatch, and
// a page that fails in the ending is reported through a message box.
bool PublishWebPages(Session& session, const QString& area, const QString& outDir) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    // Both lambdas of the plan hold a share, so the run lives as long as either of them does.
    auto run = std::make_shared<PublishRun>();
    run->area = QDir::cleanPath(QFileInfo(area).absoluteFilePath());
    run->out = QDir::cleanPath(QFileInfo(outDir).absoluteFilePath());
    if (!QFileInfo(run->area).isDir()) {
        tell(ui, QStringLiteral("There is no directory ") + run->area + QStringLiteral(" to publish."));
        return false;
    }
    const QStringList patterns = ArchivePatterns(state).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto isArchive = [&patterns](const QString& name) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&name](const QString& p) { return MatchesWildcard(name, p.trimmed()); });
    };
    // The area's directories, the output's own left out when it lies inside.
    QStringList dirs{QString()};
    QDirIterator it(run->area, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        // Keeps published folders from being published themselves. The added slash matters: with
        // the output in web, a folder web2 beside it is still taken.
        if (path == run->out || path.startsWith(run->out + QLatin1Char('/'))) continue;
        dirs << QDir(run->area).relativeFilePath(path);
    }
    // Puts parents before their children, as "a" sorts before "a/b", and the area's empty name
    // first.
    std::sort(dirs.begin(), dirs.end());
    QStringList archives;
    QSet<QString> used;
    for (const QString& relDir : dirs) {
        const QDir dir(relDir.isEmpty() ? run->area : run->area + QLatin1Char('/') + relDir);
        bool any = false;
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            if (!isArchive(f.fileName())) continue;
            // The archive and its slot are appended together, so index i means the same archive in
            // both lists; publishOne relies on it.
            archives << f.filePath();
            Slot slot;
            slot.relDir = relDir;
            run->items << slot;
            any = true;
        }
        // A directory with archives, and every directory above it, gets pages.
        for (QString d = relDir; any && !used.contains(d);) {
            // Walks up from "a/b" to "a" and then to the empty name. It can stop at a folder
            // already in the set, because that folder's parents went in with it.
            used.insert(d);
            if (d.isEmpty()) break;
            d = d.contains(QLatin1Char('/')) ? d.left(d.lastIndexOf(QLatin1Char('/'))) : QString();
        }
    }
    // Goes through the sorted list again because a QSet has no order.
    for (const QString& d : dirs)
        if (used.contains(d)) run->relDirs << d;
    if (archives.isEmpty()) {
        tell(ui, QStringLiteral("There is no archive in ") + run->area + QStringLiteral(" to publish."));
        return false;
    }
    for (const QString& relDir : run->relDirs) {
        const QString dir = pageDir(*run, relDir);
        // Making the picture folder makes the page folder above it too.
        if (!QDir().mkpath(dir + QLatin1Char('/') + kImages)) {
            tell(ui, QStringLiteral("The directory ") + dir + QStringLiteral(" could not be made."));
            return false;
        }
        QFile manifest(dir + QLatin1Char('/') + kManifest);
        // Without a readable manifest the folder has no entries, and its archives are treated as
        // new.
        if (manifest.open(QIODevice::ReadOnly))
            run->manifests.insert(relDir, QJsonDocument::fromJson(manifest.readAll()).object());
    }
    run->nfoList = state.NfoList;
    run->limits = LoadCheckSettings(state).limits;
    // The batch takes its archives from this list, which replaces whatever it held before.
    state.Dolist = archives;

    BatchPlan plan;
    plan.step = [run](StepContext& ctx) { publishOne(ctx, *run); };
    plan.ending = [&ui, run](const BatchTotals& totals) {
        // Pages always show the whole area: after an Abort only what was drawn is remembered,
        // so that the next run starts where this one stopped.
        if (!totals.ranThrough) {
            // Skips pages and the removal of leftovers, so the pages of the last full run stay as
            // they were.
            rememberDone(*run);
            ui.SetStatus(QStringLiteral("The web pages were not written: a new run goes on from where this one stopped."));
            return;
        }
        writePages(ui, *run);
        if (!run->failed)
            ui.SetStatus(QStringLiteral("Web pages written to ") + run->out + QStringLiteral("/index.html"));
    };
    return session.runBatch(std::move(plan));
}

void PublishWebPagesCommand(Session& session) {
    const QString area = session.ui.currentDir();
    const std::optional<QString> out =
        session.ui.chooseDirectory(QStringLiteral("Publish as Web Page Into?"), QStringLiteral("Publish"), area);
    // A cancelled or empty choice ends the command without a message.
    if (!out || out->isEmpty()) return;
    PublishWebPages(session, area, *out);
}

}  // namespace quarrow
