#pragma once
// The sending mode chosen with the Wireless page's radio buttons. It is kept
// here only: nothing is written to the board.

#include "config/BoardSendingProtocol.h"

#include <QObject>
#include <optional>

class Model;

class WirelessConfigViewModel : public QObject {
    Q_OBJECT
public:
    explicit WirelessConfigViewModel(Model& model, QObject* parent = nullptr);

    // Created in LoRaWAN mode with every text empty; only the mode changes.
    SendingParameters sendingConfig;

    // A radio button's id: 0 LoRaWAN, 1 4G LTE.
    void saveRadioButton(int index);

    // True at the first set-up after each Connect: a reply without a mode
    // keeps the previous fields within one connection only, never another
    // board's keys.
    bool startsNewConnection();

signals:
    void signal_updateSendingZone(int index);

private:
    Model& model_;
    std::optional<quint64> shownConnectionNumber_;
};
