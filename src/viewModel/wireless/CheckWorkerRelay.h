#pragma once
// What a check's worker tells its view model goes through this relay, which
// both share. Nothing waits for a check's worker at shutdown (a join or a
// service query may still run when the window closes), so a worker may
// outlive its view model: calls then go nowhere, instead of into freed
// memory. Calls reach the view model on its own thread, in the order posted.

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <mutex>
#include <utility>

class CheckWorkerRelay {
public:
    explicit CheckWorkerRelay(QObject* target) : target_(target) {}

    // Runs `call` later on the target's thread, unless the relay is cut
    // before. Posted under the lock, so a cut cannot pass a post half done.
    template <class F> void post(F&& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_)
            QMetaObject::invokeMethod(target_, std::forward<F>(call), Qt::QueuedConnection);
    }
    // From the target's thread: nothing posted from now on reaches it (what
    // is posted already is dropped with the target).
    void cut() {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }
    // A worker makes no further attempt once the relay is cut.
    bool isCut() {
        std::lock_guard<std::mutex> lock(mutex_);
        return target_ == nullptr;
    }

    // Waits for the pool's workers at most waitMs. A pool still busy then is
    // left to its workers, never deleted (deleting a pool waits for it); it
    // is kept where the leak checker sees it reachable.
    static void releasePool(QThreadPool* pool, int waitMs) {
        if (pool->waitForDone(waitMs)) {
            delete pool;
            return;
        }
        static std::mutex mutex;
        static auto* const outliving = new QList<QThreadPool*>;
        std::lock_guard<std::mutex> lock(mutex);
        outliving->append(pool);
    }

private:
    std::mutex mutex_;
    QObject* target_;
};
