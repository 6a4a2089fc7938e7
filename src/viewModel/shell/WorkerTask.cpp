/*
 * Runs one task on a pool thread: repeated calls, then either the result or the cancel callback,
 * then the end callback. The link hold is given up before any of these final callbacks, so a
 * handler can already use the link.
 */
#include "viewModel/shell/WorkerTask.h"

#include "model/link/SerialErrors.h"
#include "viewModel/shell/FailureGuard.h"

#include <utility>

WorkerTask::WorkerTask(TaskFunction function, QVariantList parameters, int retryCount,
                       ResultSignal resultSignal, RetryCountSignal retryCountSignal,
                       std::function<void()> onEnded, Attempts attempts)
    : function_(std::move(function)), parameters_(std::move(parameters)), retryCount_(retryCount),
      attempts_(attempts), resultSignal_(std::move(resultSignal)),
      retryCountSignal_(std::move(retryCountSignal)), onEnded_(std::move(onEnded)) {}

TaskResult WorkerTask::callUntilDone() {
    // With a retry count of 3 this gives 3 calls, or 4 with RetryCountPlusOne. The loop tests at
    // its end, so a count of 0 still makes one call.
    const int maxCalls = attempts_ == Attempts::RetryCountPlusOne ? retryCount_ + 1 : retryCount_;
    TaskResult result;
    int failures = 0;
    do {
        result = function_(parameters_);
        if (!result.isError)
            break;
        ++failures;
        if (retryCountSignal_)
            retryCountSignal_(failures);
    } while (failures < maxCalls);
    return result;
}

void WorkerTask::run() {
    runGuarded([this] {
        try {
            const TaskResult result = hold_ ? hold_.run([this] { return callUntilDone(); }) : callUntilDone();
            hold_.release();
            resultSignal_(result.isError, result.data);
        } catch (const OperationCancelledError&) {
            hold_.release();
            if (onCancelled_)
                onCancelled_();
        }
    });
    // Covers other exceptions, which skip both releases above and are ended by runGuarded.
    hold_.release();
    if (onEnded_)
        onEnded_();
}
