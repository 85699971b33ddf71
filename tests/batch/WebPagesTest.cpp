#include <gtest/gtest.h>

#include <QRegularExpression>

#include "batch/WebPages.h"

namespace quarrow {
namespace {

// Archive names and texts are whatever uploaders made them: on the page each is text, and
// each link one relative URL.
TEST(WebPageHtml, NamesAndTextsAreEscapedAndLinksEncoded) {
    struct Case {
        const char* name;
        QString archive;
        QString text;
    };
    const QVector<Case> cases{
        {"markup in the name", QStringLiteral("<img src=x onerror=alert(1)>.zip"), QStringLiteral("plain")},
        {"quotes and ampersands", QStringLiteral("a\"b'c&d.zip"), QStringLiteral("\"quoted\" & 'single'")},
        {"a script in the description", QStringLiteral("tool.zip"), QStringLiteral("</pre><script>alert(1)</script>")},
        {"URL characters in the name", QStringLiteral("game #1 100% ?.zip"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebRow row;
        row.name = c.archive;
        row.dizText = c.text;
        row.dizPicture = c.archive + QStringLiteral(".diz.png");
        row.dizWidth = 8;
        row.dizHeight = 16;
        row.nfoPicture = c.archive + QStringLiteral(".nfo.png");
        row.nfoWidth = 8;
        row.nfoHeight = 16;
        row.findings = {c.text};
        row.sauce = c.text;
        row.link = QStringLiteral("../area/") + UrlSegment(c.archive);
        const QString html = QString::fromUtf8(WebPageHtml(c.archive, {row}, 1, 1, {c.archive}, true));
        for (const QString& raw : {c.archive, c.text}) {
            if (raw.contains(QRegularExpression(QStringLiteral("[<>&\"']"))))
                EXPECT_FALSE(html.contains(raw)) << raw.toStdString();
        }
        EXPECT_EQ(html.count(QStringLiteral("<script>")), 1);  // the page's own
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"") + row.link.toHtmlEscaped() + QLatin1Char('"')));
        // Every URL of the page is relative and holds no blank, '#' or '%' but an escape.
        const QRegularExpression url(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        for (auto it = url.globalMatch(html); it.hasNext();) {
            const QString u = it.next().captured(1);
            if (u.startsWith(QStringLiteral("data:"))) continue;
            EXPECT_FALSE(u.contains(QLatin1Char(':'))) << u.toStdString();
            EXPECT_FALSE(u.startsWith(QLatin1Char('/'))) << u.toStdString();
            EXPECT_FALSE(u.contains(QRegularExpression(QStringLiteral("[ #?]|%(?![0-9A-F]{2})")))) << u.toStdString();
        }
    }
}

TEST(WebPageHtml, PagesLinkEachOther) {
    const QString second = QString::fromUtf8(WebPageHtml(QStringLiteral("area"), {}, 2, 3, {}, false));
    EXPECT_TRUE(second.contains(QStringLiteral("<a href=\"index.html\">1</a>")));
    EXPECT_TRUE(second.contains(QStringLiteral("<b>2</b>")));
    EXPECT_TRUE(second.contains(QStringLiteral("<a href=\"index-3.html\">3</a>")));
    EXPECT_FALSE(second.contains(QStringLiteral("../index.html")));
    EXPECT_EQ(WebPageName(1), QStringLiteral("index.html"));
    EXPECT_EQ(WebPageName(20), QStringLiteral("index-20.html"));
}

}  // namespace
}  // namespace quarrow
