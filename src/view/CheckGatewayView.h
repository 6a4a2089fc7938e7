#pragma once
// The "Check Gateway" tab: the gateway EUI entry, the "Check" button, the
// main status, the last-seen line and the result slot under the button.

#include "view/wireless/LinkStateSlot.h"
#include "viewModel/wireless/ConnectivityTexts.h"

#include <QObject>

class Model;
class UiCheckGatewayZone;
class UserInteractionDisplay;
class CheckGatewayViewModel;

class CheckGatewayView : public QObject {
    Q_OBJECT
public:
    static constexpr int STATUS_POINT_SIZE = 12;
    static const QString LAST_SEEN_TEXT; // followed by the local time

    CheckGatewayView(UiCheckGatewayZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                     QObject* parent = nullptr);
    ~CheckGatewayView() override;

    CheckGatewayViewModel& viewModel() { return *viewModel_; }

    void setup();
    void resetPosition();
    void startCheckConnection();
    void endCheckConnection();
    void setMainStatusText(StatusTextEnum statusText);
    void setGatewayStatusText(const QString& lastSeen);
    void setGatewayStatus(ConnectionStateEnum connectionState);
    void setNotStartedText(const QString& why);

    bool isGatewaySpinnerActive() const { return gateway_.spinnerActive(); }

private:
    UiCheckGatewayZone& ui_;
    CheckGatewayViewModel* viewModel_;
    LinkStateSlot gateway_;
};
