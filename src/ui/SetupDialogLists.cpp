// The setup window's list pages: the NFO names, the shitlist with the junk and keep lists
// beside it, and the favourites' list, each with its entry box and buttons.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/SetupDialog.h"
#include "ui/SetupWidgets.h"

namespace quarrow {

using namespace setupui;

// Builds the list pages and carries edits between their controls and the string lists held in
// state_. A name typed in an entry box is appended to both the list and its view, while a removal
// changes the list alone and then has showLists rebuild the views from it. Rows are matched to
// names by position, so view and list must keep the same order. The Clean Files page also gets the
// junk and keep columns, so both pages must be built, and favView_ set, before showLists runs.
void SetupDialog::buildListTab(int tab) {
    const bool nfo = tab == NfoFiles;
    auto* page = new QWidget(tabs_);
    auto* view = new QTreeWidget(page);
    view->setObjectName(nfo ? QStringLiteral("ListView1") : QStringLiteral("ListView2"));
    view->setHeaderLabels({QStringLiteral("File Names")});
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (nfo ? nfoView_ : cleanView_) = view;
    view->setToolTip(
        nfo ? QStringLiteral("Names of release NFO files. A previewed archive's first entry of one "
                             "of these names (letter case aside) is shown on the Nfo page; Check "
                             "Releases looks for them too.")
            : QStringLiteral("Names of unwanted files. Process Archive Files removes every entry "
                             "of one of these names (letter case aside) from the archives it "
                             "processes, and Check Releases calls them junk. Whole names: * and ? "
                             "are not patterns here unless the entry starts with \"pattern:\" "
                             "(pattern:*.url)."));

    // The button, entry and filler arrays have two slots indexed directly by the tab number, so
    // tab may only be NfoFiles (0) or CleanFiles (1) here; FavoritesTab (2) would index past their
    // end.
    removeButton_[tab] = Button(nfo ? QStringLiteral("CmdNfoRe") : QStringLiteral("Command2"),
                                QStringLiteral("Remove"), page);
    addButton_[tab] = Button(nfo ? QStringLiteral("CmdNfoAd") : QStringLiteral("Command3"),
                             QStringLiteral("Add"), page);
    entry_[tab] = new QLineEdit(page);
    entry_[tab]->setObjectName(nfo ? QStringLiteral("TxtAddNfo") : QStringLiteral("TxtAddClean"));
    doneButton_[tab] = Button(nfo ? QStringLiteral("CmdDone") : QStringLiteral("CmdAddClean"),
                              QStringLiteral("Add to List"), page);
    removeButton_[tab]->setToolTip(QStringLiteral("Take the highlighted names off the list"));
    addButton_[tab]->setToolTip(QStringLiteral("Type a name to put on the list"));
    entry_[tab]->setToolTip(QStringLiteral("The file name to put on the list; Enter adds it. A name "
                                           "already listed, in any letter case, is not added again."));
    doneButton_[tab]->setToolTip(QStringLiteral("Put the name typed on the list"));
    filler_[tab] = new QWidget(page);
    filler_[tab]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QPushButton* button : {removeButton_[tab], addButton_[tab], doneButton_[tab]})
        button->setMinimumWidth(90);

