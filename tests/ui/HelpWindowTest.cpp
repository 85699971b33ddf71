// F1 and "Help  on Quarrow" open the program's own help window: the README's user part and
// readme.txt, a contents list, a search, and the keys of the program's own commands.

#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>

#include "MainWindowFixture.h"
#include "ui/HelpWindow.h"

namespace quarrow::test {
namespace {

class HelpWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    HelpWindow* help() const { return window->findChild<HelpWindow*>(); }
};

TEST_F(HelpWindowTest, F1AndTheMenuOpenOneHelpWindowOfTheProgramsOwn) {
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_NE(help(), nullptr);
    EXPECT_TRUE(help()->isVisible());
    EXPECT_TRUE(window->opened.isEmpty());  // no outside viewer
    help()->close();
    window->action(QStringLiteral("MNuQuarrow"))->trigger();
    EXPECT_EQ(window->findChildren<HelpWindow*>().size(), 1);
    EXPECT_TRUE(help()->isVisible());

    const QStringList titles = help()->listedTitles();
    // The README's user part, the shortcuts, readme.txt's twelve sections; not the
    // developers' part.
    for (const char* title : {"Quarrow", "The console front end", "Keyboard shortcuts",
                              "Help 1. The main window", "Help 10. Keys and mouse"})
        EXPECT_TRUE(titles.contains(QLatin1String(title))) << title << ": "
                                                           << titles.join(u'|').toStdString();
    for (const char* title : {"Benchmarks", "Layout of the code", "Fuzzing and sanitizers"})
        EXPECT_FALSE(titles.contains(QLatin1String(title))) << title;
    // Each page shows its own text.
    help()->contentsList()->setCurrentRow(int(titles.indexOf("Help 10. Keys and mouse")));
    EXPECT_EQ(help()->shownTitle(), QStringLiteral("Help 10. Keys and mouse"));
    EXPECT_TRUE(help()->browser()->toPlainText().contains(QStringLiteral("KEYS AND MOUSE")));
}

TEST_F(HelpWindowTest, TheShortcutTableIsMadeFromTheActions) {
    window->action(QStringLiteral("MNuQuarrow"))->trigger();
    ASSERT_NE(help(), nullptr);
    const QStringList titles = help()->listedTitles();
    help()->contentsList()->setCurrentRow(int(titles.indexOf("Keyboard shortcuts")));
    const QString shown = help()->browser()->toPlainText();
    int withKeys = 0;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || action->text().isEmpty()) continue;
        ++withKeys;
        const QString keys = action->shortcut().toString(QKeySequence::NativeText);
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        EXPECT_TRUE(shown.contains(keys)) << keys.toStdString();
        EXPECT_TRUE(shown.contains(text.trimmed())) << text.toStdString();
    }
    EXPECT_GE(withKeys, 5);
    // A key given to a command later is in the table the next time it is made.
    QAction extra(QStringLiteral("&Made Up Command"));
    extra.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    const QString table = ShortcutTable({&extra});
    EXPECT_TRUE(table.contains(QStringLiteral("Made Up Command")));
    EXPECT_TRUE(table.contains(extra.shortcut().toString(QKeySequence::NativeText)));
    QAction none(QStringLiteral("No Keys"));
    EXPECT_FALSE(ShortcutTable({&none}).contains(QStringLiteral("No Keys")));
}

TEST_F(HelpWindowTest, SearchShowsThePagesThatHoldTheWords) {
    window->action(QStringLiteral("MNuQuarrow"))->trigger();
    ASSERT_NE(help(), nullptr);
    const int all = int(help()->listedTitles().size());
    struct Case {
        const char* words;
        const char* mustList;  // a page that holds them
        bool some;             // found at all
        bool several = true;   // in more than one place
    };
    const Case cases[] = {
        {"trash", "Help 13. More of the window", true},
        {"drag and drop", "Help 13. More of the window", true, false},
        {"quarrow-cli", "The console front end", true},
        {"xyzzy-nowhere", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        help()->searchField()->setText(QString::fromLatin1(c.words));
        const QStringList listed = help()->listedTitles();
        if (!c.some) {
            EXPECT_TRUE(listed.isEmpty()) << listed.join(u'|').toStdString();
            continue;
        }
        EXPECT_LT(listed.size(), all);
        if (c.mustList) EXPECT_TRUE(listed.contains(QLatin1String(c.mustList)));
        // The page shown holds them, marked.
        EXPECT_TRUE(listed.contains(help()->shownTitle()));
        EXPECT_EQ(help()->browser()->textCursor().selectedText().toLower(),
                  QString::fromLatin1(c.words).toLower());
        // Enter goes on to the next place, and round through the pages found.
        const int before = help()->browser()->textCursor().position();
        const QString page = help()->shownTitle();
        QTest::keyClick(help()->searchField(), Qt::Key_Return);
        // Enter moves on; with one place only, it stays there.
        EXPECT_EQ(help()->shownTitle() != page ||
                      help()->browser()->textCursor().position() != before,
                  c.several);
        EXPECT_EQ(help()->browser()->textCursor().selectedText().toLower(),
                  QString::fromLatin1(c.words).toLower());
    }
    help()->searchField()->clear();
    EXPECT_EQ(help()->listedTitles().size(), all);
}

}  // namespace
}  // namespace quarrow::test
