/*
 * Calls the task function until it succeeds or retryCount_ calls have failed, tells the failure
 * count after each failed call, then hands over the last result and finally reports the end.
 */
#include "viewModel/SavedMeasuresThread.h"

#include "viewModel/FailureGuard.h"

#include <utility>

SavedMeasuresThread::SavedMeasuresThread(TaskFunction function, QVariantList parameters, int retryCount,
                                         ResultSignal resultSignal, RetryCountSignal retryCountSignal,
                                         std::function<void()> onEnded)
    : function_(std::move(function)), parameters_(std::move(parameters)), retryCount_(retryCount),
      resultSignal_(std::move(resultSignal)), retryCountSignal_(std::move(retryCountSignal)),
      onEnded_(std::move(onEnded)) {}

void SavedMeasuresThread::run() {
    runGuarded([this] {
        TaskResult result;
        int failures = 0;
        do {
            // Called at least once, even with retryCount_ 0; an exception leaves the loop without
            // a retry or a result.
            result = function_(parameters_);
            if (!result.isError)
                break;
            ++failures;
            if (retryCountSignal_)
                retryCountSignal_(failures);
        } while (failures < retryCount_);
        resultSignal_(result.isError, result.data);
    });
    if (onEnded_)
        onEnded_();
}
