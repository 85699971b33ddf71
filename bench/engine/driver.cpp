// Runs one engine operation over the given archives, as the program runs it, and prints its
// time and peak memory. Used by bench/engine/run.sh beside the Info-ZIP and 7-Zip commands.
//
//   bench-engine test <archive or folder>...     TestArchive on each
//   bench-engine verify <archive or folder>...   TestArchive, then VerifyArchive
//   bench-engine list <archive>                  ListContents of every entry
//   bench-engine extract <archive> <name> <dir>  Extract one entry into dir
//   bench-engine remove <archive> <name>         RemoveFiles of one entry
//   bench-engine comment <archive> <file>        the comment set from the file's bytes
//   bench-engine add <archive> <file>            AddFiles of one file, at the normal level

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "archive/LibzipEngine.h"
#include "archive/ZipEngine.h"

namespace {

using quarrow::ZipEngine;

QStringList Archives(const QStringList& args) {
    QStringList archives;
    for (const QString& arg : args) {
        if (QFileInfo(arg).isDir()) {
            for (const QString& name : QDir(arg).entryList({"*.zip"}, QDir::Files, QDir::Name))
                archives << QDir(arg).filePath(name);
        } else {
            archives << arg;
        }
    }
    return archives;
}

double PeakMegabytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench-engine test|verify <archives or folders>...\n"
                 "       bench-engine list <archive>\n"
                 "       bench-engine extract <archive> <name> <dir>\n"
                 "       bench-engine remove <archive> <name>\n"
                 "       bench-engine comment <archive> <file>\n"
                 "       bench-engine add <archive> <file>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    quarrow::PrepareTimeZone();  // as the program does at start
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    const QString op = args.takeFirst();

    std::unique_ptr<ZipEngine> engine = quarrow::createZipEngine();
    qint64 listed = 0, statuses = 0;
    engine->Listing = [&](const quarrow::ListingEntry&) { ++listed; };
    engine->Status = [&](const quarrow::StatusInfo&) { ++statuses; };
    engine->SkippingFile = [](const QString&, qint16) {};
    engine->Replace = [](const QString&) { return quarrow::ReplaceReply::Replace; };
    engine->FileSpec = "*.*\r";

    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    QString summary;
    if (op == "test" || op == "verify") {
        const QStringList archives = Archives(args);
        if (archives.isEmpty()) return Usage();
        int good = 0, skipped = 0, bad = 0;
        for (const QString& archive : archives) {
            engine->ArchivePath = archive;
            qint16 code = engine->TestArchive(0);
            if ((code == 0 || code == quarrow::ZipResult::FilesSkipped) && op == "verify") {
                const qint16 verified = engine->VerifyArchive();
                if (verified > 0) code = verified;
            }
            if (code == 0)
                ++good;
            else if (code == quarrow::ZipResult::FilesSkipped)
                ++skipped;
            else
                ++bad;
        }
        summary = QString("%1 archives: %2 good, %3 with skipped entries, %4 bad")
                      .arg(archives.size())
                      .arg(good)
                      .arg(skipped)
                      .arg(bad);
    } else if (op == "list" && args.size() == 1) {
        engine->ArchivePath = args[0];
        failures += engine->ListContents() > 0;
        summary = QString("%1 entries listed").arg(listed);
    } else if (op == "extract" && args.size() == 3) {
        engine->ArchivePath = args[0];
        engine->FileSpec = args[1] + "\r";
        engine->TargetDir = args[2];
        engine->OverwriteMode = quarrow::Overwrite::Always;
        const qint16 code = engine->Extract(0);
        failures += code > 0;
        summary = QString("extract: code %1").arg(code);
    } else if (op == "remove" && args.size() == 2) {
        engine->ArchivePath = args[0];
        engine->FileSpec = args[1] + "\r";
        const qint16 code = engine->RemoveFiles();
        failures += code > 0;
        summary = QString("remove: code %1").arg(code);
    } else if (op == "comment" && args.size() == 2) {
        engine->ArchivePath = args[0];
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly)) return Usage();
        const qint16 code = engine->setCommentText(file.readAll());
        failures += code > 0;
        summary = QString("comment: code %1").arg(code);
    } else if (op == "add" && args.size() == 2) {
        engine->ArchivePath = args[0];
        engine->FileSpec = args[1] + "\r";
        engine->KeepPaths = false;
        engine->CompressLevel = 2;
        const qint16 code = engine->AddFiles(0);
        failures += code > 0;
        summary = QString("add: code %1").arg(code);
    } else {
        return Usage();
    }
    std::printf("%s; %.3f s; peak %.1f MB; %lld status events\n", qPrintable(summary),
                double(timer.nsecsElapsed()) / 1e9, PeakMegabytes(), (long long)statuses);
    return failures ? 1 : 0;
}
