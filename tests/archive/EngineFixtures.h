#pragma once

// The real libzip engine with its events recorded, and byte-level helpers that make
// the damaged archives the engine tests need.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "archive/ZipEngine.h"

namespace quarrow::test {

struct RecordedEngine {
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::vector<std::pair<QString, qint16>> skips;
    std::vector<ListingEntry> rows;
    std::vector<StatusInfo> statuses;
    QStringList replaceAsked;
    // Answers the Replace event; by default replace.
    std::function<ReplaceReply(const QString&)> answerReplace = [](const QString&) {
        return ReplaceReply::Replace;
    };
    // Runs inside every Status event, as the window's handler would.
    std::function<void(const StatusInfo&)> onStatus;

    RecordedEngine() {
        engine->SkippingFile = [this](const QString& name, qint16 reason) {
            skips.emplace_back(name, reason);
        };
        engine->Listing = [this](const ListingEntry& e) { rows.push_back(e); };
        engine->Status = [this](const StatusInfo& s) {
            statuses.push_back(s);
            if (onStatus) onStatus(s);
        };
        engine->Replace = [this](const QString& path) {
            replaceAsked << path;
            return answerReplace(path);
        };
    }
    ZipEngine* operator->() { return engine.get(); }
    QStringList rowNames() const {
        QStringList names;
        for (const auto& r : rows) names << r.EntryName;
        return names;
    }
    qint16 reasonFor(const QString& name) const {
        for (const auto& s : skips)
            if (s.first == name) return s.second;
        return -1;
    }
};

inline void PutLe16(QByteArray& bytes, qsizetype at, quint16 v) {
    bytes[at] = char(v & 0xff);
    bytes[at + 1] = char(v >> 8);
}
inline void PutLe32(QByteArray& bytes, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xff);
}

// Sets the uncompressed size of the first entry in its local header and the central
// directory, so that both agree and only the data tells the truth.
inline void SetFirstEntrySize(QByteArray& zip, quint32 size) {
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    PutLe32(zip, local + 22, size);
    PutLe32(zip, central + 24, size);
}

// Offset of the first entry's data (after its local header).
inline qsizetype FirstEntryData(const QByteArray& zip) {
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const int nameLength = quint8(zip[local + 26]) | quint8(zip[local + 27]) << 8;
    const int extraLength = quint8(zip[local + 28]) | quint8(zip[local + 29]) << 8;
    return local + 30 + nameLength + extraLength;
}

// What this thread has handed to write() so far, -1 where it is not told. (The process's
// figure takes in the children it has waited for: the tool's own writes.)
inline qint64 BytesWrittenByThisThread() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Files and folders under dir, hidden ones included, '/' after a folder.
inline QStringList TreeOf(const QString& dir) {
    QStringList tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        tree << QDir(dir).relativeFilePath(p) + (QFileInfo(p).isDir() ? "/" : "");
    }
    tree.sort();
    return tree;
}

}  // namespace quarrow::test
