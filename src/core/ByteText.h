#pragma once

// Text whose bytes need not be UTF-8: configuration lines and the file system's names. Valid
// UTF-8 reads as itself; every other byte reads as U+DC80 plus the byte, a lone surrogate no
// valid text holds, so writing it back gives the same bytes (a Latin-1 path or a CP437 name
// survives a load and a save unchanged).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quarrow {

QString DecodeBytes(const QByteArray& bytes);
QByteArray EncodeBytes(const QString& text);
// True when text holds a byte that DecodeBytes could not read as UTF-8.
bool HoldsRawBytes(const QString& text);
// Every byte of a line from a program's output that is not wholly UTF-8 kept as its own
// raw character (ASCII as itself), so that no pair of CP437 bytes is read as one letter.
QString RawLine(const QByteArray& bytes);
// What a person sees of text with raw bytes: each raw byte as its CP437 character.
QString ShownAsCp437(const QString& text);

// The same with each raw byte as its Latin-1 character: the name a file of a Latin-1 system
// gets where a name must be valid text (an entry added to an archive).
QString ShownAsLatin1(const QString& text);

// Opens the file named by path's bytes (Qt would name it by UTF-8 and miss a name that is
// not); false with file's error text unset when it cannot be opened. Read-only.
bool OpenByBytes(QFile& file, const QString& path);
// True when path's bytes name a regular file (links followed).
bool IsFileByBytes(const QString& path);

}  // namespace quarrow
