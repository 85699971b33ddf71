#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "core/Rows.h"

namespace quarrow {

inline const QString kZipPattern = QStringLiteral("*.ZIP");

// Digits grouped by three with the locale's separator; empty for 0.
QString SizeText(qint64 n);
// The attribute value's text ("Normal", "ReadOnly-Archive", ... or "ERR: n").
QString AttributeText(int attributes);
// Attributes of a file on this platform: read-only 1, hidden 2, archive 32.
// Read-only: the user may not write it; hidden: a dot name; archive: every regular file;
// never system. A missing file gives 0.
int FileAttributes(const QString& path);
int FileAttributes(const QFileInfo& info);
// The general date-and-time text of the file table and of the prompts: the locale's short
// date and its time to the second, e.g. "1/5/24 3:04:05 PM".
QString DateTimeText(const QDateTime& when);
// The short date-and-time text of the bad-archive table, e.g. "1/5/24 3:04 PM".
QString ShortDateTimeText(const QDateTime& when);

// The file listing: the names of dir's files (never directories) matching pattern (or any
// of several separated by ';') without regard to case, hidden and read-only ones included, sorted without regard to
// case.
QStringList ListFiles(const QString& dir, const QString& pattern = kZipPattern);
// Whether a file name is one ListFiles lists for pattern.
bool MatchesListPattern(const QString& name, const QString& pattern);

// One row per listed name that still exists; progress(done, total) is called as rows are
// built so a window can move a bar and take input.
QVector<FileRow> ScanRows(const QString& dir, const QStringList& names,
                          const std::function<void(int, int)>& progress = {});

// A byte total as the labels show it: the grouped byte count and, from 1 KiB on, the size in
// binary units, e.g. "1,234,567 bytes (1.2 MiB)"; "0 bytes" for none.
QString ByteTotalText(qint64 bytes);
// "Total:" label: the count and the byte total, e.g. " 3 Files 1,234 bytes (1.2 KiB)".
QString TotalsText(const QVector<FileRow>& rows);

}  // namespace quarrow
