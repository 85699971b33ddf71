#pragma once

// An engine for result codes no real archive produces (a full disk, another program busy):
// each method returns the next code scripted for it. With an inner engine, an unscripted
// call goes to that engine with this engine's properties, and its events come out here,
// so a test can make one step fail while the others do real work.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "archive/ZipEngine.h"

namespace quarrow::test {

class ScriptedEngine : public ZipEngine {
public:
    explicit ScriptedEngine(ZipEngine* inner = nullptr);
    ~ScriptedEngine() override;

    // Codes for the next calls, by method name ("TestArchive", "VerifyArchive",
    // "ListContents", "Extract", "AddFiles", "RemoveFiles", "setCommentText"). While a code
    // of RemoveFiles, setCommentText or AddFiles is scripted, ApplyChanges calls those three
    // one by one; otherwise it is one call ("ApplyChanges") to the inner engine.
    std::map<QString, std::deque<qint16>> codes;
    // Every call, as "<method> <ArchivePath>", in order.
    QStringList calls;
    // What each ApplyChanges was asked to do, in order.
    std::vector<ArchiveChanges> changesAsked;
    // Runs before each call with the method's name, e.g. to delete the archive.
    std::function<void(const QString& method)> beforeCall;
    bool closeBeforeTest = false;
    bool multidisk = false;

    // The method names of the calls, without their archives.
    QStringList methods() const;

    qint16 setCommentText(const QByteArray& comment) override;
    QByteArray commentText() const override;
    bool CloseBeforeTest() const override { return closeBeforeTest; }
    bool MultidiskMode() const override { return multidisk; }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16 option = 0) override;
    qint16 RemoveFiles() override;
    ChangeCodes ApplyChanges(const ArchiveChanges& changes) override;

private:
    qint16 run(const QString& method, const std::function<qint16(ZipEngine&)>& real);
    // Records the call and runs beforeCall.
    void record(const QString& method);
    // The inner engine with this engine's properties.
    ZipEngine& inner();
    ZipEngine* inner_;
    QByteArray comment_;
};

}  // namespace quarrow::test
