#pragma once

#include <QStackedWidget>
#include <QStringList>
#include <QVector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTableView;

namespace quarrow {

class FileTableModel;

// The file table (ListView1) in its three views: report, list and large icons. The views
// share one model and one selection model, so switching never changes the selection.
class FileTable : public QStackedWidget {
    Q_OBJECT
public:
    enum class View { Report, List, Icon };

    explicit FileTable(QWidget* parent = nullptr);

    FileTableModel* model() const { return model_; }
    QItemSelectionModel* selectionModel() const { return selection_; }
    QAbstractItemView* currentView() const;
    QTableView* reportView() const { return report_; }
    QListView* listView() const { return list_; }
    QListView* iconView() const { return icons_; }

    void setView(View view);
    View view() const { return view_; }

    // One flag per row: whether any cell of it is selected.
    QVector<bool> selectedFlags() const;
    // The 0-based row that holds the focus, -1 for none.
    int currentRow() const;
    void selectAll();
    void clearSelection();
    void scrollToRow(int row);

    // The names of the highlighted rows and of the current row, to highlight again after the
    // rows were read anew (names no longer listed are left out).
    struct Marks {
        QStringList selected;
        QString current;
    };
    Marks marks() const;
    void restoreMarks(const Marks& marks);

signals:
    // A left-button click on a row.
    void rowClicked();
    // A right-button press anywhere on the table, at this global position.
    void rightPressed(const QPoint& globalPos);
    // The Delete key was released over the table.
    void deleteReleased();
    // Enter or Return on the table.
    void enterPressed();
    // The highlighted rows changed, however that happened (mouse, drag, keys, commands).
    void selectionChanged();
    // The row holding the focus moved.
    void currentRowChanged();
    // Local files were dropped on the table from elsewhere; move when Shift was held.
    void filesDropped(const QStringList& paths, bool move);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractItemView* view);
    // A drag or drop over a view: taken when it brings local files from outside the table.
    bool dragEvent(QAbstractItemView* view, QEvent* event);
    // Home/End in the report view: the row becomes current and highlighted (extend: the rows
    // from the current one to it).
    void goToEndRow(int row, bool extend);
    // Item sizes of the list and icon views that hold every name of the listing.
    void fitNames();

    FileTableModel* model_;
    QItemSelectionModel* selection_;
    QTableView* report_;
    QListView* list_;
    QListView* icons_;
    View view_ = View::Report;
};

}  // namespace quarrow
