/*
 * Keeps the list of released archives in one table, releases, reached through Qt SQL in a local
 * SQLite file or on a PostgreSQL server. Opening goes through Catalogue::open, which hands server
 * names to openServer; both check the table's columns before they give out an object. Look-ups,
 * adds and listings then fetch the connection by its stored name. Prepared look-ups and the set of
 * known sizes are kept between calls, and add keeps that set current. Qt ties a connection to the
 * thread that made it, so a Catalogue is used on the thread that opened it.
 */
#include "batch/Catalogue.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace quarrow {

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// Qt keeps connections in one table for the whole process, and adding a name already there
// replaces the older connection. The counter gives each Catalogue a name of its own
// (quarrow-catalogue-0, then -1), so two can be open at once. Relaxed order is enough, as only
// uniqueness counts.
QString newConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("quarrow-catalogue-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A sentence for the user from what SQLite said.
QString explain(const QString& path, const QSqlError& error) {
    // The codes compared here are SQLite's result codes as text. PostgreSQL reports five-character
    // codes, which match none of them, so an error from a server ends in the last branch with the
    // driver's own words.
    const QString code = error.nativeErrorCode();
    QString why;
    if (code == QLatin1String("26") || code == QLatin1String("11"))
        why = QStringLiteral("the file is damaged or is not a database");
    else if (code == QLatin1String("5") || code == QLatin1String("6"))
        why = QStringLiteral("another program is using it (the database is locked); try again when it is done");
    else if (code == QLatin1String("14"))
        why = QStringLiteral("the file cannot be opened or created there");
    else if (code == QLatin1String("8"))
        why = QStringLiteral("the file is read-only");
    else
        why = error.text().trimmed();
    // Both texts go in with one call of arg: with two calls, a path that holds %2 would be taken
    // for the second placeholder.
    return QStringLiteral("The catalogue %1 cannot be used: %2.").arg(path, why);
}

// For statements whose rows nobody needs. The query is gone on return, so no open statement is
// left to hold a lock on the file.
bool run(QSqlDatabase& db, const QString& sql, QString* error, const QString& path) {
    QSqlQuery query(db);
    if (query.exec(sql)) return true;
    if (error) *error = explain(path, query.lastError());
    return false;
}

QString notACatalogue(const QString& path) {
    return QStringLiteral("The catalogue %1 cannot be used: it is a database, but not a catalogue of "
                          "releases.")
        .arg(path);
}

// A database of something else is not ours to add a table to: only an empty one becomes a
// catalogue.
bool isCatalogueOrEmpty(QSqlDatabase& db, const QString& path, QString* error) {
    // One row answers both questions: the first count takes in everything in the schema, the
    // second only a table named releases, as count skips the NULL that CASE gives for the rest. A
    // new file gives 0 and 0 and passes, a catalogue with two indexes 3 and 1 and passes, a
    // database with four other tables 4 and 0 and is refused.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*), count(CASE WHEN type = 'table' AND name = 'releases' "
                                   "THEN 1 END) FROM sqlite_master"))) {
        if (error) *error = explain(path, query.lastError());
        return false;
    }
    if (!query.next()) return true;
    if (query.value(0).toLongLong() == 0 || query.value(1).toLongLong() > 0) return true;
    if (error) *error = notACatalogue(path);
    return false;
}

}  // namespace

// The date is written in ISO form whatever the user's locale, without the time of day: "already
// released as a.zip on 2024-05-01".
QString AlreadyReleasedText(const CatalogueEntry& entry) {
    return QStringLiteral("already released as %1 on %2")
        .arg(entry.name, entry.added.date().toString(Qt::ISODate));
}

// The one place that tells the two kinds of catalogue apart. The comparison is case-sensitive, and
// any other text is taken for a file path.
bool IsServerCatalogue(const QString& path) {
    return path.startsWith(QLatin1String("postgresql://")) || path.startsWith(QLatin1String("postgres://"));
}

// A server is not asked: true here does not mean that its table has been made. Opening it with
// Mode::ReadOnly finds that out.
bool CatalogueExists(const QString& path) { return IsServerCatalogue(path) || QFileInfo::exists(path); }

