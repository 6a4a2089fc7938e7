#pragma once
// The status message worker: shows queued messages in the debug line one at
// a time, in order, each for at least minDisplayDuration.
//
// It runs on the main window's pool and never touches a widget: it emits
// update_label through WorkerSignals (which lives on the GUI thread), and the
// window calls confirmShown() once the text is on screen. The display time is
// counted from that moment, so a busy GUI thread cannot shorten a message.

#include <QObject>
#include <QRunnable>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class QTextBrowser;

class WorkerSignals : public QObject {
    Q_OBJECT
signals:
    void update_label(const QString& text);
};

class UiDebugZone : public QRunnable {
public:
    explicit UiDebugZone(QTextBrowser* textBrowser_debug);
    ~UiDebugZone() override;
    UiDebugZone(const UiDebugZone&) = delete;
    UiDebugZone& operator=(const UiDebugZone&) = delete;

    // Queues a message and returns at once. Any thread.
    void setDebugText(const QString& text);
    // The display loop; started once on a pool.
    void run() override;
    // Ends the display loop at once; messages still queued are dropped.
    void stop();
    // The text last emitted is now visible.
    void confirmShown();

    bool isRunning() const;
    int queuedCount() const;

    // Created on the constructing (GUI) thread, so update_label is queued there.
    WorkerSignals* const workerSignals;
    QTextBrowser* const textBrowser_debug;
    // Read by the worker thread: set it before the worker starts.
    std::chrono::milliseconds minDisplayDuration{1000};

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<QString> textQueue_;
    bool is_running_ = true;
    bool shown_ = false;
};
