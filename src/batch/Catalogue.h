#pragma once

// The catalogue of past releases: one SQLite file (through Qt SQL) holding every archive the
// user marked as released, with its name, size, SHA-256, description and the date it was
// added, so that a release going out a second time, renamed or not, is caught.

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

namespace quarrow {

struct CatalogueEntry {
    QString name;         // the archive's file name
    qint64 size = 0;
    QString sha256;       // lower-case hex
    QString description;  // as text
    QDateTime added;      // local time
    // The SHA-256 of its entries' names, sizes and CRCs (ContentIdentity): the same release
    // uploaded again under another zip comment, or packed again, has the same one. Empty
    // for releases recorded before it was kept.
    QString content;
    QString crc32;  // the archive file's, eight upper-case hex digits; empty when not known
};

// "already released as NAME on DATE"
QString AlreadyReleasedText(const CatalogueEntry& entry);

// A catalogue on a PostgreSQL server, named "postgresql://USER@HOST[:PORT]/DATABASE" (the
// password from ~/.pgpass or PGPASSWORD, as libpq reads them; never in the name).
bool IsServerCatalogue(const QString& path);
// There already: a file that exists, or any server.
bool CatalogueExists(const QString& path);

class Catalogue {
public:
    enum class Mode { ReadOnly, Create };

    // Opens the catalogue file; Create makes a new one when none is there. Null with *error
    // set to a sentence for the user when the file is missing (ReadOnly), damaged, not a
    // catalogue, locked by another program or cannot be opened.
    static std::unique_ptr<Catalogue> open(const QString& path, Mode mode, QString* error);
    static std::unique_ptr<Catalogue> openServer(const QString& url, Mode mode, QString* error);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The first release of that content; nullopt when there is none or on an error (*error
    // set then).
    std::optional<CatalogueEntry> findByHash(const QString& sha256, QString* error) const;
    // The first release of those files, whatever its comment, order or format.
    std::optional<CatalogueEntry> findByContent(const QString& content, QString* error) const;
    // By the file's hash, else by its files.
    std::optional<CatalogueEntry> find(const QString& sha256, const QString& content, QString* error) const;
    // Whether some release of that size is recorded: an archive of another size needs no
    // hash to be told apart. The sizes are read once.
    bool holdsSize(qint64 size, QString* error) const;
    // Every size recorded; nullopt (and *error set) when they cannot be read.
    std::optional<QSet<qint64>> sizes(QString* error) const;
    // *inserted (when given) is false when a release of that SHA-256 was there already: another
    // program added it in the meantime (a server's unique key keeps it once).
    bool add(const CatalogueEntry& entry, QString* error, bool* inserted = nullptr);
    // Every release, in the order they were added.
    std::optional<QVector<CatalogueEntry>> all(QString* error) const;
    // Adds between these are written to the disk once, at commit (one sync for a batch, not
    // three an archive); without them each add is its own.
    bool begin(QString* error);
    bool commit(QString* error);
    const QString& path() const { return path_; }

private:
    Catalogue(QString path, QString connection) : path_(std::move(path)), connection_(std::move(connection)) {}
    QString path_;
    QString connection_;
    bool server_ = false;
    bool hasContent_ = true;
    bool hasCrc_ = true;  // a catalogue opened read-only from before the column has none
    std::optional<CatalogueEntry> findBy(const QString& column, const QString& value, QString* error) const;
    // begin or commit on the local file (a server's releases are each their own).
    bool transactionStep(bool (QSqlDatabase::*step)(), QString* error);
    mutable std::optional<QSet<qint64>> sizes_;
    // The look-ups prepared once: a check asks once or twice for each of its archives.
    mutable std::unique_ptr<QSqlQuery> byHash_;
    mutable std::unique_ptr<QSqlQuery> byContent_;
};

}  // namespace quarrow
