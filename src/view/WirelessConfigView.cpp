/*
 * Creates one sub-view each for the sending panel, the device check and the gateway check, and
 * passes the page's calls on to them. The zones and the model are held by reference, so they must
 * outlive this object.
 */
#include "view/WirelessConfigView.h"

#include "view/CheckDeviceView.h"
#include "view/CheckGatewayView.h"
#include "view/wireless/SendingPanelView.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/CheckGatewayViewModel.h"

WirelessConfigView::WirelessConfigView(UiSendingConfigZone& uiSendingConfig, UiCheckDeviceZone& uiCheckDevice,
                                       UiCheckGatewayZone& uiCheckGateway,
                                       UserInteractionDisplay& userInteraction, Model& model, QObject* parent)
    : QObject(parent), uiSendingConfig_(uiSendingConfig), uiCheckDevice_(uiCheckDevice),
      uiCheckGateway_(uiCheckGateway), userInteraction_(userInteraction), model_(model),
      sendingPanel_(new SendingPanelView(uiSendingConfig, model, this)),
      checkDeviceView_(new CheckDeviceView(uiCheckDevice, userInteraction, model, this)),
      checkGatewayView_(new CheckGatewayView(uiCheckGateway, userInteraction, model, this)) {}

void WirelessConfigView::setup(const QString& boardName, const SendingParameters& config) {
    sendingPanel_->setup(boardName, config);
    checkDeviceView_->setup(config);
    // The gateway check takes nothing from the board's settings, unlike the two views above.
    checkGatewayView_->setup();
}

// Goes straight to the view models, since the running work is theirs and the widgets need no
// change.
void WirelessConfigView::stopChecks() {
    checkDeviceView_->viewModel().shutdown();
    checkGatewayView_->viewModel().shutdown();
}
