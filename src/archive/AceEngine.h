#pragma once

// The read-only engine for ACE archives, through Debian's unace 1.2 (which reads ACE 1.0
// and refuses what ACE 2.0 added). unace takes no entry names and no switch terminator: it
// runs without a shell, in a private folder, on a link with a fixed name there, and always
// works on every entry of the archive it is given. Entries are therefore chosen by index
// here: the archive's headers are walked (their layout is published), and unace is given a
// copy in the private folder holding only the chosen entries' headers and data, byte for
// byte. Its listing (`unace v`) must count as many entries as the walk, and is parsed
// strictly (AceOutput.h); every run has a time limit.
//
// unace stops at the first entry it cannot read (a password, ACE 2.0's methods): the entries
// after it are given to it again without that one, so each of them is still tested (not in a
// solid archive, where each entry needs the ones before).
//
// Extraction lets unace write only entries whose names stay inside their folder, into a
// hidden private folder in TargetDir; each checked file is then put in place by the same
// confined writer as the other formats, moved where it can be (ToolProcess.h), else copied.
//
// Result codes as for arj's engine (ArjEngine.h); 450 when unace crashed.

#include "archive/ConfinedExtract.h"
#include "archive/ZipEngine.h"

namespace quarrow {

struct AceEntry;
enum class AceVerdict;

class AceEngine : public ZipEngine {
public:
    QString UnaceProgram = QStringLiteral("unace");
    int TimeLimitMs = 10 * 60 * 1000;
    qint64 MaxEntries = 1'000'000;
    qint64 MaxUnpackedBytes = qint64(64) << 30;

    qint16 setCommentText(const QByteArray&) override { return ZipResult::NotChangeable; }
    QByteArray commentText() const override { return {}; }
    bool CloseBeforeTest() const override { return false; }
    bool MultidiskMode() const override { return false; }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16) override { return ZipResult::NotChangeable; }
    qint16 RemoveFiles() override { return ZipResult::NotChangeable; }

private:
    class Workspace;
    struct Layout;
    qint16 run(const QStringList& args, const QString& dir, QByteArray& out);
    qint16 list(const Workspace& ws, std::vector<AceEntry>& entries, Layout& layout);
    // Runs `unace COMMAND` over the entries of wanted (ascending indexes) and sets their
    // verdicts, again over those after each entry unace stopped at.
    qint16 runOver(const Workspace& ws, const Layout& layout, const std::vector<AceEntry>& entries,
                   const std::vector<int>& wanted, const QString& command,
                   std::vector<AceVerdict>& verdicts);
    void skip(const QString& name, qint16 reason);
};

}  // namespace quarrow
