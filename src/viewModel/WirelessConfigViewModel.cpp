#include "viewModel/WirelessConfigViewModel.h"

#include "config/configFileUi.h"

WirelessConfigViewModel::WirelessConfigViewModel(Model&, QObject* parent) : QObject(parent) {
    sendingConfig.sendingMode = SendingConfigTabIndex::LORAWAN;
}

void WirelessConfigViewModel::saveRadioButton(int index) {
    sendingConfig.sendingMode = index;
    emit signal_updateSendingZone(index);
}
