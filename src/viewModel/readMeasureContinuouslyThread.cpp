/*
 * Repeats a measure and hands each reply to a sink until stop() clears the flag or a call throws.
 * The flag is read between passes, so an exchange in progress still delivers its reply.
 */
#include "viewModel/readMeasureContinuouslyThread.h"

#include "viewModel/shell/FailureGuard.h"

#include <QThread>
#include <utility>

readMeasureContinuouslyThread::readMeasureContinuouslyThread(MeasureFunction measure, QVariantList parameters,
                                                             ReplySink emitReply,
                                                             std::function<void()> onEnded)
    : measure_(std::move(measure)), parameters_(std::move(parameters)), emitReply_(std::move(emitReply)),
      onEnded_(std::move(onEnded)) {
    setAutoDelete(false);
}

void readMeasureContinuouslyThread::run() {
    // A failing link (a closed port, a vanished board) ends the loop and
    // goes to the process-wide handler.
    runGuarded([this] {
        while (is_running.load()) {
            emitReply_(measure_(parameters_));
            QThread::msleep(PAUSE_BETWEEN_PASSES_MS);
        }
    });
    // Set before the callback, so onEnded_ already finds hasEnded() true.
    ended_.store(true);
    if (onEnded_)
        onEnded_();
}

void readMeasureContinuouslyThread::stop() {
    is_running.store(false);
}
