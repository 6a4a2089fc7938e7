#include "view/WirelessConfigView.h"

WirelessConfigView::WirelessConfigView(UiSendingConfigZone& uiSendingConfig, UiCheckDeviceZone& uiCheckDevice,
                                       UiCheckGatewayZone& uiCheckGateway,
                                       UserInteractionDisplay& userInteraction, Model& model, QObject* parent)
    : QObject(parent), uiSendingConfig_(uiSendingConfig), uiCheckDevice_(uiCheckDevice),
      uiCheckGateway_(uiCheckGateway), userInteraction_(userInteraction), model_(model) {}

void WirelessConfigView::setup(const QString&, const SendingParameters&) {}
