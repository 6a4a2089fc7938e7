/*
 * Drives the widgets of the gateway check. A click passes the typed text unchanged to the view
 * model, after the previous outcome has been wiped; signals then bring the main status, the
 * last-seen line and the link state. The end signal frees the button for another check.
 */
#include "view/CheckGatewayView.h"

#include "addOns/ui/UiObjects.h"
#include "viewModel/CheckGatewayViewModel.h"
#include "viewModel/shell/FailureGuard.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

const QString CheckGatewayView::LAST_SEEN_TEXT = QStringLiteral("Last seen: ");

CheckGatewayView::CheckGatewayView(UiCheckGatewayZone& ui, UserInteractionDisplay&, Model& model,
                                   QObject* parent)
    : QObject(parent), ui_(ui),
      viewModel_(new CheckGatewayViewModel(model, CheckServiceSettings::current(), this)),
      gateway_(ui.widget_SpinnerGateway, ui.label_GoodWrongGateway) {
    ui_.label_MainStatus->setTextFormat(Qt::RichText);
    // The last-seen string arrives from the view model and is shown literally, so it needs no
    // escaping, unlike the main status.
    ui_.label_GatewayStatus->setTextFormat(Qt::PlainText);
    connect(ui_.pushButton_CheckConnection, &QPushButton::clicked, this,
            guarded([this] { startCheckConnection(); }));
    CheckGatewayViewModel* vm = viewModel_;
    connect(vm, &CheckGatewayViewModel::signal_UpdateMainStatusText, this,
            &CheckGatewayView::setMainStatusText);
    connect(vm, &CheckGatewayViewModel::signal_UpdateGatewayStatusText, this,
            &CheckGatewayView::setGatewayStatusText);
    connect(vm, &CheckGatewayViewModel::signal_UpdateGatewayStatus, this,
            &CheckGatewayView::setGatewayStatus);
    connect(vm, &CheckGatewayViewModel::signal_EndCheckConnection, this,
            &CheckGatewayView::endCheckConnection);
    connect(vm, &CheckGatewayViewModel::signal_CheckNotStarted, this, &CheckGatewayView::setNotStartedText);
}

// The view model is a child of this object and is deleted by QObject.
CheckGatewayView::~CheckGatewayView() = default;

void CheckGatewayView::setup() {
    viewModel_->setup();
    resetPosition();
}

// Leaves the typed gateway text alone, so the same gateway can be checked again without retyping.
void CheckGatewayView::resetPosition() {
    ui_.pushButton_CheckConnection->setEnabled(true);
    ui_.label_MainStatus->clear();
    ui_.label_GatewayStatus->clear();
    setGatewayStatus(ConnectionStateEnum::CLEAR);
}

void CheckGatewayView::startCheckConnection() {
    const QString typed = ui_.textEdit_GatewayFulfillInfo->toPlainText();
    resetPosition();
    // Has to follow resetPosition(), which enables the button; the other way round it would stay
    // clickable during the check.
    ui_.pushButton_CheckConnection->setEnabled(false);
    viewModel_->checkGatewayStart(typed);
}

void CheckGatewayView::endCheckConnection() {
    // Apart from resetPosition(), the one place in this class that enables the button;
    // setNotStartedText() does not.
    ui_.pushButton_CheckConnection->setEnabled(true);
}

void CheckGatewayView::setMainStatusText(StatusTextEnum statusText) {
    QFont font = ui_.label_MainStatus->font();
    font.setPointSize(STATUS_POINT_SIZE);
    ui_.label_MainStatus->setFont(font);
    // The :: reaches the function hidden by the parameter's name.
    ui_.label_MainStatus->setText(::statusText(statusText));
}

void CheckGatewayView::setGatewayStatusText(const QString& lastSeen) {
    ui_.label_GatewayStatus->setText(LAST_SEEN_TEXT + lastSeen);
}

void CheckGatewayView::setGatewayStatus(ConnectionStateEnum connectionState) {
    gateway_.show(connectionState);
}

void CheckGatewayView::setNotStartedText(const QString& why) {
    QFont font = ui_.label_MainStatus->font();
    font.setPointSize(STATUS_POINT_SIZE);
    ui_.label_MainStatus->setFont(font);
    // Escaped because this label interprets its text as HTML.
    ui_.label_MainStatus->setText(why.toHtmlEscaped());
}
