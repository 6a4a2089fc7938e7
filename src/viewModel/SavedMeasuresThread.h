#pragma once
// The saved-measures page's worker task: calls its function until a call
// reports no error or the failed calls reach the retry count, telling the
// number of failures so far after each one, then hands on the last result.

#include "model/SerialComModel.h"

#include <QRunnable>
#include <QVariant>
#include <QVariantList>
#include <functional>

class SavedMeasuresThread : public QRunnable {
public:
    using TaskFunction = std::function<TaskResult(const QVariantList&)>;
    using ResultSignal = std::function<void(bool isError, const QVariant& data)>;
    using RetryCountSignal = std::function<void(int failures)>;

    // The signals are called on the pool thread. onEnded is called last,
    // also when the function failed and there is no result.
    SavedMeasuresThread(TaskFunction function, QVariantList parameters, int retryCount,
                        ResultSignal resultSignal, RetryCountSignal retryCountSignal,
                        std::function<void()> onEnded = {});

    void run() override;

private:
    TaskFunction function_;
    QVariantList parameters_;
    int retryCount_;
    ResultSignal resultSignal_;
    RetryCountSignal retryCountSignal_;
    std::function<void()> onEnded_;
};
