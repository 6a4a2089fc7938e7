/*
 * Drives the widgets of the device check. A click on the check button blanks both link slots and
 * starts the view model, whose signals then fill the text blocks, the slots and the main status
 * until the end signal frees the buttons. The finished result stays in the view model; saving
 * reads it from there, writes it into a chosen folder and reports the outcome through the user
 * interaction display.
 */
#include "view/CheckDeviceView.h"

#include "addOns/ui/UiObjects.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/shell/FailureGuard.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The picture paths start with a slash because they are appended directly to CURRENT_DIRECTORY().
const QString CheckDeviceView::DEVICE_PICTURE = QStringLiteral("/addOns/images/Device.png");
const QString CheckDeviceView::GATEWAY_PICTURE = QStringLiteral("/addOns/images/Gateway.png");
const QString CheckDeviceView::MERIVANE_PICTURE = QStringLiteral("/addOns/images/LogoMerivane.png");
const QString CheckDeviceView::ARROW_PICTURE = QStringLiteral("/addOns/images/Arrow.png");
const QString CheckDeviceView::REPORT_DIALOG_TITLE = QStringLiteral("Folder of the check report");
const QString CheckDeviceView::REPORT_SAVED_TEXT = QStringLiteral("Check report saved to %1");
const QString CheckDeviceView::REPORT_NOT_SAVED_TEXT = QStringLiteral("Check report not saved: %1");

namespace {
// QLabel::font() gives read-only access, so a copy is changed and set back; family and weight stay
// as they were.
void setPointSize(QLabel* label, int pointSize) {
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
}
} // namespace

CheckDeviceView::CheckDeviceView(UiCheckDeviceZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                                 QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), reportFolder_(QDir::homePath()),
      viewModel_(new CheckDeviceViewModel(model, CheckServiceSettings::current(), this)),
      deviceGateway_(ui.widget_SpinnerDeviceGateway, ui.label_GoodWrongDeviceGateway),
      gatewayMerivane_(ui.widget_SpinnerGatewayMerivane, ui.label_GoodWrongGatewayMerivane) {
    // These labels read their text as HTML, so plain text shown in one of them has to be escaped
    // first, as setNotStartedText() does.
    for (QLabel* block : {ui_.textExit_DeviceFulfillInfo, ui_.textExit_GatewayFulfillInfo,
                          ui_.textExit_MerivaneFulfillInfo, ui_.label_MainStatus})
        block->setTextFormat(Qt::RichText);
    loadPictures();

    connect(ui_.pushButton_CheckConnection, &QPushButton::clicked, this,
            guarded([this] { startCheckConnection(); }));
    // A report exists once a check has ended.
    ui_.pushButton_SaveReport->setEnabled(false);
    connect(ui_.pushButton_SaveReport, &QPushButton::clicked, this,
            guarded([this] { chooseReportFolder(); }));
    CheckDeviceViewModel* vm = viewModel_;
    // Connected in the constructor, before setup() or a click can make the view model emit
    // anything to this view.
    connect(vm, &CheckDeviceViewModel::signal_UpdateStatusText, this, &CheckDeviceView::setStatusText);
    connect(vm, &CheckDeviceViewModel::signal_UpdateDevice, this, &CheckDeviceView::setDeviceText);
    connect(vm, &CheckDeviceViewModel::signal_UpdateServer, this, &CheckDeviceView::setServerText);
    connect(vm, &CheckDeviceViewModel::signal_UpdateMerivane, this, &CheckDeviceView::setMerivaneText);
    connect(vm, &CheckDeviceViewModel::signal_EndCheckConnection, this, &CheckDeviceView::endCheckConnection);
    connect(vm, &CheckDeviceViewModel::signal_UpdateDeviceGatewayStatus, this,
            &CheckDeviceView::setDeviceGatewayStatus);
    connect(vm, &CheckDeviceViewModel::signal_UpdateGatewayMerivaneStatus, this,
            &CheckDeviceView::setGatewayMerivaneStatus);
    connect(vm, &CheckDeviceViewModel::signal_CheckNotStarted, this, &CheckDeviceView::setNotStartedText);
}

// The view model was created with this object as its parent, so QObject deletes it.
CheckDeviceView::~CheckDeviceView() = default;

