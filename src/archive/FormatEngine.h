#pragma once

// The engine the program uses: each method looks at ArchivePath's first bytes and hands the
// call, with this engine's properties, to the engine of that format — libzip for ZIP (and
// for anything unrecognised, missing or new), libarchive for 7z, RAR, LHA, CAB, ISO and tar,
// the arj program for ARJ, lsar and unar for ARC, PAK, ZOO, LBR, RAR before 2.9 and LHA
// with names in 8-bit bytes, unace for ACE; a format known by its signature and read by none of them is
// reported unsupported (450). Their events come out here. Changes (comment, add, remove) are
// refused with 440 for an existing archive of another format, which is left untouched.

#include <memory>

#include "core/NameEncoding.h"
#include "archive/AceEngine.h"
#include "archive/ArchiveKind.h"
#include "archive/ArjEngine.h"
#include "archive/LibarchiveEngine.h"
#include "archive/UnarEngine.h"
#include "archive/UnsupportedEngine.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class FormatEngine : public ZipEngine {
public:
    explicit FormatEngine(std::unique_ptr<ZipEngine> zip);
    ~FormatEngine() override;

    qint16 setCommentText(const QByteArray& comment) override;
    QByteArray commentText() const override;
    bool CloseBeforeTest() const override { return zip_->CloseBeforeTest(); }
    bool MultidiskMode() const override { return zip_->MultidiskMode(); }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16 option = 0) override;
    qint16 RemoveFiles() override;
    qint16 ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes) override;
    // The ZIP engine's one rewrite; another format's archive refuses each change as alone.
    ChangeCodes ApplyChanges(const ArchiveChanges& changes) override;
    void releaseArchive() override;

    // The format of the archive the last method worked on.
    ArchiveKind lastKind() const { return lastKind_; }
    // libzip's engine, given this engine's properties.
    ZipEngine& zipEngine();
    LibarchiveEngine& libarchive() { return libarchive_; }
    ArjEngine& arj() { return arj_; }
    UnarEngine& unar() { return unar_; }
    AceEngine& ace() { return ace_; }

private:
    void connect(ZipEngine& inner);
    void configure(ZipEngine& inner);
    ZipEngine& pick();
    // The code page chosen for ArchivePath's names (NameEncoding.h).
    NameCodePage namePage();
    qint16 forward(ZipEngine& inner, const std::function<qint16(ZipEngine&)>& call);
    qint16 change(const std::function<qint16(ZipEngine&)>& call);

    std::unique_ptr<ZipEngine> zip_;
    LibarchiveEngine libarchive_;
    ArjEngine arj_;
    UnarEngine unar_;
    AceEngine ace_;
    UnsupportedEngine unsupported_;
    ArchiveKind lastKind_ = ArchiveKind::Zip;
    NameCodePage lastPage_ = NameCodePage::Cp437;
};

}  // namespace quarrow
