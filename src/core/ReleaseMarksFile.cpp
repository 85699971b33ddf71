/*
 * Keeps the check marks between sessions as one JSON object keyed by archive path. Loading never
 * looks at the archives themselves, so a loaded mark is only current once MarkStillHolds has
 * compared it with the archive's size and time. Saving makes that comparison against the disk,
 * which drops the entries of changed or vanished archives from the file.
 */
#include "core/ReleaseMarksFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quarrow {

QString ReleaseMarksPath(const AppState& state) {
    return QDir(state.ConfigDir).filePath(QStringLiteral("release-marks.json"));
}

// A negative size means no archive state was recorded, and such a mark holds for any archive.
bool MarkStillHolds(const ReleaseMarks& mark, qint64 size, const QDateTime& modified) {
    return mark.size < 0 || (mark.size == size && mark.modified == modified);
}

QHash<QString, ReleaseMarks> LoadReleaseMarks(const AppState& state) {
    QHash<QString, ReleaseMarks> marks;
    QFile file(ReleaseMarksPath(state));
    if (!file.open(QIODevice::ReadOnly)) return marks;
    // Malformed JSON parses to a null document, whose object is empty, so it ends as no marks.
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QJsonObject o = it.value().toObject();
        ReleaseMarks m;
        m.diz = o.value(QStringLiteral("diz")).toString();
        m.nfo = o.value(QStringLiteral("nfo")).toString();
        m.set = o.value(QStringLiteral("set")).toString();
        m.dupe = o.value(QStringLiteral("dupe")).toString();
        // The -1 stands in for a missing or non-numeric size, which the test below then rejects.
        m.size = qint64(o.value(QStringLiteral("size")).toDouble(-1));
        m.modified = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("modified")).toDouble()));
        // A mark without its archive's size could never be told stale.
        if (m.size >= 0) marks.insert(it.key(), m);
    }
    return marks;
}

bool SaveReleaseMarks(const AppState& state, const QHash<QString, ReleaseMarks>& marks) {
    QJsonObject all;
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
        const ReleaseMarks& m = it.value();
        const QFileInfo info(it.key());
        // The negative size is tested first because MarkStillHolds would accept it.
        if (m.size < 0 || !info.isFile() || !MarkStillHolds(m, info.size(), info.lastModified())) continue;
        all.insert(it.key(), QJsonObject{{QStringLiteral("diz"), m.diz},
                                         {QStringLiteral("nfo"), m.nfo},
                                         {QStringLiteral("set"), m.set},
                                         {QStringLiteral("dupe"), m.dupe},
                                         {QStringLiteral("size"), double(m.size)},
                                         {QStringLiteral("modified"), double(m.modified.toMSecsSinceEpoch())}});
    }
    QSaveFile file(ReleaseMarksPath(state));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed write needs no test here: commit() then returns false and the former file stays.
    file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    return file.commit();
}

}  // namespace quarrow
