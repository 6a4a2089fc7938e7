/*
 * Plays short value sequences on the progress bar and hands status texts to the debug line's
 * queue. Both outcomes go through startPulse(), which sets the first value itself and leaves the
 * rest to the timer.
 */
#include "view/UserInteractionDisplay.h"

#include "view/UiDebugZone.h"

#include <QProgressBar>

namespace {
// Success: 33 * i + 1 for i = 1, 2, 3.
const std::vector<int> SUCCESS_PULSE = {34, 67, 100};
const std::vector<int> FAILURE_PULSE = {50, 0};
} // namespace

UserInteractionDisplay::UserInteractionDisplay(QProgressBar* bar, QTextBrowser* debugLine, QObject* parent)
    : QObject(parent), progressBar(bar), debugZone_(std::make_unique<UiDebugZone>(debugLine)) {
    pulseTimer_.setInterval(PULSE_STEP_MS);
    connect(&pulseTimer_, &QTimer::timeout, this, &UserInteractionDisplay::nextPulseStep);
}

// Defined here because destroying the unique_ptr needs the complete UiDebugZone type, which the
// header only declares.
UserInteractionDisplay::~UserInteractionDisplay() = default;

void UserInteractionDisplay::successToAction() {
    startPulse(SUCCESS_PULSE);
}

void UserInteractionDisplay::failToAction() {
    startPulse(FAILURE_PULSE);
}

void UserInteractionDisplay::setDebugText(const QString& text) {
    debugZone_->setDebugText(text);
}

void UserInteractionDisplay::startPulse(std::vector<int> values) {
    pulseTimer_.stop();
    pulseValues_ = std::move(values);
    pulseStep_ = 0;
    nextPulseStep();
}

void UserInteractionDisplay::nextPulseStep() {
    if (pulseStep_ >= pulseValues_.size()) {
        pulseTimer_.stop();
        return;
    }
    // A success shows 34 at once, 67 after 100 ms and 100 after 200 ms; the timer stops with the
    // last value.
    progressBar->setValue(pulseValues_[pulseStep_++]);
    if (pulseStep_ < pulseValues_.size())
        pulseTimer_.start();
    else
        pulseTimer_.stop();
}
