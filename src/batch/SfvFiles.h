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
    enum class Status { Ok, Bad, Missing, Unlisted };
    Status status = Status::Ok;
    QString name;  // as listed (or, unlisted, the file's name)
    QString path;  // the file on disk; empty when missing
    quint32 expected = 0;
    quint32 actual = 0;
};

// "OK", "BAD", "MISSING", "not listed".
QString SfvStatusText(SfvVerdict::Status status);

// Every listed file, in the file's order (a name is looked up exactly, then without regard to
// case), then the files of the directory that it does not list: release files, not the SFV
// files themselves, NFO, descriptions or hidden files. Empty with *error set when the SFV
// file cannot be read.
// known holds CRCs already taken of files, by absolute path; they are not read again.
QVector<SfvVerdict> VerifySfv(const QString& sfvPath, QString* error,
                              const QHash<QString, quint32>* known = nullptr);

// Writes an SFV file listing the files (by their path relative to its directory), replacing
// it only once it is complete. false with *error set when a file cannot be read or the SFV
// file cannot be written.
bool CreateSfv(const QString& sfvPath, const QStringList& files, QString* error);

}  // namespace quarrow
