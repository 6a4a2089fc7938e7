/*
 * Keeps a held flag and a drain flag, and words the busy message from them. Both flags change
 * under one mutex, which also guards the job name, while simple queries read the atomics without
 * it. The byte count and the cancel request start afresh with each new hold.
 */
#include "model/link/LinkOccupancy.h"

#include <QLocale>

namespace {
const QString BUSY_TEXT = QStringLiteral("Board busy: %1");
const QString BUSY_PROGRESS_TEXT = QStringLiteral("Board busy: %1 (%2 received)");
} // namespace

bool LinkOccupancy::tryHold(const QString& jobName) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested and set under the same lock, so two callers cannot both take the link.
    if (held_.load() || draining_.load())
        return false;
    held_.store(true);
    heldJob_ = jobName;
    progress_.store(-1);
    cancelRequested_.store(false);
    return true;
}

void LinkOccupancy::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.store(false);
    heldJob_.clear();
    cancelRequested_.store(false);
}

void LinkOccupancy::startDrain() {
    std::lock_guard<std::mutex> lock(mutex_);
    draining_.store(true);
}

void LinkOccupancy::endDrain() {
    std::lock_guard<std::mutex> lock(mutex_);
    draining_.store(false);
}

QString LinkOccupancy::job() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.load())
        return heldJob_;
    return draining_.load() ? drainJobName_ : QString();
}

QString LinkOccupancy::busyText() const {
    const QString name = job();
    if (name.isEmpty())
        return QString();
    const qint64 progress = progress_.load();
    // release() leaves the last byte count standing, so a drain that follows would otherwise show
    // the finished job's figure.
    if (progress < 0 || name == drainJobName_)
        return BUSY_TEXT.arg(name);
    return BUSY_PROGRESS_TEXT.arg(name,
                                  QLocale::c().formattedDataSize(progress, 1, QLocale::DataSizeSIFormat));
}

bool LinkOccupancy::keepsOff(const QThread* caller) const {
    // A drain keeps off even the thread doing the job.
    return (held_.load() && jobThread_.load() != caller) || draining_.load();
}
