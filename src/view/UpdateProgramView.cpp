/*
 * Connects the two buttons to the view model and shows its answers in the revision field, the
 * spinner, a message box and the status line. While an upload runs, phase and percentage arrive
 * through showProgress() as text inside the spinner, and both buttons stay disabled until the view
 * model reports the end.
 */
#include "view/UpdateProgramView.h"

#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/shell/FailureGuard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

const QString UpdateProgramView::POPUP_TITLE = QStringLiteral("Information");

UpdateProgramView::UpdateProgramView(UiUpdateProgramZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QObject* parent)
    : QObject(parent), ui_(ui), viewModel_(model) {
    // The flash tool's percentage reads at the window's font: the ring opens
    // around the widest phase, and its holder grows to hold the ring.
    WaitingSpinner* spinner = ui_.widget_Spinner;
    // 100 has the most digits a percentage can reach, so shorter values fit in the same room.
    spinner->setTextRoom(
        {progressText(UpdateProgramViewModel::phaseName(FirmwareUpload::Phase::Writing), 100),
         progressText(UpdateProgramViewModel::phaseName(FirmwareUpload::Phase::Verifying), 100)});
    // Has to follow setTextRoom(), since the spinner's size is read here. Each dimension takes the
    // larger value: a holder of 80 x 40 and a spinner of 60 x 60 give 80 x 60.
    if (QWidget* holder = spinner->parentWidget())
        holder->setFixedSize(holder->size().expandedTo(spinner->size()));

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
    // The flag is inverted: running disables both buttons, so neither a second check nor a second
    // update can be clicked meanwhile.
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
    // Cleared on start and on stop, so the last percentage of one upload does not show when the
    // spinner starts again.
    ui_.widget_Spinner->setText(QString());
    if (isEnabled)
        ui_.widget_Spinner->start();
    else
        ui_.widget_Spinner->stop();
}

void UpdateProgramView::show_popup(const QString& message) {
    QMessageBox box(QMessageBox::Information, POPUP_TITLE, message, QMessageBox::Ok,
                    ui_.pushButton_update->window());
    // Runs its own event loop: timers and queued signals are still handled while the box is open,
    // so other slots of this view may run before this call returns.
    box.exec();
}

QString UpdateProgramView::progressText(const QString& phase, int percent) {
    const QString value = QString::number(percent) + QLatin1Char('%');
    return phase.isEmpty() ? value : phase + QLatin1Char('\n') + value;
}

void UpdateProgramView::showProgress(const QString& phase, int percent) {
    ui_.widget_Spinner->setText(progressText(phase, percent));
}

void UpdateProgramView::enableButtons(bool isEnabled) {
    ui_.pushButton_checkForUpdate->setEnabled(isEnabled);
    ui_.pushButton_update->setEnabled(isEnabled);
}
