#pragma once
// The sending mode chosen with the Wireless page's radio buttons. It is kept
// here only: nothing is written to the board.

#include "config/BoardSendingProtocol.h"

#include <QObject>

class Model;

class WirelessConfigViewModel : public QObject {
    Q_OBJECT
public:
    explicit WirelessConfigViewModel(Model& model, QObject* parent = nullptr);

    // Created in LoRaWAN mode with every text empty; only the mode changes.
    SendingParameters sendingConfig;

    // A radio button's id: 0 LoRaWAN, 1 4G LTE.
    void saveRadioButton(int index);

signals:
    void signal_updateSendingZone(int index);
};
