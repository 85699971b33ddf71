/*
 * Cuts two help texts into pages, adds a page of shortcuts read from the actions themselves, and
 * shows them in a window with a searchable contents list. Each list item carries the index of its
 * page, and a search only hides items, so list and pages stay matched. A change of the current
 * item loads a page: the constructor, a search and the step to the next hit set the current row,
 * and the handler connected in the constructor shows the page and marks the searched words. Where
 * the row stays the same, that handler does not run and the cursor is moved directly.
 */
#include "ui/HelpWindow.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quarrow {

namespace {

// The README's user part ends where the developers' begins.
const QStringList kDeveloperHeadings{QStringLiteral("## Benchmarks"),
                                     QStringLiteral("## Fuzzing and sanitizers"),
                                     QStringLiteral("## Layout of the code")};

// A resource that cannot be opened gives an empty text, from which the page cutters make no pages,
// so the help opens with the others.
QString readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The README's sections up to the developers' part, one page a "##" heading; pictures are
// left out (they show the window the user has in front of them).
QVector<HelpPage> readmePages(const QString& readme) {
    QVector<HelpPage> pages;
    HelpPage page;
    page.title = QStringLiteral("Quarrow");
    bool inCode = false;
    const QStringList lines = readme.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Inside a code block a line with "## " can be a comment of the example, so headings, the
        // developers' part and pictures are looked for only outside. A block left open would run
        // all later sections into one page.
        if (line.startsWith(QLatin1String("```"))) inCode = !inCode;
        if (!inCode && kDeveloperHeadings.contains(line.trimmed())) break;
        // A heading closes the page before it; text before the first one becomes the page titled
        // "Quarrow", or no page if it is blank. The heading line itself goes on to the append
        // below, so the page shows its own heading.
        if (!inCode && line.startsWith(QLatin1String("## "))) {
            if (!page.markdown.trimmed().isEmpty()) pages << page;
            page = HelpPage{line.mid(3).trimmed(), QString(), QString()};
        }
        if (!inCode && line.trimmed().startsWith(QLatin1String("!["))) continue;
        page.markdown += line + QLatin1Char('\n');
    }
    // A page is stored only when the next heading comes, so the last one is stored here, also
    // after the break at the developers' part.
    if (!page.markdown.trimmed().isEmpty()) pages << page;
    return pages;
}

// readme.txt's numbered sections ("1. THE MAIN WINDOW" over a line of dashes), each a page;
// what comes before the first is the introduction.
QVector<HelpPage> readmeTxtPages(const QString& text) {
    // Allows one leading space, then capitals, spaces, commas, apostrophes and hyphens. A title
    // with a digit or a small letter starts no page and stays in the text of the one before.
    static const QRegularExpression heading(QStringLiteral("^ ?\\d+\\. [A-Z][A-Z ,'-]+$"));
    QVector<HelpPage> pages;
    HelpPage page{QStringLiteral("Help: introduction"), QString(), QString()};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Without the dashes directly below, a numbered line in capitals is plain text. The bounds
        // test keeps the look ahead from passing the last line.
        const bool underlined = i + 1 < lines.size() && lines[i + 1].startsWith(QLatin1String("---"));
        if (underlined && heading.match(line).hasMatch()) {
            if (!page.plain.trimmed().isEmpty()) pages << page;
            QString title = line.trimmed();
            // "1. THE MAIN WINDOW" -> "1. The main window"
            const qsizetype dot = title.indexOf(QLatin1String(". "));
            // Here dot is 1: left(3) keeps "1. ", mid(3, 1) keeps the "T", and the rest from
            // position 4 is lowered.
            title = title.left(dot + 2) + title.mid(dot + 2, 1) + title.mid(dot + 3).toLower();
            page = HelpPage{QStringLiteral("Help ") + title, QString(), QString()};
        }
        page.plain += line + QLatin1Char('\n');
    }
    if (!page.plain.trimmed().isEmpty()) pages << page;
    return pages;
}

QString menuText(const QAction* action) {
    QString text = action->text();
    // "&File" -> "File"; "&&" stays one "&".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pairs had to be put aside first, since this removes every "&" left: "Save && E&xit" ends
    // as "Save & Exit".
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

}  // namespace

