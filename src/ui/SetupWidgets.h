#pragma once

// The setup window's small widget makers, shared by the files of SetupDialog.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVector>
#include <algorithm>
#include <functional>

namespace quarrow::setupui {

inline QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter in an entry box must not press APPLY.
    button->setAutoDefault(false);
    return button;
}

inline QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMinimumWidth(320);
    return field;
}

inline QCheckBox* Toggle(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// The rows of the list control that are selected, highest first.
inline QVector<int> SelectedRowsDescending(QAbstractItemView* view) {
    QVector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace quarrow::setupui
