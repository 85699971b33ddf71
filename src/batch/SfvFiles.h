#pragma once

// Verifying a directory's SFV file against the files beside it, and writing one.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace quarrow {

// CRC-32 of the file's bytes; nullopt (and *error set) when it cannot be read.
std::optional<quint32> Crc32OfFile(const QString& path, QString* error = nullptr);

struct SfvVerdict {
    enum class Status { Ok, Bad, Missing, Unlisted, Outside };
    Status status = Status::Ok;
    QString name;  // as listed (or, unlisted, the file's name)
    QString path;  // the file on disk; empty when missing
    quint32 expected = 0;
    quint32 actual = 0;
};

// "OK", "BAD", "MISSING", "not listed", "outside the SFV's folder, not read".
QString SfvStatusText(SfvVerdict::Status status);

// Whether a name an SFV file lists stays in the SFV file's folder (or below it): not an
// absolute path, a drive, or a way out through "..".
bool InSfvFolder(const QString& name);

// Every listed file, in the file's order (a name is looked up exactly, then without regard to
// case; one outside the SFV file's folder is not read), then the files of the directory that it does not list: release files, not the SFV
// files themselves, NFO, descriptions or hidden files. Empty with *error set when the SFV
// file cannot be read.
// known holds CRCs already taken of files, by absolute path; they are not read again.
QVector<SfvVerdict> VerifySfv(const QString& sfvPath, QString* error,
                              const QHash<QString, quint32>* known = nullptr);

// Writes an SFV file listing the files (by their path relative to its directory), replacing
// it only once it is complete. false with *error set when a file lies outside its directory,
// cannot be read, or the SFV file cannot be written.
bool CreateSfv(const QString& sfvPath, const QStringList& files, QString* error);

}  // namespace quarrow