QString ShortcutTable(const QList<QAction*>& actions) {
    QString table = QStringLiteral("| Keys | Command |\n|---|---|\n");
    for (const QAction* action : actions) {
        // Null entries in the list are allowed and passed over.
        if (!action || action->shortcuts().isEmpty()) continue;
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        QString text = menuText(action);
        // A bare "|" would end the table cell in Markdown.
        text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        table += QStringLiteral("| ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" | ") +
                 text + QStringLiteral(" |\n");
    }
    return table;
}

// The shortcuts page is added whatever the two texts hold, so the result is never empty. README
// pages and shortcuts fill markdown, readme.txt pages fill plain, and showPage() chooses the
// display by that.
QVector<HelpPage> BuildHelpPages(const QString& readme, const QString& readmeTxt,
                                 const QList<QAction*>& actions) {
    QVector<HelpPage> pages = readmePages(readme);
    pages << HelpPage{
        QStringLiteral("Keyboard shortcuts"),
        QStringLiteral("# Keyboard shortcuts\n\nThe keys of the menu commands and toolbar "
                       "buttons, as the program has them now:\n\n") +
            ShortcutTable(actions) +
            QStringLiteral("\nIn the file table: the arrow keys move the row (the row that "
                           "rests is previewed), Shift and Ctrl with them highlight rows or "
                           "move the focus frame alone, Home and End go to the first and last "
                           "row, Enter previews the row with the focus frame, Delete deletes "
                           "the highlighted files. Tab and Shift+Tab move between the panes; "
                           "Esc aborts a running batch.\n"),
        QString()};
    pages += readmeTxtPages(readmeTxt);
    return pages;
}

QVector<HelpPage> HelpWindow::programPages(const QList<QAction*>& actions) {
    return BuildHelpPages(readResource(QStringLiteral(":/help/README.md")),
                          readResource(QStringLiteral(":/help/readme.txt")), actions);
}

HelpWindow::HelpWindow(QVector<HelpPage> pages, QWidget* parent)
    : QWidget(parent, Qt::Window), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quarrow Help"));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("HelpSearch"));
    search_->setPlaceholderText(QStringLiteral("Search the help"));
    search_->setClearButtonEnabled(true);
    found_ = new QLabel(this);
    found_->setObjectName(QStringLiteral("HelpFound"));
    contents_ = new QListWidget(this);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenExternalLinks(true);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(search_);
    leftLayout->addWidget(found_);
    leftLayout->addWidget(contents_, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);

    for (int i = 0; i < pages_.size(); ++i) {
        auto* item = new QListWidgetItem(pages_[i].title, contents_);
        // The page is found by this index, not by the item's row or title.
        item->setData(Qt::UserRole, i);
    }
    // Clicks, arrow keys and setCurrentRow() all come through here. The new text starts with the
    // cursor at its beginning, so find() marks the first place. The item is null when the list has
    // no current one.
    connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item) return;
        showPage(item->data(Qt::UserRole).toInt());
        if (!search_->text().trimmed().isEmpty())
            browser_->find(search_->text().trimmed());
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& words) { search(words); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    resize(1000, 660);
    // Must follow the connection above, as the handler is what shows the first page.
    if (!pages_.isEmpty()) contents_->setCurrentRow(0);
}

// An index out of range leaves the shown page as it is. The current row of the contents list is
// not moved here, and findNext() counts from that row; setting the row does both.
void HelpWindow::showPage(int index) {
    if (index < 0 || index >= pages_.size()) return;
    shown_ = index;
    const HelpPage& page = pages_[index];
    // Both kinds of page share one document, so each branch sets the font before loading;
    // otherwise a README page opened after a readme.txt page would keep the fixed pitch.
    if (!page.markdown.isEmpty()) {
        browser_->document()->setDefaultFont(font());
        browser_->setMarkdown(page.markdown);
    } else {
        browser_->document()->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        browser_->setPlainText(page.plain);
    }
}

QStringList HelpWindow::listedTitles() const {
    QStringList titles;
    for (int i = 0; i < contents_->count(); ++i)
        if (!contents_->item(i)->isHidden()) titles << contents_->item(i)->text();
    return titles;
}

QString HelpWindow::shownTitle() const {
    return shown_ >= 0 ? pages_[shown_].title : QString();
}

void HelpWindow::search(const QString& words) {
    const QString wanted = words.trimmed();
    int hits = 0;
    int first = -1;
    for (int i = 0; i < contents_->count(); ++i) {
        const HelpPage& page = pages_[contents_->item(i)->data(Qt::UserRole).toInt()];
        // The words are matched as one phrase: "main window" does not find a page that has the two
        // words apart. An empty field matches every page and brings the whole list back.
        const bool holds = wanted.isEmpty() ||
                           page.title.contains(wanted, Qt::CaseInsensitive) ||
                           page.markdown.contains(wanted, Qt::CaseInsensitive) ||
                           page.plain.contains(wanted, Qt::CaseInsensitive);
        contents_->item(i)->setHidden(!holds);
        if (holds) {
            ++hits;
            if (first < 0) first = i;
        }
    }
    found_->setText(wanted.isEmpty() ? QString()
                    : hits == 0      ? QStringLiteral("Nothing found")
                    : hits == 1      ? QStringLiteral("Found on 1 page")
                                     : QStringLiteral("Found on %1 pages").arg(hits));
    if (wanted.isEmpty() || first < 0) return;
    QListWidgetItem* current = contents_->currentItem();
    // A current page that still holds the words stays open, and is searched again from its top.
    // Otherwise the first listed page becomes current and the list's handler marks the words
    // there.
    if (current && !current->isHidden()) {
        browser_->moveCursor(QTextCursor::Start);
        browser_->find(wanted);
    } else {
        contents_->setCurrentRow(first);
    }
}

void HelpWindow::findNext() {
    const QString wanted = search_->text().trimmed();
    if (wanted.isEmpty()) return;
    // find() goes on from the cursor and returns false when no further place follows on this page.
    if (browser_->find(wanted)) return;
    // On to the next page that holds the words, round to the first.
    const int from = contents_->currentRow();
    // The steps run up to count() so that the last one returns to the starting row: with 5 pages
    // and from 3, the rows tried are 4, 0, 1, 2, 3. If the search hid every page, nothing moves.
    for (int step = 1; step <= contents_->count(); ++step) {
        const int row = (from + step) % contents_->count();
        if (contents_->item(row)->isHidden()) continue;
        if (row == from) {
            // The only page found: round to its first place.
            browser_->moveCursor(QTextCursor::Start);
            browser_->find(wanted);
        } else {
            contents_->setCurrentRow(row);
        }
        return;
    }
}

}  // namespace quarrow
