/*
 * Reads and writes the code pages of archives as an array in the user settings and hands them to
 * the run's table in NameEncoding. Loading replaces that table in one go; remembering a choice
 * changes the table first, then rewrites the stored array whole.
 */
#include "core/NamePageSettings.h"

#include <QFileInfo>

#include <algorithm>

#include "core/UserSettings.h"

namespace quarrow {

namespace {

const QString kArray = QStringLiteral("names/pages");
const QString kArchive = QStringLiteral("archive");
const QString kPage = QStringLiteral("page");

}  // namespace

QList<QPair<QString, NameCodePage>> StoredNamePages(const AppState& state) {
    const auto ini = OpenUserSettings(state);
    QList<QPair<QString, NameCodePage>> pages;
    // Of a longer array, say 800 rows, only the first 500 are read, which are the latest.
    const int rows = std::min(ini->beginReadArray(kArray), kMaxNamePageChoices);
    for (int i = 0; i < rows; ++i) {
        ini->setArrayIndex(i);
        const QString archive = ini->value(kArchive).toString();
        const std::optional<NameCodePage> page = ParseNameCodePage(ini->value(kPage).toString());
        if (!archive.isEmpty() && page) pages.append({archive, *page});
    }
    ini->endArray();
    return pages;
}

void LoadNamePages(const AppState& state) {
    QList<QPair<QString, NameCodePage>> pages = StoredNamePages(state);
    // The latest is first: put in last, it wins over an older row of the same archive.
    std::reverse(pages.begin(), pages.end());
    ReplaceNameCodePages(pages);
}

void RememberNamePage(const AppState& state, const QString& archive, NameCodePage page) {
    SetNameCodePage(archive, page);
    const QString key = QFileInfo(archive).absoluteFilePath();
    QList<QPair<QString, NameCodePage>> pages = StoredNamePages(state);
    pages.removeIf([&](const auto& row) { return row.first == key; });
    // A CP437 choice leaves no row, yet the run's table holds it from the call above, so for this
    // run it also overrides a different default page.
    if (page != NameCodePage::Cp437) pages.prepend({key, page});
    while (pages.size() > kMaxNamePageChoices) pages.removeLast();
    const auto ini = OpenUserSettings(state);
    // Rows are stored under numbered keys: if they were not removed first, a list gone from 5 rows
    // to 4 would leave the fifth behind.
    ini->remove(kArray);
    ini->beginWriteArray(kArray, int(pages.size()));
    for (int i = 0; i < pages.size(); ++i) {
        ini->setArrayIndex(i);
        ini->setValue(kArchive, pages[i].first);
        ini->setValue(kPage, NameCodePageName(pages[i].second));
    }
    ini->endArray();
}

}  // namespace quarrow
