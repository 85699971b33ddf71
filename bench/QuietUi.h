#pragma once

// The window interface with no window, for the benchmark drivers: every prompt gets its
// default or cancel answer, the contents rows are kept as the table keeps them, the rest is
// dropped. A driver overrides what it measures.

#include <QVector>

#include "core/ContentsStore.h"
#include "core/Ui.h"

namespace quarrow::bench {

class QuietUi : public NullUi {
public:
    // Public so that a driver can read the listing directly, without the copy contentsRows makes.
    // It stays empty in a subclass that sends the rows elsewhere by overriding addContentsRow.
    ContentsStore rows;

    void clearContents() override { rows.clear(); }
    void addContentsRow(const ContentsRow& row) override { rows.append(row); }
    QVector<ContentsRow> contentsRows() const override { return rows.toVector(); }
    void removeContentsRow(int index) override { rows.remove(index); }
};

}  // namespace quarrow::bench
