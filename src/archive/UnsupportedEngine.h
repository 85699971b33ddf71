#pragma once

// The engine of an archive whose format Quarrow knows by its signature and cannot read:
// every method answers 450 with the format named in FailureReason, so the archive is
// reported unsupported and never taken for a damaged ZIP.

#include "archive/ResultCodes.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class UnsupportedEngine : public ZipEngine {
public:
    // "UltraCompressor II", "ACE", ...: the name the user knows the format by.
    QString FormatName;

    qint16 setCommentText(const QByteArray&) override { return ZipResult::NotChangeable; }
    QByteArray commentText() const override { return {}; }
    bool CloseBeforeTest() const override { return false; }
    bool MultidiskMode() const override { return false; }
    qint16 TestArchive(qint16) override { return refuse(); }
    qint16 VerifyArchive() override { return refuse(); }
    qint16 ListContents() override { return refuse(); }
    qint16 Extract(qint16) override { return refuse(); }
    qint16 AddFiles(qint16) override { return ZipResult::NotChangeable; }
    qint16 RemoveFiles() override { return ZipResult::NotChangeable; }

private:
    qint16 refuse() {
        NoteFailureReason(FormatName + QStringLiteral(" archive"));
        return ZipResult::Unsupported;
    }
};

}  // namespace quarrow
