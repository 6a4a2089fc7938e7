#pragma once
// The worker task every page uses for its background board work: it calls
// its function until a call reports no error or the failed calls reach the
// retry count, telling the number of failures so far after each one, then
// hands on the last (isError, data). The callbacks run on the pool thread;
// view models turn them into signals, which reach their handlers on the GUI
// thread as queued calls.
//
// A task that needs the board for long holds the link (LinkHold): its link
// operations are the holder's, and the hold is released once the task has
// ended, before onEnded, whatever way it ended.

#include "model/SerialComModel.h"

#include <QRunnable>
#include <QVariant>
#include <QVariantList>
#include <functional>

class WorkerTask : public QRunnable {
public:
    using TaskFunction = std::function<TaskResult(const QVariantList&)>;
    using ResultSignal = std::function<void(bool isError, const QVariant& data)>;
    using RetryCountSignal = std::function<void(int failures)>;

    // How many calls a retry count allows: the checks make at most that
    // many, the firmware upload one more.
    enum class Attempts { RetryCount, RetryCountPlusOne };

    // retryCountSignal may be empty (a task that tells no failure count).
    // onEnded is called last, also when the function failed or was cancelled
    // and there is no result.
    WorkerTask(TaskFunction function, QVariantList parameters, int retryCount, ResultSignal resultSignal,
               RetryCountSignal retryCountSignal = {}, std::function<void()> onEnded = {},
               Attempts attempts = Attempts::RetryCount);

    void setLinkHold(LinkHold hold) { hold_ = std::move(hold); }
    // Called instead of the result signal when the function gave up on a
    // cancel (OperationCancelledError).
    void setOnCancelled(std::function<void()> onCancelled) { onCancelled_ = std::move(onCancelled); }

    void run() override;

private:
    TaskResult callUntilDone();

    TaskFunction function_;
    QVariantList parameters_;
    int retryCount_;
    Attempts attempts_;
    ResultSignal resultSignal_;
    RetryCountSignal retryCountSignal_;
    std::function<void()> onEnded_;
    std::function<void()> onCancelled_;
    LinkHold hold_;
};
