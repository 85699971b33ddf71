#pragma once

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QLabel;

namespace quarrow {

// One page of the help: a heading of the contents list and its text.
struct HelpPage {
    QString title;
    QString markdown;  // shown as formatted text
    QString plain;     // or, when markdown is empty, as fixed-pitch text
};

// The pages of the help: the user's part of the README (one page a section, up to the
// developers' part), the sections of readme.txt, and the keyboard shortcuts of the actions
// given, so that the table is the program's own and cannot drift from it.
QVector<HelpPage> BuildHelpPages(const QString& readme, const QString& readmeTxt,
                                 const QList<QAction*>& actions);
// The shortcut table in Markdown: each action that has a shortcut, by its menu text, in the
// order given.
QString ShortcutTable(const QList<QAction*>& actions);

// The help window: the contents list and a search field on the left, the page on the right.
// A search shows the pages that hold the words and marks the first place on the page;
// Enter in the field goes to the next place.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(QVector<HelpPage> pages, QWidget* parent = nullptr);

    void showPage(int index);
    // The page titles the contents list shows now (all, or those a search found).
    QStringList listedTitles() const;
    QString shownTitle() const;
    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchField() const { return search_; }
    QListWidget* contentsList() const { return contents_; }
    // The README's pages and readme.txt as built into the program, with these actions.
    static QVector<HelpPage> programPages(const QList<QAction*>& actions);

private:
    void search(const QString& words);
    void findNext();

    QVector<HelpPage> pages_;
    QListWidget* contents_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* found_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    int shown_ = -1;
};

}  // namespace quarrow
