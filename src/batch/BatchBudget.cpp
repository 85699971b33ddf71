#include "batch/BatchBudget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "archive/ZipEngine.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

namespace quarrow {

// Calibrated with /usr/bin/time -f %M: the peak of one worker and of four side by side on
// copies of one archive, less the peak of a 3-entry archive, over archives of 20,000, 50,000
// and 100,000 entries with names of 27 and of 180 bytes; each model gives a little more than
// every figure measured (test, MB: 12, 23.5, 18.4, 25, 37 for 20k/27, 20k/180, 50k/27,
// 50k/180, 100k/27; process: 27, 63, 50.6, 113.7, 100).
namespace {
// A test of up to 20,000 entries keeps their facts for the listing after it.
constexpr quint64 kKeptUpTo = 20000;
constexpr double kKeptPerEntry = 35, kKeptPerCentralByte = 3.4;
}  // namespace

ArchiveCostModel OpenCostModel() {
    // libzip's open keeps some 270 bytes an entry and its name; the test's walk of the
    // central directory keeps where each entry's data lies.
    return {qint64(1) << 20, 310, 0.9, kKeptUpTo, kKeptPerEntry, kKeptPerCentralByte};
}

ArchiveCostModel ListingCostModel() {
    // The test's open, then a contents row of every entry (name, folder, texts in UTF-16),
    // which the record holds until it is applied.
    return {qint64(1) << 20, 450, 8.5, kKeptUpTo, kKeptPerEntry, kKeptPerCentralByte};
}

ArchiveCostModel FileCostModel() {
    return {qint64(1) << 20};
}

qint64 EstimateArchiveCost(const QString& path, const ArchiveCostModel& model) {
    if (model.perEntry == 0 && model.perCentralByte == 0) return model.fixed;
    zipformat::Fd fd(::open(zipformat::EncodePath(path).constData(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return model.fixed;
    ZipLayout ends;
    if (zipformat::ReadEndRecordsOn(fd.get(), ends) != ZipResult::Success) return model.fixed;
    // A count kept modulo 65536 without Zip64 records says too few: a record of a long name
    // (some 180 bytes) is taken as the least each entry has.
    const quint64 central = std::min<quint64>(quint64(std::max<qint64>(0, ends.centralSize)),
                                              quint64(ends.fileSize));
    const quint64 entries =
        std::min<quint64>(std::max<quint64>(ends.entryCount, central / 180), central / 46 + 1);
    double cost = double(model.fixed) + double(entries) * model.perEntry +
                  double(central) * model.perCentralByte;
    if (entries <= model.keptUpTo)
        cost += double(entries) * model.keptPerEntry + double(central) * model.keptPerCentralByte;
    return qint64(cost);
}

bool MemoryBudget::admit(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         qint64 cost, const std::function<bool()>& giveUp,
                         const std::function<bool()>& soonFreed) {
    cv.wait(lock, [&] { return giveUp() || fits(cost, soonFreed()); });
    if (giveUp()) return false;
    inWork_ += cost;
    ++running_;
    mostInWork_ = std::max(mostInWork_, inWork_);
    mostRunning_ = std::max(mostRunning_, running_);
    return true;
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    // Each worker allocates from an arena of its own, which keeps what an archive of many
    // entries freed: four of them one after another would hold four archives' worth.
    malloc_trim(0);
#endif
}

}  // namespace quarrow
