#pragma once

// Archives built by the tests themselves, through libzip.

#include <QByteArray>
#include <QString>
#include <QVector>

#include "support/QtPrinters.h"

namespace quarrow::test {

struct FixtureEntry {
    QString name;  // '/' separates folders; a trailing '/' makes a folder entry
    QByteArray data;
    bool stored = false;  // stored instead of deflated
};

// Writes a new archive at path (replacing any file there); false on failure.
bool MakeZip(const QString& path, const QVector<FixtureEntry>& entries,
             const QByteArray& comment = {});
// A new archive with one entry of size bytes, pattern repeated, deflated as libzip reads
// it from a generator: a small file that unpacks to gigabytes, built without holding them.
// The entries of others follow it.
bool MakeZipWithLargeEntry(const QString& path, const QString& name, const QByteArray& pattern,
                           qint64 size, const QVector<FixtureEntry>& others = {});
// A new archive of one stored entry whose method number is changed to method afterwards
// in both headers: a ZIP that is whole but needs a method the reader may not have.
bool MakeZipWithMethod(const QString& path, const QString& name, const QByteArray& data,
                       quint16 method);
// Entry names of an archive in central-directory order, read through libzip; empty on error.
QStringList ZipEntryNames(const QString& path);
// The bytes of one entry, read through libzip; null when missing.
QByteArray ZipEntryData(const QString& path, const QString& name);
// The raw archive comment bytes, read through libzip.
QByteArray ZipComment(const QString& path);
// Whole file bytes, and writing bytes to a file (creating parent directories).
QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);
// Every name in dir (files, folders and links, hidden ones too), sorted.
QStringList EntriesIn(const QString& dir);
// Deterministic letters that deflate a little but not to nothing (about half their size).
QByteArray LetterNoise(int n, quint32 seed = 12345);
// Path of a corpus archive, e.g. Corpus("libzip-regress/broken.zip").
QString Corpus(const QString& relative);

}  // namespace quarrow::test
