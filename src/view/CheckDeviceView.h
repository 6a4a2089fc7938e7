#pragma once
// The "Check Device" tab: the data road drawn as device, gateway and
// Merivane pictures with a result slot on each link, three blocks of text
// and the main status. Turns the device check's signals into widget changes.

#include "config/BoardSendingProtocol.h"
#include "view/wireless/LinkStateSlot.h"
#include "viewModel/wireless/ConnectivityTexts.h"

#include <QObject>

class Model;
class UiCheckDeviceZone;
class UserInteractionDisplay;
class CheckDeviceViewModel;

class CheckDeviceView : public QObject {
    Q_OBJECT
public:
    static constexpr int BLOCK_POINT_SIZE = 9;
    static constexpr int STATUS_POINT_SIZE = 12;
    static const QString DEVICE_PICTURE;
    static const QString GATEWAY_PICTURE;
    static const QString MERIVANE_PICTURE;
    static const QString ARROW_PICTURE;
    static const QString REPORT_DIALOG_TITLE;
    static const QString REPORT_SAVED_TEXT;     // %1: the file
    static const QString REPORT_NOT_SAVED_TEXT; // %1: why

    CheckDeviceView(UiCheckDeviceZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                    QObject* parent = nullptr);
    ~CheckDeviceView() override;

    CheckDeviceViewModel& viewModel() { return *viewModel_; }

    // The DevEUI of the sending settings just read.
    void setup(const SendingParameters& config);
    void startCheckConnection();
    void endCheckConnection();
    void setDeviceText(const DeviceTextStruct& deviceText);
    void setServerText(const ServerTextStruct& gatewayText);
    void setMerivaneText(const MerivaneTextStruct& merivaneText);
    void setDeviceGatewayStatus(ConnectionStateEnum connectionState);
    void setGatewayMerivaneStatus(ConnectionStateEnum connectionState);
    void setStatusText(StatusTextEnum statusText);
    // Why a check did not start, as plain text in the status label.
    void setNotStartedText(const QString& why);
    // Asks for a folder and writes the last check's report there.
    void chooseReportFolder();
    // Writes the last check's report into folder and tells where.
    void saveReport(const QString& folder);

    bool isDeviceGatewaySpinnerActive() const { return deviceGateway_.spinnerActive(); }
    bool isGatewayMerivaneSpinnerActive() const { return gatewayMerivane_.spinnerActive(); }

private:
    void loadPictures();

    UiCheckDeviceZone& ui_;
    UserInteractionDisplay& userInteraction_;
    QString reportFolder_;
    CheckDeviceViewModel* viewModel_;
    LinkStateSlot deviceGateway_;
    LinkStateSlot gatewayMerivane_;
};
