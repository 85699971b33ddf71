// The tables show their texts whole in every locale, headings over their values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "batch/StatusLog.h"
#include "core/AppState.h"
#include "core/DirectoryScan.h"
#include "support/ZipFixtures.h"
#include "ui/ContentsTable.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/StatusOfFilesWindow.h"

namespace quarrow {
namespace {

// Locales whose dates and times differ in length and form.
const QLocale kLocales[] = {
    QLocale::c(),
    QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::English, QLocale::UnitedKingdom),
    QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::Russian, QLocale::Russia),
    QLocale(QLocale::Japanese, QLocale::Japan),
};

// Switches the default locale of the whole process for one scope. The tests create it inside their
// loops, so each pass puts the earlier default back before the next locale is set.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    // A default-constructed QLocale is a copy of the current default, and members are initialised
    // before the constructor body runs. So this captures the old locale before setDefault replaces
    // it.
    QLocale saved_;
};

// A cell's text is cut (and elided) when it is wider than the column less the cell's
// margins and, in the first column, the icon.
int Needed(const QFontMetrics& metrics, const QString& text, bool icon) {
    // A text 60 pixels wide needs 68 in a plain column and 88 in one with an icon.
    return metrics.horizontalAdvance(text) + 8 + (icon ? 20 : 0);
}

// Day, hour, minute and second all have two digits, so the text is not an unusually short one, and
// the evening hour is written differently by 12-hour and 24-hour locales.
const QDateTime kEvening(QDate(2027, 9, 30), QTime(20, 38, 38));

TEST(TableColumns, FileTableDatesFitInEveryLocale) {
    for (const QLocale& locale : kLocales) {
        SCOPED_TRACE(locale.name().toStdString());
        // The scope has to come before the table and the date text, so that both are made under
        // the locale being tested.
        LocaleScope scope(locale);
        FileTable table;
        const QString date = DateTimeText(kEvening);
        // The size goes in twice, as display text and as a number.
        table.model()->setRows({FileRow{QStringLiteral("RELEASE1.ZIP"), SizeText(123456789), date,
                                        AttributeText(32), 123456789}});
        table.resize(900, 300);
        table.show();
        // Lets the show and layout events run; column widths read earlier might not be the final
        // ones.
        QApplication::processEvents();
        auto* report = table.findChild<QTableView*>(QStringLiteral("ReportView"));
        ASSERT_NE(report, nullptr);
        EXPECT_GE(report->columnWidth(FileTableModel::DateColumn),
                  Needed(report->fontMetrics(), date, false))
            << date.toStdString();
        EXPECT_GE(report->columnWidth(FileTableModel::SizeColumn),
                  Needed(report->fontMetrics(), SizeText(123456789), false));
    }
}

// The archive is written once, but its row is added anew for each locale, because its texts are
// made when it is added. The long name tests the first column, which must also leave room for an
// icon; the loop covers the first three columns and leaves the fourth unchecked.
TEST(TableColumns, BadArchiveRowsShowNameSizeAndDateWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("A RELEASE WITH A LONG NAME v1.0.ZIP"));
    ASSERT_TRUE(test::WriteAll(archive, QByteArray(1'234'567, 'x')));
    for (const QLocale& locale : kLocales) {
        SCOPED_TRACE(locale.name().toStdString());
        LocaleScope scope(locale);
        AppState state;
        AddBadZipRow(state.statusOfFiles, QStringLiteral("Had an Error!"), archive,
                     QStringLiteral("list of bad Zip Files"));
        StatusOfFilesWindow window(state);
        window.show();
        QApplication::processEvents();
        auto* table = window.findChild<QTreeWidget*>(QStringLiteral("LstBadZips"));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = table->topLevelItem(0);
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(row->text(column).toStdString());
            EXPECT_GE(table->columnWidth(column),
                      Needed(table->fontMetrics(), row->text(column), column == 0));
        }
    }
}

TEST(TableColumns, ListAndIconViewsShowEveryNameWhole) {
    // The first name is the shortest: the views must not size every item after it.
    const QStringList names = {"A.ZIP", "CDROMUT2.ZIP", "WWWWWWWW.ZIP", "QWKREAD4.ZIP"};
    QVector<FileRow> rows;
    for (const QString& name : names)
        rows << FileRow{name, SizeText(1000), QStringLiteral("date"), AttributeText(32), 1000};
    for (FileTable::View view : {FileTable::View::List, FileTable::View::Icon}) {
        SCOPED_TRACE(view == FileTable::View::List ? "list" : "icons");
        FileTable table;
        table.resize(800, 300);
        table.show();
        table.model()->setRows(rows);  // before the switch
        table.setView(view);
        QApplication::processEvents();
        auto* list = qobject_cast<QListView*>(table.currentView());
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < names.size(); ++row) {
            SCOPED_TRACE(names[row].toStdString());
            const int text = list->fontMetrics().horizontalAdvance(names[row]);
            // In the list view the icon stands beside the name and takes up width; in the icon
            // view it stands above the name and adds none.
            const int icon = view == FileTable::View::List ? list->iconSize().width() : 0;
            EXPECT_GE(list->visualRect(table.model()->index(row, 0)).width(), text + icon + 8);
        }
        // A new listing in that view is measured again.
        QVector<FileRow> longer = rows;
        // The row that had the shortest name now has the longest. If the item widths measured for
        // the earlier rows were kept, this name would be cut.
        longer[0].name = QStringLiteral("MMMMMMMMMMMM.ZIP");
        table.model()->setRows(longer);
        QApplication::processEvents();
        const int text = list->fontMetrics().horizontalAdvance(longer[0].name);
        EXPECT_GE(list->visualRect(table.model()->index(0, 0)).width(), text + 8);
    }
}

// Each model gets one row, since the alignment of the values is read from row 0.
TEST(TableColumns, HeadingsAlignWithTheirValues) {
    FileTableModel files;
    files.setRows({FileRow{QStringLiteral("A.ZIP"), QStringLiteral("1,024"), QStringLiteral("date"),
                           QStringLiteral("Archive"), 1024}});
    ContentsModel contents;
    contents.append(ContentsRow{QStringLiteral("a.txt"), QStringLiteral("12-22-26"),
                                QStringLiteral("03:42"), QStringLiteral(" 100"),
                                QStringLiteral(" 50"), QStringLiteral(" 50%"), QString()});
    // The two models have different types, and a braced list in a range-for needs a single one,
    // hence the casts to the common base.
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(&files), static_cast<QAbstractItemModel*>(&contents)}) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString heading = model->headerData(column, Qt::Horizontal).toString();
            SCOPED_TRACE(heading.toStdString());
            // A cell without an alignment of its own is drawn on the left, so a missing value
            // counts as AlignLeft. The mask drops the vertical part: AlignRight with AlignVCenter
            // compares as plain AlignRight.
            const QVariant value = model->index(0, column).data(Qt::TextAlignmentRole);
            const int valueSide =
                (value.isValid() ? value.toInt() : int(Qt::AlignLeft)) & Qt::AlignHorizontal_Mask;
            // There is no such fallback for headings, as Qt centres them unless told otherwise. A
            // heading without an alignment gives 0, which matches no side and fails the
            // comparison.
            const int headingSide =
                model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                Qt::AlignHorizontal_Mask;
            EXPECT_EQ(headingSide, valueSide);
        }
    }
}

}  // namespace
}  // namespace quarrow
