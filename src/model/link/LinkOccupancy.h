#pragma once
// Who holds the board link: at most one long job at a time, or the drain of
// a cancelled reply, which keeps everyone off until the line is quiet.
// Thread-safe; SerialCom tells the changes with its signals.

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <mutex>

class QThread;

class LinkOccupancy {
public:
    explicit LinkOccupancy(QString drainJobName) : drainJobName_(std::move(drainJobName)) {}

    // False when a job holds the link or it drains.
    bool tryHold(const QString& jobName);
    void release();
    bool held() const { return held_.load(); }

    void startDrain();
    void endDrain();
    bool draining() const { return draining_.load(); }

    // The held job's name, the drain's, or empty when the link is free.
    QString job() const;
    // "Board busy: reading the flash (1.2 MB received)", or empty.
    QString busyText() const;
    void setProgress(qint64 bytes) { progress_.store(bytes); }

    // The thread doing the held job's work, while it does (LinkHold::run):
    // that thread uses the link as its holder.
    QThread* enterJob(QThread* thread) { return jobThread_.exchange(thread); }
    void leaveJob(QThread* previous) { jobThread_.store(previous); }
    // Another job holds the link, or it drains: `caller` is not the holder.
    bool keepsOff(const QThread* caller) const;

    // Set by a cancel; cleared when a hold is taken or released.
    std::atomic<bool>& cancelRequested() { return cancelRequested_; }

private:
    const QString drainJobName_;
    std::atomic<bool> held_{false};
    std::atomic<bool> draining_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<qint64> progress_{-1};
    std::atomic<QThread*> jobThread_{nullptr};
    mutable std::mutex mutex_;
    QString heldJob_;
};