    // tab is captured by value because the handlers run long after this call has returned.
    connect(addButton_[tab], &QPushButton::clicked, this, [this, tab] { enterEntry(tab); });
    connect(doneButton_[tab], &QPushButton::clicked, this, [this, tab] { addToList(tab); });
    connect(entry_[tab], &QLineEdit::returnPressed, this, [this, tab] { addToList(tab); });
    connect(removeButton_[tab], &QPushButton::clicked, this, [this, tab] { removeSelected(tab); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeButton_[tab]);
    buttons->addWidget(addButton_[tab]);
    // The entry box and the filler have the same stretch, and only one of them is shown at a time.
    // Hidden widgets take no room in a layout, so the filler holds the space and the buttons stay
    // at the edges while the box is away.
    buttons->addWidget(entry_[tab], 1);
    buttons->addWidget(filler_[tab], 1);
    buttons->addWidget(doneButton_[tab]);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(view, 1);
    pageLayout->addLayout(buttons);
    if (!nfo) {
        // What else Process removes, and what it never removes, beside the shitlist.
        auto* sides = new QHBoxLayout;
        // The returned column has no parent layout yet; addLayout takes ownership of it. Its
        // widgets are already children of the page.
        sides->addLayout(buildSideList(page, SideJunk), 1);
        sides->addLayout(buildSideList(page, SideKeep), 1);
        pageLayout->addSpacing(6);
        pageLayout->addLayout(sides, 1);
    }
    // Tabs are numbered in the order they are added, so the index agrees with the Tab value only
    // if the pages are built in the order of that enum.
    tabs_->addTab(page, nfo ? QStringLiteral("Nfo Files") : QStringLiteral("Clean Files"));
    // Starts the page with the entry box hidden. This touches the buttons, the entry and the
    // filler, so it has to follow their creation.
    leaveEntry(tab);
}

// Makes one column and records its view and entry box under side, for addToSideList and showLists
// to find. Unlike the entry box of a tab, this one is visible all the time. The caller must put
// the returned layout into another one.
QVBoxLayout* SetupDialog::buildSideList(QWidget* page, int side) {
    const bool junk = side == SideJunk;
    auto* caption = new QLabel(junk ? QStringLiteral("Junk list:") : QStringLiteral("Keep anyway:"), page);
    auto* view = new QListWidget(page);
    view->setObjectName(junk ? QStringLiteral("LstJunk") : QStringLiteral("LstKeep"));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setToolTip(junk ? QStringLiteral("More names Process Archive Files removes and Check Releases calls "
                                           "junk: what FTP sites, couriers and file managers leave in "
                                           "releases (a new user starts with the usual ones)")
                          : QStringLiteral("Names never removed nor called junk, whatever the shitlist and "
                                           "the junk list say: your group's NFO, say. Your own NFO file "
                                           "is always kept."));
    caption->setBuddy(view);
    sideView_[side] = view;
    auto* entry = new QLineEdit(page);
    entry->setObjectName(junk ? QStringLiteral("TxtAddJunk") : QStringLiteral("TxtAddKeep"));
    entry->setPlaceholderText(QStringLiteral("name or pattern:*.x"));
    entry->setToolTip(QStringLiteral("A whole name (letter case aside), or pattern: and a pattern with * "
                                     "and ?; Enter adds it"));
    sideEntry_[side] = entry;
    QPushButton* add = Button(junk ? QStringLiteral("CmdAddJunk") : QStringLiteral("CmdAddKeep"),
                              QStringLiteral("Add"), page);
    QPushButton* remove = Button(junk ? QStringLiteral("CmdRemoveJunk") : QStringLiteral("CmdRemoveKeep"),
                                 QStringLiteral("Remove"), page);
    add->setToolTip(QStringLiteral("Put the name typed on the list"));
    remove->setToolTip(QStringLiteral("Take the highlighted names off the list"));
    connect(add, &QPushButton::clicked, this, [this, side] { addToSideList(side); });
    connect(entry, &QLineEdit::returnPressed, this, [this, side] { addToSideList(side); });
    connect(remove, &QPushButton::clicked, this, [this, side] {
        QStringList& list = sideList(side);
        // Rows come highest first so that a removal doesn't shift those still to go: with rows 1
        // and 3 selected, 3 goes and then 1. In the other order, the name from row 3 would have
        // moved to row 2 and the wrong one would be taken.
        for (int row : SelectedRowsDescending(sideView_[side]))
            if (row < list.size()) list.removeAt(row);
        showLists();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(entry, 1);
    row->addWidget(add);
    row->addWidget(remove);
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(view, 1);
    column->addLayout(row);
    return column;
}

// Hands out the list in state_ itself, not a copy, so a change made through the reference is at
// once a change to the shared state.
QStringList& SetupDialog::sideList(int side) {
    return side == SideJunk ? state_.JunkList : state_.KeepList;
}

void SetupDialog::addToSideList(int side) {
    QLineEdit* entry = sideEntry_[side];
    // Blanks around the name are dropped before the comparison, so " a.url " counts as a duplicate
    // of "A.URL".
    const QString text = entry->text().trimmed();
    QStringList& list = sideList(side);
    const bool listed = std::any_of(list.begin(), list.end(), [&](const QString& name) {
        return name.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (!text.isEmpty() && !listed) {
        list << text;
        // Appending to both ends keeps row numbers and list positions equal without a rebuild, so
        // the selection in the view survives.
        sideView_[side]->addItem(text);
    }
    // The box is emptied even when the name was blank or already listed.
    entry->clear();
}

// Any tab other than the first two yields the favourites, MiscSettings included, so callers must
// pass a tab that has a list.
QStringList& SetupDialog::listOf(int tab) {
    switch (tab) {
        case NfoFiles:
            return state_.NfoList;
        case CleanFiles:
            return state_.Shitlist;
        default:
            return state_.Favorites;
    }
}

void SetupDialog::showLists() {
    for (int tab : {NfoFiles, CleanFiles}) {
        QTreeWidget* view = tab == NfoFiles ? nfoView_ : cleanView_;
        view->clear();
        // The items are gathered first and inserted in one call rather than one by one. The view
        // then owns them, and the next clear() deletes them.
        QList<QTreeWidgetItem*> items;
        for (const QString& name : listOf(tab)) items << new QTreeWidgetItem({name});
        view->addTopLevelItems(items);
    }
    favView_->clear();
    favView_->addItems(state_.Favorites);
    for (int side : {SideJunk, SideKeep}) {
        sideView_[side]->clear();
        sideView_[side]->addItems(sideList(side));
    }
}

// Switches the button row to typing: the entry box and "Add to List" replace "Add" and the filler,
// and "Remove" is disabled until leaveEntry puts everything back.
void SetupDialog::enterEntry(int tab) {
    addButton_[tab]->hide();
    filler_[tab]->hide();
    removeButton_[tab]->setEnabled(false);
    entry_[tab]->show();
    doneButton_[tab]->show();
    entry_[tab]->setFocus();
    // leaveEntry doesn't clear the box, so the previous name may still be in it; selecting it lets
    // the next typing replace it.
    entry_[tab]->selectAll();
}

void SetupDialog::leaveEntry(int tab) {
    entry_[tab]->hide();
    doneButton_[tab]->hide();
    addButton_[tab]->show();
    filler_[tab]->show();
    removeButton_[tab]->setEnabled(true);
}

// Reached from both Enter and "Add to List". With "file_id.diz" listed, "FILE_ID.DIZ" is not
// added, yet the row still returns to its idle state.
void SetupDialog::addToList(int tab) {
    QStringList& list = listOf(tab);
    const QString text = entry_[tab]->text();
    const bool listed = std::any_of(list.begin(), list.end(), [&](const QString& name) {
        return name.compare(text, Qt::CaseInsensitive) == 0;
    });
    if (!listed) {
        list << text;
        QTreeWidget* view = tab == NfoFiles ? nfoView_ : cleanView_;
        view->addTopLevelItem(new QTreeWidgetItem({text}));
    }
    leaveEntry(tab);
}

// Serves the favourites as well as the two tree pages; the casts give the three view pointers the
// common type that the conditional expression needs.
void SetupDialog::removeSelected(int tab) {
    QAbstractItemView* view = tab == NfoFiles     ? static_cast<QAbstractItemView*>(nfoView_)
                              : tab == CleanFiles ? static_cast<QAbstractItemView*>(cleanView_)
                                                  : static_cast<QAbstractItemView*>(favView_);
    const QVector<int> rows = SelectedRowsDescending(view);
    // With nothing selected the views are left as they are, without a rebuild.
    if (rows.isEmpty()) return;
    QStringList& list = listOf(tab);
    for (int row : rows) {
        if (row < list.size()) list.removeAt(row);
    }
    // The loop changed only the list, so the views must be refilled before their row numbers can
    // be used again.
    showLists();
}

}  // namespace quarrow