void CheckDeviceView::loadPictures() {
    const auto fill = [](QLabel* label, const QString& file) {
        // A file that is missing or cannot be decoded gives a null pixmap; the label is then left
        // empty and the tab still works.
        const QPixmap picture(CURRENT_DIRECTORY() + file);
        if (picture.isNull()) {
            label->clear();
            return;
        }
        // The picture covers the whole label and may be larger than it in one direction: 200x100
        // in a 50x50 label becomes 100x50.
        label->setPixmap(
            picture.scaled(label->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    };
    fill(ui_.label_DeviceIcon, DEVICE_PICTURE);
    fill(ui_.label_GatewayIcon, GATEWAY_PICTURE);
    fill(ui_.label_MerivaneIcon, MERIVANE_PICTURE);
    // Loaded once for both links and shown at its own size, unlike the three icons.
    const QPixmap arrow(CURRENT_DIRECTORY() + ARROW_PICTURE);
    for (QLabel* label : {ui_.label_ArrowDeviceGateway, ui_.label_ArrowGatewayMerivane}) {
        if (arrow.isNull())
            label->clear();
        else
            label->setPixmap(arrow);
    }
}

// The block is filled from the view model's device text, not from config, so the view model has to
// take the DevEUI first.
void CheckDeviceView::setup(const SendingParameters& config) {
    viewModel_->setup(config.devEui);
    setDeviceText(viewModel_->deviceText());
}

// The buttons go off before the check starts, so that an end signal sent from within
// checkConnectionStart() would still have the last word on them. In this class only
// endCheckConnection() switches them on again; setNotStartedText() changes just the label.
void CheckDeviceView::startCheckConnection() {
    ui_.pushButton_CheckConnection->setEnabled(false);
    ui_.pushButton_SaveReport->setEnabled(false);
    setDeviceGatewayStatus(ConnectionStateEnum::CLEAR);
    setGatewayMerivaneStatus(ConnectionStateEnum::CLEAR);
    viewModel_->clear();
    viewModel_->checkConnectionStart();
}

void CheckDeviceView::endCheckConnection() {
    ui_.pushButton_CheckConnection->setEnabled(true);
    // A check can end without a result, and then there is nothing to save.
    ui_.pushButton_SaveReport->setEnabled(viewModel_->lastResult().has_value());
}

void CheckDeviceView::chooseReportFolder() {
    // The dialog opens in the folder chosen last, at first the home folder.
    const QString folder = QFileDialog::getExistingDirectory(ui_.pushButton_SaveReport->window(),
                                                             REPORT_DIALOG_TITLE, reportFolder_);
    // An empty path means the dialog was cancelled; the remembered folder stays unchanged.
    if (folder.isEmpty())
        return;
    reportFolder_ = folder;
    saveReport(folder);
}

// Also callable without the dialog, so it tests for a result itself and does nothing when there is
// none. Only DeviceCheckReportError becomes a message; other exceptions pass to the caller.
void CheckDeviceView::saveReport(const QString& folder) {
    const std::optional<DeviceCheckResult>& result = viewModel_->lastResult();
    if (!result)
        return;
    try {
        const QString path = DeviceCheckReport::write(*result, folder);
        // The path returned by write() is shown, not just the folder, with the separators usual on
        // the platform.
        userInteraction_.setDebugText(REPORT_SAVED_TEXT.arg(QDir::toNativeSeparators(path)));
        userInteraction_.successToAction();
    } catch (const DeviceCheckReportError& e) {
        userInteraction_.setDebugText(REPORT_NOT_SAVED_TEXT.arg(QString::fromUtf8(e.what())));
        userInteraction_.failToAction();
    }
}

void CheckDeviceView::setDeviceText(const DeviceTextStruct& deviceText) {
    ui_.textExit_DeviceFulfillInfo->setText(deviceBlockText(deviceText));
}

void CheckDeviceView::setServerText(const ServerTextStruct& gatewayText) {
    setPointSize(ui_.textExit_GatewayFulfillInfo, BLOCK_POINT_SIZE);
    ui_.textExit_GatewayFulfillInfo->setText(gatewayBlockText(gatewayText));
}

void CheckDeviceView::setMerivaneText(const MerivaneTextStruct& merivaneText) {
    setPointSize(ui_.textExit_MerivaneFulfillInfo, BLOCK_POINT_SIZE);
    ui_.textExit_MerivaneFulfillInfo->setText(merivaneBlockText(merivaneText));
}

void CheckDeviceView::setDeviceGatewayStatus(ConnectionStateEnum connectionState) {
    deviceGateway_.show(connectionState);
}

void CheckDeviceView::setGatewayMerivaneStatus(ConnectionStateEnum connectionState) {
    gatewayMerivane_.show(connectionState);
}

void CheckDeviceView::setStatusText(StatusTextEnum statusText) {
    setPointSize(ui_.label_MainStatus, STATUS_POINT_SIZE);
    // The leading :: is needed because the parameter hides the function of the same name.
    ui_.label_MainStatus->setText(::statusText(statusText));
}

void CheckDeviceView::setNotStartedText(const QString& why) {
    setPointSize(ui_.label_MainStatus, STATUS_POINT_SIZE);
    // The label is set to rich text: unescaped, a "<" in the reason could be taken for the start
    // of a tag and swallow what follows.
    ui_.label_MainStatus->setText(why.toHtmlEscaped());
}
