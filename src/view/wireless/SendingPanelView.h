#pragma once
// The sending panel of the Wireless page: what the board answered to
// "get sending info", shown after every Read Config. It only displays; the
// radio buttons switch the visible sending tab and write nothing.
//
// The AppKey is the board's secret: its field shows it masked until the user
// ticks "Show", and every new read masks it again.

#include "config/BoardSendingProtocol.h"
#include "viewModel/WirelessConfigViewModel.h"

#include <QObject>
#include <QString>

class Model;
class UiSendingConfigZone;

class SendingPanelView : public QObject {
    Q_OBJECT
public:
    SendingPanelView(UiSendingConfigZone& ui, Model& model, QObject* parent = nullptr);

    // Console line for a record that names no sending mode.
    static const QString MODE_NOT_RECOGNIZED_TEXT;

    WirelessConfigViewModel& viewModel() { return viewModel_; }

    // The board kind ("PELORN") and the record the same Read Config returned.
    void setup(const QString& boardName, const SendingParameters& config);

    void setLoraWanInfo(const QString& devEui, const QString& appEui, const QString& appKey,
                        const QString& activationMode);
    void set4gLteInfo(const QString& serverIp, const QString& serverPort);
    // Shows and selects the sending tab of `index` and hides the other one.
    void selectSendingMode(int index);
    // Hides the "4G LTE" tab and, for the rest of the run, the radio buttons.
    void disable4gLte();
    void showAppKey(bool shown);

private:
    UiSendingConfigZone& ui_;
    Model& model_;
    WirelessConfigViewModel viewModel_;
    // The AppKey as read; the field may show it masked.
    QString appKey_;
};
