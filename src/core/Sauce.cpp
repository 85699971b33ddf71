#include "core/Sauce.h"

#include "core/Cp437.h"

namespace quarrow {

namespace {

constexpr qsizetype kRecordSize = 128;
constexpr qsizetype kCommentLineSize = 64;

// A field of the record: CP437, padded with blanks or NULs.
QString field(const QByteArray& record, qsizetype offset, qsizetype length) {
    QByteArray bytes = record.mid(offset, length);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    while (bytes.endsWith(' ')) bytes.chop(1);
    return cp437ToUnicode(bytes);
}

quint16 word(const QByteArray& record, qsizetype offset) {
    return quint16(quint8(record[offset]) | quint8(record[offset + 1]) << 8);
}

}  // namespace

int SauceRecord::width() const {
    // Character texts (ASCII, ANSI, ANSiMation, PCBoard, Avatar, TundraDraw) give their
    // columns in TInfo1; RIP, HTML and source text have none. Binary text is two columns
    // per unit of its file type.
    if (dataType == 1 && fileType != 3 && fileType != 6 && fileType != 7) return tinfo1;
    if (dataType == 5) return fileType * 2;
    if (dataType == 6) return tinfo1;
    return 0;
}

int SauceRecord::letterSpacing() const {
    switch ((flags >> 1) & 0x03) {
        case 1:
            return 8;
        case 2:
            return 9;
        default:
            return 0;
    }
}

SauceSplit SplitSauce(const QByteArray& bytes, bool cutAtEndOfText) {
    SauceSplit split;
    qsizetype cut = bytes.size();
    const qsizetype at = bytes.size() - kRecordSize;
    if (at >= 0 && QByteArrayView(bytes).sliced(at, 7) == "SAUCE00") {
        const QByteArray raw = bytes.mid(at);
        SauceRecord record;
        record.title = field(raw, 7, 35);
        record.author = field(raw, 42, 20);
        record.group = field(raw, 62, 20);
        record.date = field(raw, 82, 8);
        record.fileSize = quint32(word(raw, 90)) | quint32(word(raw, 92)) << 16;
        record.dataType = quint8(raw[94]);
        record.fileType = quint8(raw[95]);
        record.tinfo1 = word(raw, 96);
        record.tinfo2 = word(raw, 98);
        record.tinfo3 = word(raw, 100);
        record.tinfo4 = word(raw, 102);
        const int commentLines = quint8(raw[104]);
        record.flags = quint8(raw[105]);
        record.fontName = field(raw, 106, 22);
        cut = at;
        // The comment block sits right before the record; where it is not, the count is
        // wrong and the bytes there are text.
        const qsizetype block = at - 5 - commentLines * kCommentLineSize;
        if (commentLines > 0 && block >= 0 &&
            QByteArrayView(bytes).sliced(block, 5) == "COMNT") {
            for (int line = 0; line < commentLines; ++line)
                record.comments << field(bytes, block + 5 + line * kCommentLineSize,
                                         kCommentLineSize);
            cut = block;
        }
        split.record = record;
    }
    // The text ends at its first end-of-text byte, as DOS reads it.
    const qsizetype eof = cutAtEndOfText ? QByteArrayView(bytes).first(cut).indexOf('\x1A') : -1;
    if (eof >= 0) cut = eof;
    split.text = bytes.first(cut);
    split.trailer = bytes.sliced(cut);
    return split;
}

QString SauceLine(const SauceRecord& record) {
    QStringList parts;
    const auto add = [&parts](const char* name, const QString& value) {
        if (!value.isEmpty()) parts << QString::fromLatin1(name) + QStringLiteral(": ") + value;
    };
    add("Title", record.title);
    add("Author", record.author);
    add("Group", record.group);
    QString date = record.date;
    if (date.size() == 8) date = date.left(4) + u'-' + date.mid(4, 2) + u'-' + date.mid(6);
    add("Date", date);
    if (record.width() > 0) add("Width", QString::number(record.width()));
    QStringList flags;
    if (record.iceColors()) flags << QStringLiteral("iCE colours");
    if (record.letterSpacing() > 0)
        flags << QStringLiteral("%1-pixel font").arg(record.letterSpacing());
    if (record.dosAspect()) flags << QStringLiteral("DOS aspect");
    if (!record.fontName.isEmpty()) flags << record.fontName;
    add("Flags", flags.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("  "));
}

}  // namespace quarrow
