/*
 * One mutex guards the queue and both flags, and one condition variable wakes the worker after
 * each change. A message goes from setDebugText() into the queue, is logged and emitted by run()
 * with the lock released, then waits for confirmShown() and its display time before it is removed.
 */
#include "view/UiDebugZone.h"

#include "viewModel/shell/FailureGuard.h"
#include "viewModel/shell/ShellLog.h"

UiDebugZone::UiDebugZone(QTextBrowser* textBrowser)
    : workerSignals(new WorkerSignals), textBrowser_debug(textBrowser) {
    // Owned by UserInteractionDisplay, not by the pool.
    setAutoDelete(false);
}

UiDebugZone::~UiDebugZone() {
    delete workerSignals;
}

void UiDebugZone::setDebugText(const QString& text) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        textQueue_.push_back(text);
    }
    wake_.notify_all();
}

void UiDebugZone::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        is_running_ = false;
    }
    wake_.notify_all();
}

void UiDebugZone::confirmShown() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        shown_ = true;
    }
    wake_.notify_all();
}

bool UiDebugZone::isRunning() const {
    std::lock_guard<std::mutex> guard(lock_);
    return is_running_;
}

// Includes the message on screen, which run() removes only afterwards.
int UiDebugZone::queuedCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(textQueue_.size());
}

void UiDebugZone::run() {
    runGuarded([this] {
        std::unique_lock<std::mutex> guard(lock_);
        while (is_running_) {
            wake_.wait(guard, [this] { return !is_running_ || !textQueue_.empty(); });
            if (!is_running_)
                break;
            // The text stays queued while it is on screen.
            const QString text = textQueue_.front();
            // Cleared before the emit, so a confirmShown() that arrives before the lock is taken
            // again still counts.
            shown_ = false;
            guard.unlock();
            qCInfo(lcStatus).noquote() << text;
            emit workerSignals->update_label(text);
            guard.lock();
            wake_.wait(guard, [this] { return !is_running_ || shown_; });
            // New messages wake this wait too, but the condition holds it for the full time unless
            // stop() was called.
            wake_.wait_for(guard, minDisplayDuration, [this] { return !is_running_; });
            if (!is_running_)
                break;
            textQueue_.pop_front();
        }
    });
}
