#pragma once

// "Publish as Web Page": static pages of a file area, one index.html (and index-2.html, ...
// for every further 500 archives) per directory under the output directory, each a table of
// the directory's archives: name (a relative link to the archive), size, date, test verdict,
// check findings, set, the description drawn in the VGA font (its text as the picture's alt
// text and in a copy for the browser's search), the NFO's first rows as a thumbnail that
// opens its whole picture, the SAUCE fields. A filter box in plain JavaScript narrows the rows offline. No
// archive is changed; a run over an area published before tests and draws only the archives
// that changed since (size or time).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "batch/Session.h"

namespace quarrow {

constexpr int kWebPageRows = 500;

// One archive's row.
struct WebRow {
    QString name;
    qint64 size = 0;
    QString date;     // yyyy-MM-dd HH:mm
    QString verdict;  // "good", "bad", "unsupported", ...
    QStringList findings;
    QString set;
    QString dizText;      // the description as text; empty when none
    QString dizPicture;   // file name in img/, empty when none
    int dizWidth = 0, dizHeight = 0;
    QString nfoPicture;
    int nfoWidth = 0, nfoHeight = 0;
    QString nfoThumbnail;  // the NFO's first rows, drawn 160 pixels wide on the page
    int nfoThumbnailHeight = 0;
    QString sauce;  // the SAUCE fields of the description or NFO, one line
    QString link;   // from the page to the archive, relative and URL-encoded
};

// The page of rows (the page-th of pages, from 1) of a directory titled title; subdirs are
// the subdirectories' names (each with an index.html of its own), up links to the parent's
// page when not empty. Every name and text is escaped.
QByteArray WebPageHtml(const QString& title, const QVector<WebRow>& rows, int page, int pages,
                       const QStringList& subdirs, bool up);
// A file name as one segment of a relative URL.
QString UrlSegment(const QString& name);
// "index.html", "index-2.html", ...
QString WebPageName(int page);

// Publishes area into outDir through the batch runner (progress, Abort, the summary line).
// False when it could not start (no archive in the area, outDir not writable).
bool PublishWebPages(Session& session, const QString& area, const QString& outDir);
// The window's command: the output directory chosen in the picker, the current directory
// published into it.
void PublishWebPagesCommand(Session& session);

}  // namespace quarrow
