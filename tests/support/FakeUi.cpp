/*
 * Lets the algorithms run with no window: calls leave their arguments in public fields, and
 * prompts are answered from the front of queues filled beforehand. A prompt with an empty queue
 * reports a non-fatal gtest failure and returns a neutral fallback, so the code under test runs on
 * to its end. Answers are used up in call order, so a test must queue them in the order the
 * prompts will come.
 */
#include "support/FakeUi.h"

#include <gtest/gtest.h>

namespace quarrow::test {

namespace {
// The queue must not be empty, as front() is undefined then; callers check first. The value is
// moved out before pop_front destroys its slot.
template <typename T>
T take(std::deque<T>& queue) {
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
}  // namespace

void FakeUi::processEvents() {
    ++processEventsCalls;
    // Counted before the hook runs, so a hook can act on, say, the third call. An unset
    // std::function would throw if called.
    if (onProcessEvents) onProcessEvents();
}

MsgAnswer FakeUi::messageBox(const MessageBox& box) {
    boxes << box;
    // Uses up no answer: one queued reply outlasts ten plain notices before its question.
    if (box.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << box.text.toStdString();
        return box.defaultButton;
    }
    return take(answers);
}

void FakeUi::setOverallValue(int value) {
    overallValue = value;
    overallHistory << value;
}

void FakeUi::setFilesLeftText(const QString& text) {
    filesLeftText = text;
    filesLeftHistory << text;
}

void FakeUi::setControlsEnabled(bool enabled) {
    controlsEnabled = enabled;
    controlsHistory << enabled;
}

QString FakeUi::rebuildSelection() {
    ++rebuildSelectionCalls;
    // With no state the batch is left alone, and an empty name keeps the old caption.
    if (state) state->Dolist = selectionBatch;
    if (!selectionName.isEmpty()) viewZipCaption = selectionName;
    return selectionName;
}

void FakeUi::removeContentsRow(int index) {
    if (index >= 0 && index < contents.size()) contents.remove(index);
    contentsSelection.removeAll(index);
    // Rows below the removed one move up, so their selected indexes must follow: removing 3 from
    // {1, 3, 4} leaves {1, 3}.
    for (int& i : contentsSelection)
        if (i > index) --i;
}

std::optional<QString> FakeUi::chooseDirectory(const QString& title, const QString&,
                                               const QString&) {
    directoryTitles << title;
    if (directories.empty()) {
        ADD_FAILURE() << "unexpected directory picker: " << title.toStdString();
        return std::nullopt;
    }
    return take(directories);
}

std::optional<ExtractChoice> FakeUi::chooseExtract() {
    if (extracts.empty()) {
        ADD_FAILURE() << "unexpected extract dialog";
        return std::nullopt;
    }
    return take(extracts);
}

int FakeUi::askFileExists(const FileFacts& existing, const FileFacts& incoming) {
    fileExistsPrompts.append({existing, incoming});
    if (fileExistsAnswers.empty()) {
        ADD_FAILURE() << "unexpected replace prompt: " << existing.path.toStdString();
        return 0;
    }
    return take(fileExistsAnswers);
}

QStringList FakeUi::chooseOpenFiles(const QString& title, const QString& filter,
                                    bool multiSelect) {
    openDialogTitles << title;
    openDialogMultiSelect << multiSelect;
    dialogFilters << filter;
    if (openFiles.empty()) {
        ADD_FAILURE() << "unexpected open dialog: " << title.toStdString();
        return {};
    }
    return take(openFiles);
}

QString FakeUi::chooseSaveFile(const QString& title, const QString& filter) {
    saveDialogTitles << title;
    dialogFilters << filter;
    if (saveFiles.empty()) {
        ADD_FAILURE() << "unexpected save dialog: " << title.toStdString();
        return {};
    }
    return take(saveFiles);
}

bool FakeUi::openWithDesktop(const QString& path) {
    openedWithDesktop << path;
    return desktopOpens;
}

QStringList FakeUi::boxTexts() const {
    QStringList texts;
    for (const auto& b : boxes) texts << b.text;
    return texts;
}

}  // namespace quarrow::test
