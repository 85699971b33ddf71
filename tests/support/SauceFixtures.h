#pragma once

// SAUCE trailers as art editors write them, for texts built by the tests.

#include <QByteArray>
#include <QStringList>

namespace quarrow::test {

struct SauceFields {
    QByteArray title = "Cool Tool";
    QByteArray author = "artist";
    QByteArray group = "GRP";
    QByteArray date = "19970401";
    quint8 dataType = 1, fileType = 1;  // Character, ANSi
    quint16 width = 0;
    quint8 flags = 0;
    QList<QByteArray> comments;
    bool endOfText = true;  // 0x1A before the comments and the record
    QByteArray fontName;    // TInfoS
};

inline QByteArray Padded(const QByteArray& bytes, int size) {
    return bytes.left(size) + QByteArray(size - qMin(size, int(bytes.size())), ' ');
}

// 0x1A, the COMNT block when there are comments, and the 128-byte record.
inline QByteArray SauceTrailer(const SauceFields& f, quint32 fileSize = 0) {
    QByteArray out;
    if (f.endOfText) out += '\x1A';
    if (!f.comments.isEmpty()) {
        out += "COMNT";
        for (const QByteArray& line : f.comments) out += Padded(line, 64);
    }
    QByteArray record = "SAUCE00";
    record += Padded(f.title, 35) + Padded(f.author, 20) + Padded(f.group, 20) + Padded(f.date, 8);
    for (int i = 0; i < 4; ++i) record += char((fileSize >> (8 * i)) & 0xFF);
    record += char(f.dataType);
    record += char(f.fileType);
    record += char(f.width & 0xFF);
    record += char(f.width >> 8);
    record += QByteArray(6, '\0');  // TInfo2..4
    record += char(f.comments.size());
    record += char(f.flags);
    record += f.fontName.left(22) + QByteArray(22 - qMin(22, int(f.fontName.size())), '\0');
    return out + record;
}

}  // namespace quarrow::test
