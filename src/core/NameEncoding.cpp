/*
 * Turns the raw bytes of entry names into text and keeps the code page to do it with. Two kinds of
 * state sit side by side: a table of choices by absolute path, shared by the threads behind a
 * read-write lock, and a thread_local page that a NameCodePageScope sets and puts back. Nothing
 * here carries a choice from the table to the thread's page, so a reading has to look it up with
 * NameCodePageFor and open a scope with it before CurrentNameCodePage gives it.
 */
#include "core/NameEncoding.h"

#include <iconv.h>

#include <QFileInfo>
#include <QHash>
#include <QReadWriteLock>
#include <cerrno>

#include "core/Cp437.h"

namespace quarrow {

namespace {

QReadWriteLock choicesLock;
QHash<QString, NameCodePage> choices;
NameCodePage defaultPage = NameCodePage::Cp437;
// Each thread starts at CP437, whatever page the thread that started it is using.
thread_local NameCodePage current = NameCodePage::Cp437;

const char* IconvName(NameCodePage page) {
    switch (page) {
        case NameCodePage::Cp850: return "IBM850";
        case NameCodePage::Cp866: return "IBM866";
        case NameCodePage::Cp932: return "CP932";
        default: return nullptr;
    }
}

QString ThroughIconv(const QByteArray& bytes, const char* from) {
    iconv_t cd = iconv_open("UTF-32LE", from);
    // A page the iconv library does not know still yields text, read as CP437.
    if (cd == iconv_t(-1)) return cp437ToUnicode(bytes);
    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char32_t buffer[64];
        char* to = reinterpret_cast<char*>(buffer);
        size_t toLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        const size_t got = (sizeof buffer - toLeft) / sizeof(char32_t);
        // E2BIG only means the buffer is full: a 100-byte CP866 name gives 64 characters on the
        // first pass and 36 on the second. What was converted before an error is kept too.
        out += QString::fromUcs4(buffer, qsizetype(got));
        if (r == size_t(-1) && errno != E2BIG) {
            // A byte the page has no character for, or a sequence cut short.
            out += QChar(0xFFFD);
            // iconv leaves in at the start of the bad sequence, so stepping over one byte is what
            // lets the loop end. The call with null pointers puts the converter back in its
            // initial state.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

QString NameCodePageName(NameCodePage page) {
    switch (page) {
        case NameCodePage::Cp437: return QStringLiteral("CP437");
        case NameCodePage::Cp850: return QStringLiteral("CP850");
        case NameCodePage::Cp866: return QStringLiteral("CP866");
        case NameCodePage::Cp932: return QStringLiteral("CP932");
        case NameCodePage::Latin1: return QStringLiteral("Latin-1");
    }
    return QStringLiteral("CP437");
}

std::optional<NameCodePage> ParseNameCodePage(const QString& text) {
    QString t = text.trimmed().toLower();
    // Dashes go before the prefix is tested, so "CP-866" becomes "866" and "ISO-8859-1" becomes
    // "iso88591".
    t.remove(QLatin1Char('-'));
    if (t.startsWith(QLatin1String("cp"))) t = t.mid(2);
    if (t == QLatin1String("437")) return NameCodePage::Cp437;
    if (t == QLatin1String("850")) return NameCodePage::Cp850;
    if (t == QLatin1String("866")) return NameCodePage::Cp866;
    if (t == QLatin1String("932") || t == QLatin1String("shiftjis") || t == QLatin1String("sjis"))
        return NameCodePage::Cp932;
    if (t == QLatin1String("latin1") || t == QLatin1String("iso88591")) return NameCodePage::Latin1;
    return std::nullopt;
}

QString DecodeName(const QByteArray& bytes, NameCodePage page) {
    switch (page) {
        case NameCodePage::Cp437: return cp437ToUnicode(bytes);
        case NameCodePage::Latin1: return QString::fromLatin1(bytes);
        default: return ThroughIconv(bytes, IconvName(page));
    }
}

void SetNameCodePage(const QString& archive, NameCodePage page) {
    const QString key = QFileInfo(archive).absoluteFilePath();
    QWriteLocker lock(&choicesLock);
    choices.insert(key, page);
}

void ReplaceNameCodePages(const QList<QPair<QString, NameCodePage>>& pages) {
    // Built before the lock is taken, so readers wait only for the move. Of two rows for one
    // archive the later one wins.
    QHash<QString, NameCodePage> replaced;
    for (const auto& [archive, page] : pages) replaced.insert(QFileInfo(archive).absoluteFilePath(), page);
    QWriteLocker lock(&choicesLock);
    choices = std::move(replaced);
}

void SetDefaultNameCodePage(NameCodePage page) {
    QWriteLocker lock(&choicesLock);
    defaultPage = page;
}

NameCodePage NameCodePageFor(const QString& archive) {
    if (archive.isEmpty()) return defaultPage;
    const QString key = QFileInfo(archive).absoluteFilePath();
    QReadLocker lock(&choicesLock);
    return choices.value(key, defaultPage);
}

NameCodePage CurrentNameCodePage() {
    return current;
}

// Scopes nest: each one remembers the page it found, so they must end in reverse order and on the
// thread they began on.
NameCodePageScope::NameCodePageScope(NameCodePage page) : saved_(current) {
    current = page;
}

NameCodePageScope::~NameCodePageScope() {
    current = saved_;
}

}  // namespace quarrow