std::unique_ptr<Catalogue> Catalogue::openServer(const QString& name, Mode mode, QString* error) {
    const QString driver = QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        if (error)
            *error = QStringLiteral("The catalogue %1 needs Qt's PostgreSQL driver, which is not installed "
                                    "(Debian package libqt6sql6-psql).")
                         .arg(name);
        return nullptr;
    }
    // The name is taken apart here instead of being passed on whole, so that its parts can be
    // checked before a connection is tried.
    const QUrl url(name, QUrl::StrictMode);
    const QString database = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains(QLatin1Char('/'))) {
        if (error)
            *error = QStringLiteral("The catalogue %1 cannot be used: a server catalogue is named "
                                    "postgresql://USER@HOST[:PORT]/DATABASE.")
                         .arg(name);
        return nullptr;
    }
    // A password kept in the settings would be a secret in the clear.
    if (!url.password().isEmpty()) {
        // The message goes to the user and perhaps into a log, so the name is shown with the
        // password taken out.
        if (error)
            *error = QStringLiteral("The catalogue %1 names a password: keep it in ~/.pgpass or PGPASSWORD "
                                    "instead.")
                         .arg(url.toString(QUrl::RemovePassword));
        return nullptr;
    }
    // Declared before db, so it is destroyed after it: on each early return below, the handle is
    // gone by the time the destructor closes and removes the connection.
    std::unique_ptr<Catalogue> catalogue(new Catalogue(name, newConnectionName()));
    catalogue->server_ = true;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, catalogue->connection_);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(database);
    // Without a user in the name, libpq picks one by its own rules, such as PGUSER or the login
    // name.
    if (!url.userName().isEmpty()) db.setUserName(url.userName());
    // In seconds, read by libpq: an unreachable host ends in an error instead of a long wait.
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("The catalogue %1 cannot be used: %2.").arg(name, db.lastError().text().trimmed());
        return nullptr;
    }
    if (mode == Mode::Create) {
        // Two programs making the table at once would collide inside the server's own
        // catalogue: the lock lets one of them go first.
        const QStringList statements = {
            QStringLiteral("SELECT pg_advisory_lock(7302001)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS releases (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, "
                           "size BIGINT NOT NULL, sha256 TEXT NOT NULL UNIQUE, description TEXT NOT NULL DEFAULT '', "
                           "added TEXT NOT NULL, content TEXT NOT NULL DEFAULT '', crc32 TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS releases_content ON releases(content)"),
            QStringLiteral("SELECT pg_advisory_unlock(7302001)")};
        // The lock belongs to the session, not to a transaction. When a statement fails, the
        // unlock is not reached, but the return destroys the Catalogue, and the server drops the
        // lock as the connection closes.
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                if (error)
                    *error = QStringLiteral("The catalogue %1 cannot be used: %2.")
                                 .arg(name, query.lastError().text().trimmed());
                return nullptr;
            }
        }
    }
    // LIMIT 0 checks that the table and its columns exist without reading a row. All seven columns
    // are asked for, so hasContent_ and hasCrc_ can keep their default of true. After Create, a
    // failure points to a releases table of another make, which IF NOT EXISTS left as it was.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT name, size, sha256, description, added, content, crc32 FROM releases LIMIT 0"))) {
        if (error)
            *error = mode == Mode::ReadOnly
                         ? QStringLiteral("The catalogue %1 does not exist yet: add releases to it first.").arg(name)
                         : notACatalogue(name);
        return nullptr;
    }
    return catalogue;
}

