/*
 * Answers the program's window calls without blocking or drawing, so an operation can run from a
 * plain main function. Its one piece of state is the row store: the contents calls fill, empty,
 * trim and copy it, and a driver reads it afterwards. Queries about the directory, the selection
 * and the file list return empty or zero values, so a driver whose operation starts from them has
 * to override them.
 */
#pragma once

// The window interface with no window, for the benchmark drivers: every prompt gets its
// default or cancel answer, the contents rows are kept as the table keeps them, the rest is
// dropped. A driver overrides what it measures.

#include <QString>
#include <QVector>
#include <optional>

#include "core/ContentsStore.h"
#include "core/Ui.h"

namespace quarrow::bench {

class QuietUi : public Ui {
public:
    // Public so that a driver can read the listing directly, without the copy contentsRows makes.
    // It stays empty in a subclass that sends the rows elsewhere by overriding addContentsRow.
    ContentsStore rows;

    void SetStatus(const QString&) override {}
    void processEvents() override {}
    // Returns at once, so a benchmark run never waits for a person and takes the same branch each
    // time.
    MsgAnswer messageBox(const MessageBox& box) override { return box.defaultButton; }

    void setOverallRange(int) override {}
    void setOverallValue(int) override {}
    void setFileProgress(int) override {}
    void setProgressBarsVisible(bool) override {}
    void setTotalText(const QString&) override {}
    void setFilesLeftText(const QString&) override {}
    void setGoodText(const QString&) override {}
    void setBadText(const QString&) override {}
    void setCountersVisible(bool) override {}
    void setStatusFrameVisible(bool) override {}
    void setControlsEnabled(bool) override {}
    void scrollToFileRow(int) override {}

    // The click preview driver replaces this together with rebuildSelection and listedFileCount,
    // because the three describe one selected file: its directory, its name and a count of 1.
    QString currentDir() const override { return {}; }
    void rescanDirectory() override {}
    void removeSelectedFileRows() override {}
    QString rebuildSelection() override { return {}; }
    int listedFileCount() const override { return 0; }
    void clearContents() override { rows.clear(); }
    void addContentsRow(const ContentsRow& row) override { rows.append(row); }
    QVector<ContentsRow> contentsRows() const override { return rows.toVector(); }
    QVector<int> selectedContentsRows() const override { return {}; }
    // The index goes to the store with no range check here, so the caller must pass the position
    // of an existing row.
    void removeContentsRow(int index) override { rows.remove(index); }
    void setContentsVisible(bool) override {}
    QString descriptionText() const override { return {}; }
    void setDescriptionText(const QString&) override {}
    void setNfoText(const QString&) override {}
    void setViewZipCaption(const QString&) override {}
    void setNfoCaption(const QString&) override {}
    void showStatusOfFiles() override {}

    std::optional<QString> chooseDirectory(const QString&, const QString&,
                                           const QString&) override {
        // No value means the choice was cancelled, which a caller can tell apart from a chosen but
        // empty string.
        return std::nullopt;
    }
    std::optional<ExtractChoice> chooseExtract() override { return std::nullopt; }
    int askFileExists(const FileFacts&, const FileFacts&) override { return 0; }
    QStringList chooseOpenFiles(const QString&, const QString&, bool) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&) override { return {}; }
    bool openWithDesktop(const QString&) override { return false; }
};

}  // namespace quarrow::bench
