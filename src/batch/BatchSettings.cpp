// The batch's one setting, "batch/jobs", and the workers it gives.

#include <QThread>
#include <algorithm>

#include "batch/BatchRunner.h"
#include "core/UserSettings.h"

namespace quarrow {

// The cap of 256 applies only to an explicit setting; the lower bound of 1 keeps a worker even if
// Qt reports no usable core count.
int WorkerCount(int jobs) {
    if (jobs > 0) return std::min(jobs, 256);
    return std::max(1, QThread::idealThreadCount());
}

void LoadBatchSettings(AppState& state) {
    bool ok = false;
    const int jobs = OpenUserSettings(state)->value(QStringLiteral("batch/jobs"), 0).toInt(&ok);
    // Text that is not a number, like a negative one, ends as 0.
    state.BatchJobs = ok ? std::max(0, jobs) : 0;
}

bool SaveBatchSettings(const AppState& state) {
    const auto settings = OpenUserSettings(state);
    settings->setValue(QStringLiteral("batch/jobs"), std::max(0, state.BatchJobs));
    // Writes now, so that status() can report a failed write.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace quarrow
