#pragma once
// Status feedback shared by every page: the progress-bar pulses and the
// message queue of the debug line.
//
// The pulses run on a timer rather than blocking the GUI thread: the bar goes
// 34, 67, 100 (success) or 50, 0 (failure) at 0.1 s steps and keeps its last
// value. A new pulse replaces one still running.

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class QProgressBar;
class QTextBrowser;
class UiDebugZone;

class UserInteractionDisplay : public QObject {
    Q_OBJECT
public:
    UserInteractionDisplay(QProgressBar* progressBar, QTextBrowser* debugLine, QObject* parent = nullptr);
    ~UserInteractionDisplay() override;

    QProgressBar* const progressBar;
    UiDebugZone& debugZone() { return *debugZone_; }

    static constexpr int PULSE_STEP_MS = 100;

public slots:
    void successToAction();
    void failToAction();
    // Queues a message for the debug line. Any thread.
    void setDebugText(const QString& text);

private:
    void startPulse(std::vector<int> values);
    void nextPulseStep();

    std::unique_ptr<UiDebugZone> debugZone_;
    QTimer pulseTimer_;
    std::vector<int> pulseValues_;
    size_t pulseStep_ = 0;
};
