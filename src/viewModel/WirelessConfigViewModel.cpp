/*
 * Keeps the chosen sending mode and tells a new Connect from a repeated set-up by Model's
 * connection number.
 */
#include "viewModel/WirelessConfigViewModel.h"

#include "config/configFileUi.h"
#include "model/Model.h"

WirelessConfigViewModel::WirelessConfigViewModel(Model& model, QObject* parent)
    : QObject(parent), model_(model) {
    sendingConfig.sendingMode = SendingConfigTabIndex::LORAWAN;
}

void WirelessConfigViewModel::saveRadioButton(int index) {
    sendingConfig.sendingMode = index;
    emit signal_updateSendingZone(index);
}

bool WirelessConfigViewModel::startsNewConnection() {
    // An empty optional equals no number, so the first call returns true whatever the count is.
    if (shownConnectionNumber_ == model_.connectionNumber)
        return false;
    shownConnectionNumber_ = model_.connectionNumber;
    return true;
}
