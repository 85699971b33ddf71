#pragma once

// SAUCE: the 128-byte metadata record art editors append to a text ("SAUCE00", title,
// author, group, date, sizes, flags), optionally after a block of comment lines ("COMNT")
// and the end-of-text byte 0x1A.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quarrow {

struct SauceRecord {
    QString title, author, group;
    QString date;  // CCYYMMDD as stored
    quint32 fileSize = 0;
    quint8 dataType = 0, fileType = 0;
    quint16 tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
    quint8 flags = 0;
    QString fontName;       // TInfoS
    QStringList comments;   // the COMNT lines, when the block is where the record says

    // Columns of a character text when the record gives them (ASCII, ANSI and the like), else 0.
    int width() const;
    bool iceColors() const { return flags & 0x01; }
    // 8 or 9 when the record asks for that letter spacing, else 0.
    int letterSpacing() const;
    // Whether the pixels are to be drawn 1.35 times as high as wide, as a DOS screen on a
    // 4:3 monitor showed them (the aspect ratio bits say "legacy").
    bool dosAspect() const { return ((flags >> 3) & 0x03) == 1; }
};

struct SauceSplit {
    QByteArray text;      // what comes before the trailer: the text itself
    QByteArray trailer;   // 0x1A, COMNT block and SAUCE record, byte for byte; may be empty
    std::optional<SauceRecord> record;
};

// Parts the bytes into the text and its trailer. The record is only taken where the format
// puts it, in the last 128 bytes; "SAUCE00" anywhere else is text. With cutAtEndOfText, the
// first 0x1A ends the text as it does on DOS (record or not), and what follows it is trailer
// as well; texts of two or four bytes a character hold 0x1A bytes inside their characters.
SauceSplit SplitSauce(const QByteArray& bytes, bool cutAtEndOfText = true);

// "Title: ...  Author: ...  Group: ...  Date: 1997-04-01  Width: 80  Flags: ..." with the
// fields the record fills.
QString SauceLine(const SauceRecord& record);

}  // namespace quarrow
