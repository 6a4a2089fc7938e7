#include "view/UpdateProgramView.h"

#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/shell/FailureGuard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

const QString UpdateProgramView::POPUP_TITLE = QStringLiteral("Information");

namespace {
// A ring wide enough for "Verify" over "100%" inside its 64-pixel holder.
constexpr int SPINNER_INNER_RADIUS = 20;
constexpr int SPINNER_TEXT_POINT_SIZE = 7;
} // namespace

UpdateProgramView::UpdateProgramView(UiUpdateProgramZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QObject* parent)
    : QObject(parent), ui_(ui), viewModel_(model) {
    WaitingSpinner* spinner = ui_.widget_Spinner;
    spinner->setInnerRadius(SPINNER_INNER_RADIUS);
    QFont font = spinner->font();
    font.setPointSize(SPINNER_TEXT_POINT_SIZE);
    spinner->setFont(font);

    UpdateProgramViewModel* vm = &viewModel_;
    connect(ui_.pushButton_checkForUpdate, &QPushButton::clicked, vm,
            guarded([vm] { vm->checkForUpdate(); }));
    connect(ui_.pushButton_update, &QPushButton::clicked, vm, guarded([vm] { vm->updateStart(); }));
    connect(vm, &UpdateProgramViewModel::signal_setLastSoftwareRevision, this,
            &UpdateProgramView::setLastSoftwareRevision);
    connect(vm, &UpdateProgramViewModel::signal_enableWaitingSpinner, this,
            &UpdateProgramView::enableWaitingSpinner);
    connect(vm, &UpdateProgramViewModel::signal_displayPopUp, this, &UpdateProgramView::show_popup);
    connect(vm, &UpdateProgramViewModel::signal_uploadProgress, this, &UpdateProgramView::showProgress);
    connect(vm, &UpdateProgramViewModel::signal_running, this,
            [this](bool isRunning) { enableButtons(!isRunning); });
    connect(vm, &UpdateProgramViewModel::signal_failToAction, &userInteraction,
            &UserInteractionDisplay::failToAction);
    connect(vm, &UpdateProgramViewModel::signal_debugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
}

void UpdateProgramView::setLastSoftwareRevision(const QString& text) {
    ui_.textEdit_lastSoftwareRevision->setPlainText(text);
}

void UpdateProgramView::enableWaitingSpinner(bool isEnabled) {
    ui_.widget_Spinner->setText(QString());
    if (isEnabled)
        ui_.widget_Spinner->start();
    else
        ui_.widget_Spinner->stop();
}

void UpdateProgramView::show_popup(const QString& message) {
    QMessageBox box(QMessageBox::Information, POPUP_TITLE, message, QMessageBox::Ok,
                    ui_.pushButton_update->window());
    box.exec();
}

void UpdateProgramView::showProgress(const QString& phase, int percent) {
    const QString value = QString::number(percent) + QLatin1Char('%');
    ui_.widget_Spinner->setText(phase.isEmpty() ? value : phase + QLatin1Char('\n') + value);
}

void UpdateProgramView::enableButtons(bool isEnabled) {
    ui_.pushButton_checkForUpdate->setEnabled(isEnabled);
    ui_.pushButton_update->setEnabled(isEnabled);
}
