#pragma once

// The real main window on the offscreen platform, with its configuration, home and work
// directories in temporary directories. Message boxes are answered from a queue; the file
// and directory dialogs, which would block, are recorded and answered as cancelled.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>

#include "batch/Session.h"
#include "core/AppState.h"
#include "support/ZipFixtures.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"
#include "archive/ZipEngine.h"

namespace quarrow::test {

// Runs the window's event loop until the batch a command started has ended and the window is
// idle again, its summary line written (at once when no batch is under way). The batch runs on
// the runner's workers meanwhile, the window live as a user sees it. A batch that never ends
// fails the test instead of hanging it.
inline void WaitForBatch(MainWindow& window) {
    QElapsedTimer clock;
    clock.start();
    while (window.batchInProgress()) {
        if (clock.elapsed() > 120000) {
            ADD_FAILURE() << "the batch did not end";
            return;
        }
        QEventLoop loop;
        QObject::connect(&window, &MainWindow::batchFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

class TestWindow : public MainWindow {
public:
    using MainWindow::MainWindow;

    QStringList openTitles, saveTitles, directoryTitles;
    int extractDialogs = 0;
    QStringList opened;
    int statusOfFilesShown = 0;
    std::function<void(const QString&)> onStatus;

    // What the directory picker answers; cancelled unless a test sets it.
    std::optional<QString> directoryAnswer;
    std::optional<QString> chooseDirectory(const QString& title, const QString&,
                                           const QString&) override {
        directoryTitles << title;
        return directoryAnswer;
    }
    std::optional<ExtractChoice> extractAnswer;  // what the extract dialog answers
    std::optional<ExtractChoice> chooseExtract() override {
        ++extractDialogs;
        return extractAnswer;
    }
    // What the "File Already Exists" prompt answers, in turn ("NO" when none is left); the
    // existing files asked about.
    std::deque<int> fileExistsAnswers;
    QStringList fileExistsAsked;
    int askFileExists(const FileFacts& existing, const FileFacts&) override {
        fileExistsAsked << existing.path;
        if (fileExistsAnswers.empty()) return 0;
        const int answer = fileExistsAnswers.front();
        fileExistsAnswers.pop_front();
        return answer;
    }
    QStringList chooseOpenFiles(const QString& title, const QString&, bool) override {
        openTitles << title;
        return {};
    }
    // What the save dialog answers (cancelled unless set), and what its closing does.
    QString saveAnswer;
    std::function<void()> onSaveDialog;
    QString chooseSaveFile(const QString& title, const QString&) override {
        saveTitles << title;
        if (onSaveDialog) onSaveDialog();
        return saveAnswer;
    }
    bool openWithDesktop(const QString& path) override {
        opened << path;
        return true;
    }
    bool realStatusOfFiles = false;  // shows the real window too
    void showStatusOfFiles() override {
        ++statusOfFilesShown;
        if (realStatusOfFiles) MainWindow::showStatusOfFiles();
    }
    void SetStatus(const QString& text) override {
        MainWindow::SetStatus(text);
        if (onStatus) onStatus(text);
    }
    std::function<void()> onNfoText;  // called as a preview shows its NFO, events still to run
    void setNfoText(const QString& text) override {
        MainWindow::setNfoText(text);
        if (onNfoText) onNfoText();
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir program, home, dir;
    AppState state;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<TestWindow> window;
    QVector<MessageBox> boxes;
    std::deque<MsgAnswer> answers;
    int aboutShown = 0;

    void SetUp() override {
        ASSERT_TRUE(program.isValid() && home.isValid() && dir.isValid());
        // Deleted files go to a trash of the test's own.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        state.ProgramDir = program.path();
        state.ConfigDir = program.path();
        state.HomeDir = home.path();
        window = std::make_unique<TestWindow>(state, engine.get());
        watchModels();
        window->messageBoxHook = [this](const MessageBox& box) {
            boxes << box;
            if (box.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << box.text.toStdString();
                return box.defaultButton;
            }
            const MsgAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        };
        window->aboutModalHook = [this] { ++aboutShown; };
        window->startUp({});
    }

    // Qt's own checks of the file table's and the contents table's models, through every
    // change a test makes; a model that breaks its contract stops the test. Owned by the
    // models, so a window made again gets its own.
    void watchModels() {
        for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(fileModel()),
                                          static_cast<QAbstractItemModel*>(window->contentsTable()->contents())})
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                         model);
    }

    QString statusText() const {
        return window->findChild<QLabel*>(QStringLiteral("StatusMessage"))->text();
    }
    QString label(const char* name) const {
        return window->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const MessageBox& box : boxes) texts << box.text;
        return texts;
    }
    // Moves the directory list there, which lists and scans it.
    void goTo(const QString& path) { window->directoryPane()->setPath(path); }
    QString inDir(const QString& name) const { return dir.filePath(name); }
    // A small real archive with a description.
    void makeArchive(const QString& name, const QByteArray& diz = "A release\r\n") {
        ASSERT_TRUE(MakeZip(inDir(name), {{QStringLiteral("file_id.diz"), diz},
                                          {QStringLiteral("readme.txt"), "hello\n"}}));
    }
    // The window's batch command that was just started, to its end.
    void waitForBatch() { WaitForBatch(*window); }
    FileTableModel* fileModel() const { return window->fileTable()->model(); }
    // A click on the file table's row, as the user previews that archive.
    void clickFileRow(int row = 0) {
        QTableView* files = window->fileTable()->reportView();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                          files->visualRect(fileModel()->index(row, 0)).center());
    }
    QStringList tableNames() const {
        QStringList names;
        for (const FileRow& row : fileModel()->rows()) names << row.name;
        return names;
    }
};

// Runs action while waiting for a pop-up menu to open, closes it and returns it (null when
// none opened).
inline QMenu* PopupDuring(const std::function<void()>& action) {
    QMenu* seen = nullptr;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = menu;
            menu->close();
        }
    });
    poll.start();
    action();
    // A menu that is about to open does so on the next turns of the event loop.
    for (int i = 0; i < 5 && !seen; ++i) QApplication::processEvents();
    poll.stop();
    return seen;
}

// A mouse click (twice: a double-click) queued to the widget at a point: it arrives only when
// pending events run.
inline void PostClickAt(QWidget* widget, QPointF at, bool twice = false,
                        Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = widget->mapToGlobal(at);
    const auto post = [&](QEvent::Type type, Qt::MouseButtons held) {
        QApplication::postEvent(widget,
                                new QMouseEvent(type, at, global, button, held, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, button);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!twice) return;
    post(QEvent::MouseButtonDblClick, button);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
}

// The same at the widget's centre.
inline void PostClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    PostClickAt(widget, QRectF(widget->rect()).center(), false, button);
}

}  // namespace quarrow::test