std::unique_ptr<Catalogue> Catalogue::open(const QString& path, Mode mode, QString* error) {
    if (IsServerCatalogue(path)) return openServer(path, mode, error);
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        if (error)
            *error = QStringLiteral("The catalogue needs Qt's SQLite driver, which is not installed "
                                    "(Debian package libqt6sql6-sqlite).");
        return nullptr;
    }
    const QFileInfo info(path);
    // Checked before SQLite sees the path, so that the user is told to add releases first and not
    // merely that the file cannot be opened.
    if (mode == Mode::ReadOnly && !info.exists()) {
        if (error) *error = QStringLiteral("The catalogue %1 does not exist yet: add releases to it first.").arg(path);
        return nullptr;
    }
    if (info.exists() && !info.isFile()) {
        if (error) *error = QStringLiteral("The catalogue %1 cannot be used: it is not a file.").arg(path);
        return nullptr;
    }

    // From here on, each early return destroys this object, and with it closes and unregisters the
    // connection.
    std::unique_ptr<Catalogue> catalogue(new Catalogue(path, newConnectionName()));
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, catalogue->connection_);
    db.setDatabaseName(path);
    // A program that holds the file gets a moment to finish before the catalogue gives up.
    db.setConnectOptions(mode == Mode::ReadOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY")
                                                : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        if (error) *error = explain(path, db.lastError());
        return nullptr;
    }
    // Opening reads nothing: the first statement tells a damaged file from a database.
    if (!run(db, QStringLiteral("PRAGMA schema_version"), error, path)) return nullptr;
    // Must come before CREATE TABLE, or another program's database would have gained a table by
    // the time it is refused.
    if (mode == Mode::Create && !isCatalogueOrEmpty(db, path, error)) return nullptr;
    if (mode == Mode::Create &&
        !run(db,
             QStringLiteral("CREATE TABLE IF NOT EXISTS releases ("
                            "id INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, "
                            "sha256 TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', "
                            "added TEXT NOT NULL, content TEXT NOT NULL DEFAULT '', "
                            "crc32 TEXT NOT NULL DEFAULT '')"),
             error, path))
        return nullptr;
    // Only the five columns that each catalogue has are required; content and crc32 may be lacking
    // and are dealt with next.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT name, size, sha256, description, added FROM releases LIMIT 0"))) {
        if (error) *error = notACatalogue(path);
        return nullptr;
    }
    // A catalogue from before the releases' contents and CRCs were kept gains the columns.
    for (const auto& [column, has] : {std::pair{QStringLiteral("content"), &catalogue->hasContent_},
                                      std::pair{QStringLiteral("crc32"), &catalogue->hasCrc_}}) {
        *has = QSqlQuery(db).exec(QStringLiteral("SELECT %1 FROM releases LIMIT 0").arg(column));
        // A read-only catalogue cannot be altered, so its flag stays false: findByContent then
        // finds nothing, and all() puts an empty text in place of the CRC.
        if (mode != Mode::Create || *has) continue;
        // SQLite accepts a new NOT NULL column only with a default that is not NULL. Rows already
        // there get the empty text, which stands for "not known".
        if (!run(db, QStringLiteral("ALTER TABLE releases ADD COLUMN %1 TEXT NOT NULL DEFAULT ''").arg(column), error,
                 path))
            return nullptr;
        *has = true;
    }
    // Has to follow the step that adds the columns, since one index is on content. The index on
    // sha256 is not unique, unlike the server's key, so a file that holds a hash twice still
    // opens; callers look a release up before they add it.
    if (mode == Mode::Create &&
        (!run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS releases_sha256 ON releases(sha256)"), error, path) ||
         !run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS releases_content ON releases(content)"), error, path)))
        return nullptr;
    return catalogue;
}

// The prepared queries go first, as they use the connection. The false below keeps Qt from opening
// a closed connection just to close it again.
Catalogue::~Catalogue() {
    byHash_.reset();
    byContent_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    // Outside the block on purpose: Qt wants no QSqlDatabase handle of this connection alive at
    // its removal, and warns that it is still in use otherwise.
    QSqlDatabase::removeDatabase(connection_);
}

std::optional<CatalogueEntry> Catalogue::findByHash(const QString& sha256, QString* error) const {
    return findBy(QStringLiteral("sha256"), sha256, error);
}

std::optional<CatalogueEntry> Catalogue::findByContent(const QString& content, QString* error) const {
    // Releases recorded without an identity all hold the empty text, so a search for it would
    // match the first of them, whatever its files.
    if (content.isEmpty() || !hasContent_) return std::nullopt;
    return findBy(QStringLiteral("content"), content, error);
}

std::optional<CatalogueEntry> Catalogue::find(const QString& sha256, const QString& content, QString* error) const {
    // An empty hash is passed over, so that a caller who knows only the content can still ask.
    if (!sha256.isEmpty())
        if (auto entry = findByHash(sha256, error)) return entry;
    // A failed look-up and "not found" both come back as nullopt; only the text in *error tells
    // them apart. It therefore has to be empty when find is called, or the search by content is
    // left out.
    if (error && !error->isEmpty()) return std::nullopt;
    return findByContent(content, error);
}

std::optional<CatalogueEntry> Catalogue::findBy(const QString& column, const QString& value, QString* error) const {
    // A column name cannot be bound as a value, so each column gets a statement of its own. This
    // is a reference to the member, set only after prepare succeeded: after a failure the next
    // call tries again.
    std::unique_ptr<QSqlQuery>& prepared = column == QLatin1String("sha256") ? byHash_ : byContent_;
    if (!prepared) {
        // ISO dates sort as text in order of time, and id settles a tie, so of several matches the
        // earliest is given: rows added 2023-01-05 and 2024-02-01 yield the one from 2023.
        auto made = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
        // column is one of two names of ours, never the user's text.
        if (!made->prepare(QStringLiteral("SELECT name, size, sha256, description, added FROM releases "
                                          "WHERE %1 = ? ORDER BY added, id LIMIT 1")
                               .arg(column))) {
            if (error) *error = explain(path_, made->lastError());
            return std::nullopt;
        }
        prepared = std::move(made);
    }
    QSqlQuery& query = *prepared;
    query.bindValue(0, value);
    if (!query.exec()) {
        if (error) *error = explain(path_, query.lastError());
        return std::nullopt;
    }
    if (!query.next()) {
        query.finish();
        return std::nullopt;
    }
    // content and crc32 are not read here, so they stay empty in the entry returned.
    CatalogueEntry entry;
    entry.name = query.value(0).toString();
    entry.size = query.value(1).toLongLong();
    entry.sha256 = query.value(2).toString();
    entry.description = query.value(3).toString();
    entry.added = QDateTime::fromString(query.value(4).toString(), Qt::ISODate);
    query.finish();  // the statement stays prepared, its read of the table ends
    return entry;
}

bool Catalogue::holdsSize(qint64 size, QString* error) const {
    // Read at the first call and answered from memory after that. Releases that another program
    // adds later are not in the set. After a failed read it stays unset, and the next call tries
    // again.
    if (!sizes_) {
        QSqlQuery query(QSqlDatabase::database(connection_, false));
        if (!query.exec(QStringLiteral("SELECT DISTINCT size FROM releases"))) {
            if (error) *error = explain(path_, query.lastError());
            return true;  // cannot tell: let the hash decide
        }
        // Set before the loop, so that a catalogue without releases has an empty set and is not
        // asked again each time.
        sizes_.emplace();
        while (query.next()) sizes_->insert(query.value(0).toLongLong());
    }
    return sizes_->contains(size);
}

std::optional<QSet<qint64>> Catalogue::sizes(QString* error) const {
    // holdsSize is called for its loading alone; the answer for size 0 is dropped. The error goes
    // to a text of its own, so that words already in the caller's *error are not taken for a
    // failure.
    QString failed;
    holdsSize(0, &failed);
    if (!failed.isEmpty() || !sizes_) {
        if (error) *error = failed;
        return std::nullopt;
    }
    return sizes_;
}

bool Catalogue::begin(QString* error) {
    // On a server each release is its own: other programs adding at the same time never wait
    // for a whole batch, and two batches in other orders cannot deadlock.
    return transactionStep(&QSqlDatabase::transaction, error);
}

// Needs a begin before it on a local file: SQLite refuses a commit without an open transaction.
bool Catalogue::commit(QString* error) {
    return transactionStep(&QSqlDatabase::commit, error);
}

bool Catalogue::transactionStep(bool (QSqlDatabase::*step)(), QString* error) {
    // On a server both steps succeed without doing anything. Each add commits by itself there, and
    // those made before a later failure stay.
    if (server_) return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if ((db.*step)()) return true;
    if (error) *error = explain(path_, db.lastError());
    // A commit that failed gives the whole batch up, not half of it.
    if (step == &QSqlDatabase::commit) db.rollback();
    return false;
}

// Does not look for the release first: a local file takes the same hash twice, so the caller has
// to search before adding. The values below are bound by position and must keep the order of the
// column list.
bool Catalogue::add(const CatalogueEntry& entry, QString* error, bool* inserted) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery query(db);
    // The server's unique key keeps a release once, whoever adds it at the same moment.
    query.prepare(QStringLiteral("INSERT INTO releases (name, size, sha256, description, added, content, crc32) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)") +
                  (server_ ? QStringLiteral(" ON CONFLICT (sha256) DO NOTHING") : QString()));
    query.addBindValue(entry.name);
    query.addBindValue(entry.size);
    query.addBindValue(entry.sha256);
    // An archive without a description has an empty one: a null text would be bound as NULL.
    query.addBindValue(entry.description.isNull() ? QStringLiteral("") : entry.description);
    query.addBindValue(entry.added.toString(Qt::ISODate));
    query.addBindValue(entry.content.isNull() ? QStringLiteral("") : entry.content);
    query.addBindValue(entry.crc32.isNull() ? QStringLiteral("") : entry.crc32);
    if (!query.exec()) {
        if (error) *error = explain(path_, query.lastError());
        return false;
    }
    // Only a set already loaded is extended; otherwise the first holdsSize reads the new row
    // anyway. If the transaction is given up later, the set holds a size too many, which costs a
    // hash but misses no release.
    if (sizes_) sizes_->insert(entry.size);
    // A conflict on the server is no error but an insert of 0 rows, and that is how it is noticed.
    // On a local file an insert that succeeded has added its row.
    if (inserted) *inserted = !server_ || query.numRowsAffected() > 0;
    return true;
}

std::optional<QVector<CatalogueEntry>> Catalogue::all(QString* error) const {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // The rows are read once from first to last, so Qt need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name, size, sha256, description, added, %1 FROM releases ORDER BY id")
                        .arg(hasCrc_ ? QStringLiteral("crc32") : QStringLiteral("''")))) {
        if (error) *error = explain(path_, query.lastError());
        return std::nullopt;
    }
    // An empty catalogue gives an empty list; nullopt is kept for errors.
    QVector<CatalogueEntry> entries;
    while (query.next()) {
        CatalogueEntry entry;
        entry.name = query.value(0).toString();
        entry.size = query.value(1).toLongLong();
        entry.sha256 = query.value(2).toString();
        entry.description = query.value(3).toString();
        entry.added = QDateTime::fromString(query.value(4).toString(), Qt::ISODate);
        entry.crc32 = query.value(5).toString();
        entries << entry;
    }
    return entries;
}

}  // namespace quarrow
