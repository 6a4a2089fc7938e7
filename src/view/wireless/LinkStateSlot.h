#pragma once
// One result slot of a check: a spinner while the link is tested, then the
// success or failure picture, or nothing.

#include "config/configFileUi.h"

class QLabel;
class WaitingSpinner;

class LinkStateSlot {
public:
    static const QString GOOD_PICTURE;
    static const QString WRONG_PICTURE;

    LinkStateSlot(WaitingSpinner* spinner, QLabel* label) : spinner_(spinner), label_(label) {}

    void show(ConnectionStateEnum state);
    bool spinnerActive() const { return spinnerActive_; }

private:
    WaitingSpinner* spinner_;
    QLabel* label_;
    bool spinnerActive_ = false;
};
