#pragma once

// The code page of entry names an archive stores as bytes without saying which (a ZIP name
// without the UTF-8 flag, an ARJ, LHA, ARC or RAR 2 name): CP437 as DOS wrote them, unless
// the user chose another for that archive (CP850, CP866, CP932, Latin-1) in the preview's
// menu or with quarrow-cli --name-encoding. The choice holds for every reading of the
// archive: contents, extraction, listing and checks, on any thread; the window's choices are
// kept across runs (NamePageSettings.h).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace quarrow {

enum class NameCodePage { Cp437, Cp850, Cp866, Cp932, Latin1 };

// "CP437", "CP850", "CP866", "CP932", "Latin-1".
QString NameCodePageName(NameCodePage page);
// Those names, case and a missing "CP" aside ("cp866", "866", "latin1"); none for others.
std::optional<NameCodePage> ParseNameCodePage(const QString& text);

// The bytes of a name in the code page; a byte that cannot be read becomes U+FFFD.
QString DecodeName(const QByteArray& bytes, NameCodePage page);

// The choices, kept for the run of the program; an archive is known by its absolute path.
void SetNameCodePage(const QString& archive, NameCodePage page);
// Puts these choices (archive path, page) in place of all the run's choices.
void ReplaceNameCodePages(const QList<QPair<QString, NameCodePage>>& pages);
// The page of archives without a choice of their own (CP437 unless set).
void SetDefaultNameCodePage(NameCodePage page);
NameCodePage NameCodePageFor(const QString& archive);

// The page of the reading in progress on this thread, as the format engine set it for the
// archive it reads: the name decoders of the engines use it.
NameCodePage CurrentNameCodePage();
class NameCodePageScope {
public:
    explicit NameCodePageScope(NameCodePage page);
    ~NameCodePageScope();
    NameCodePageScope(const NameCodePageScope&) = delete;
    NameCodePageScope& operator=(const NameCodePageScope&) = delete;

private:
    NameCodePage saved_;
};

}  // namespace quarrow
