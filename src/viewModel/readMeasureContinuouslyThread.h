#pragma once
// The live graph's measuring loop: one "do one measure" exchange after
// another, each reply handed on, until stopped. It runs on the page's own
// pool; the stop flag is the only state shared with the GUI thread.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QRunnable>
#include <QVariantList>
#include <atomic>
#include <functional>

class readMeasureContinuouslyThread : public QRunnable {
public:
    using MeasureFunction = std::function<QList<DoMeasureType>(const QVariantList&)>;
    using ReplySink = std::function<void(const QList<DoMeasureType>&)>;

    // emitReply is called on the pool thread with every reply (possibly
    // empty); onEnded once the loop is over, stopped or failed. The owner
    // keeps the loop (no auto-deletion).
    readMeasureContinuouslyThread(MeasureFunction measure, QVariantList parameters, ReplySink emitReply,
                                  std::function<void()> onEnded = {});

    void run() override;
    // Takes effect once the exchange in progress has ended.
    void stop();

    bool isRunning() const { return is_running.load(); }
    bool hasEnded() const { return ended_.load(); }

    static constexpr int PAUSE_BETWEEN_PASSES_MS = 10;

private:
    MeasureFunction measure_;
    QVariantList parameters_;
    ReplySink emitReply_;
    std::function<void()> onEnded_;
    std::atomic<bool> is_running{true};
    std::atomic<bool> ended_{false};
};
