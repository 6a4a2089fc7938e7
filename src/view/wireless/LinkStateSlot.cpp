/*
 * Turns a connection state into what one spinner and one label display. Each call first ends a
 * spinner the slot had started, then starts it, draws a picture or empties the label.
 */
#include "view/wireless/LinkStateSlot.h"

#include "addOns/ui/WaitingSpinner.h"

#include <QLabel>
#include <QPixmap>

const QString LinkStateSlot::GOOD_PICTURE = QStringLiteral("/addOns/images/Good.png");
const QString LinkStateSlot::WRONG_PICTURE = QStringLiteral("/addOns/images/Wrong.png");

void LinkStateSlot::show(ConnectionStateEnum state) {
    // The flag remembers that this slot started the spinner, so it is stopped once and a second
    // result in a row leaves it alone.
    if (spinnerActive_) {
        spinner_->stop();
        spinnerActive_ = false;
    }
    switch (state) {
    case ConnectionStateEnum::PROCESSING:
        // The slot was emptied when the check started.
        spinner_->start();
        spinnerActive_ = true;
        return;
    case ConnectionStateEnum::SUCCESS:
    case ConnectionStateEnum::FAIL: {
        // Read at each use: a missing file leaves the slot empty.
        const QPixmap picture(CURRENT_DIRECTORY() +
                              (state == ConnectionStateEnum::SUCCESS ? GOOD_PICTURE : WRONG_PICTURE));
        if (picture.isNull())
            label_->clear();
        else
            label_->setPixmap(picture.scaled(label_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    case ConnectionStateEnum::CLEAR:
        label_->clear();
        return;
    }
}
