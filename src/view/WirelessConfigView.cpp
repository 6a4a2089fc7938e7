#include "view/WirelessConfigView.h"

#include "view/wireless/CheckDeviceView.h"
#include "view/wireless/CheckGatewayView.h"

WirelessConfigView::WirelessConfigView(UiSendingConfigZone& uiSendingConfig, UiCheckDeviceZone& uiCheckDevice,
                                       UiCheckGatewayZone& uiCheckGateway,
                                       UserInteractionDisplay& userInteraction, Model& model, QObject* parent)
    : QObject(parent), uiSendingConfig_(uiSendingConfig), uiCheckDevice_(uiCheckDevice),
      uiCheckGateway_(uiCheckGateway), userInteraction_(userInteraction), model_(model),
      checkDeviceView_(new CheckDeviceView(uiCheckDevice, userInteraction, model, this)),
      checkGatewayView_(new CheckGatewayView(uiCheckGateway, userInteraction, model, this)) {}

void WirelessConfigView::setup(const QString&, const SendingParameters& config) {
    checkDeviceView_->setup(config);
    checkGatewayView_->setup();
}
