#include "ui/RememberedLayout.h"

#include <QDir>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <limits>

namespace quarrow {

namespace {

// The part of a window's top that must show for it to be dragged: the title bar sits just
// above the client area, so the client's first pixels are the test.
constexpr int kStripHeight = 24;
constexpr int kStripVisibleWidth = 120;

QHeaderView* headerOf(const QAbstractItemView* table) {
    if (auto* view = qobject_cast<const QTableView*>(table)) return view->horizontalHeader();
    if (auto* tree = qobject_cast<const QTreeView*>(table)) return tree->header();
    return nullptr;
}

void sortBy(QAbstractItemView* table, int column, Qt::SortOrder order) {
    if (auto* view = qobject_cast<QTableView*>(table)) {
        if (view->isSortingEnabled()) view->sortByColumn(column, order);
    } else if (auto* tree = qobject_cast<QTreeView*>(table)) {
        if (tree->isSortingEnabled()) tree->sortByColumn(column, order);
    }
    // A column below 0 is the listing order: the indicator goes, the model takes it back.
    if (column < 0 && table->model()) {
        headerOf(table)->setSortIndicator(-1, order);
        table->model()->sort(-1, order);
    }
}

qint64 distanceSquared(const QPoint& a, const QPoint& b) {
    const qint64 dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// The rect moved and shrunk as little as needed to lie inside area.
QRect inside(QRect rect, const QRect& area) {
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

}  // namespace

QString LayoutSettingsPath(const AppState& state) {
    return QDir(state.ConfigDir).filePath(QStringLiteral("layout.ini"));
}

QRect PlaceOnScreens(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty() || !window.isValid()) return window;
    const QRect strip(window.left(), window.top(), window.width(),
                      std::min(window.height(), kStripHeight));
    const int wanted = std::min(window.width(), kStripVisibleWidth);
    for (const QRect& screen : screens) {
        const QRect shown = strip & screen;
        if (shown.width() >= wanted && shown.height() >= std::min(strip.height(), 8)) {
            // Reachable; a window larger than its screen is shrunk onto it.
            if (window.width() > screen.width() || window.height() > screen.height())
                return inside(window, screen);
            return window;
        }
    }
    // Lost (a screen unplugged, another resolution): onto the nearest screen, centred.
    const QRect* nearest = &screens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const qint64 d = distanceSquared(screen.center(), window.center());
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    QRect placed(QPoint(), window.size().boundedTo(nearest->size()));
    placed.moveCenter(nearest->center());
    return inside(placed, *nearest);
}

void SaveHeader(QSettings& ini, const QString& key, const QAbstractItemView* table) {
    const QHeaderView* header = headerOf(table);
    if (!header) return;
    ini.setValue(key + QStringLiteral("/columns"), header->count());
    ini.setValue(key + QStringLiteral("/header"), header->saveState());
    ini.setValue(key + QStringLiteral("/sortColumn"), header->sortIndicatorSection());
    ini.setValue(key + QStringLiteral("/sortOrder"),
                 header->sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral("descending")
                                                                     : QStringLiteral("ascending"));
}

void RestoreHeader(const QSettings& ini, const QString& key, QAbstractItemView* table) {
    QHeaderView* header = headerOf(table);
    if (!header || !ini.contains(key + QStringLiteral("/columns"))) return;
    bool ok = false;
    const int columns = ini.value(key + QStringLiteral("/columns")).toInt(&ok);
    if (ok && columns == header->count())
        header->restoreState(ini.value(key + QStringLiteral("/header")).toByteArray());
    const int column = ini.value(key + QStringLiteral("/sortColumn"), -1).toInt(&ok);
    if (!ok || column >= header->count()) return;
    const Qt::SortOrder order =
        ini.value(key + QStringLiteral("/sortOrder")).toString() == QLatin1String("descending")
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    sortBy(table, column < 0 ? -1 : column, order);
}

}  // namespace quarrow
