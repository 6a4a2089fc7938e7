#pragma once
// The Wireless Connectivity page: sending settings and the two checks.

#include "config/BoardSendingProtocol.h"

#include <QObject>
#include <QString>

class CheckDeviceView;
class CheckGatewayView;
class Model;
class SendingPanelView;
class UiCheckDeviceZone;
class UiCheckGatewayZone;
class UiSendingConfigZone;
class UserInteractionDisplay;

class WirelessConfigView : public QObject {
    Q_OBJECT
public:
    WirelessConfigView(UiSendingConfigZone& uiSendingConfig, UiCheckDeviceZone& uiCheckDevice,
                       UiCheckGatewayZone& uiCheckGateway, UserInteractionDisplay& userInteraction,
                       Model& model, QObject* parent = nullptr);

    // The sending settings just read from the board.
    void setup(const QString& boardName, const SendingParameters& config);

    // The window closes: both checks let go at once (a service query or a
    // join still running is not waited for).
    void stopChecks();

    CheckDeviceView& checkDeviceView() { return *checkDeviceView_; }
    CheckGatewayView& checkGatewayView() { return *checkGatewayView_; }

private:
    UiSendingConfigZone& uiSendingConfig_;
    UiCheckDeviceZone& uiCheckDevice_;
    UiCheckGatewayZone& uiCheckGateway_;
    UserInteractionDisplay& userInteraction_;
    Model& model_;
    SendingPanelView* sendingPanel_;
    CheckDeviceView* checkDeviceView_;
    CheckGatewayView* checkGatewayView_;
};
