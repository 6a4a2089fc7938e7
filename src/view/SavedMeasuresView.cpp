#include "view/SavedMeasuresView.h"

#include "UiObjects.h"
#include "WaitingSpinner.h"
#include "model/Model.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/FailureGuard.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

const QString SavedMeasuresView::FOLDER_DIALOG_TITLE = QStringLiteral("Select a folder");
const QString SavedMeasuresView::ERASE_QUESTION_TITLE = QStringLiteral("Erase data");
const QString SavedMeasuresView::ERASE_QUESTION_TEXT =
    QStringLiteral("Erase every measurement stored in the board's flash? The flash holds the only copy: "
                   "read the data first if you need it.");
const QString SavedMeasuresView::RECEIVED_SO_FAR_TEXT = QStringLiteral("Received %1");

SavedMeasuresView::SavedMeasuresView(UiSavedMeasuresZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QWidget* dialogParent, QObject* parent)
    : QObject(parent), ui_(ui), model_(model), dialogParent_(dialogParent),
      readDataText_(ui.pushButton_ReadData->text()), viewModel_(model) {
    wire(userInteraction);
}

void SavedMeasuresView::wire(UserInteractionDisplay& userInteraction) {
    SavedMeasuresViewModel* vm = &viewModel_;
    connect(ui_.pushButton_ReadData, &QPushButton::clicked, vm, guarded([vm] { vm->readDataStart(); }));
    connect(ui_.pushButton_EraseData, &QPushButton::clicked, this, guarded([this] { eraseData(); }));
    connect(ui_.pushButton_SelectLocation, &QPushButton::clicked, this,
            guarded([this] { open_file_dialog(); }));

    connect(vm, &SavedMeasuresViewModel::signal_enableWaitingSpinner, this,
            &SavedMeasuresView::enableWaitingSpinner);
    connect(vm, &SavedMeasuresViewModel::signal_enableActions, this, &SavedMeasuresView::enableActions);
    connect(vm, &SavedMeasuresViewModel::signal_dumpReceived, this, &SavedMeasuresView::showReceived);
    connect(vm, &SavedMeasuresViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
}

void SavedMeasuresView::setup() {
    ui_.textEdit_SavedFileLocation->setPlainText(QDir::toNativeSeparators(viewModel_.currentFolder()));
    ui_.label_OccupiedSpace->setText(model_.lastDefaultParameters.ExternalFlashOccupiedSpace);
}

void SavedMeasuresView::open_file_dialog() {
    applyChosenFolder(
        QFileDialog::getExistingDirectory(dialogParent_, FOLDER_DIALOG_TITLE, viewModel_.currentFolder()));
}

void SavedMeasuresView::applyChosenFolder(const QString& folder) {
    if (folder.isEmpty())
        return;
    viewModel_.setCurrentFolder(folder);
    ui_.textEdit_SavedFileLocation->setPlainText(QDir::toNativeSeparators(folder));
}

void SavedMeasuresView::eraseData() {
    QMessageBox question(QMessageBox::Question, ERASE_QUESTION_TITLE, ERASE_QUESTION_TEXT,
                         QMessageBox::Yes | QMessageBox::No, dialogParent_);
    question.setObjectName(QStringLiteral("messageBox_ConfirmErase"));
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() == QMessageBox::Yes)
        viewModel_.eraseDataStart();
}

void SavedMeasuresView::enableWaitingSpinner(bool isEnabled) {
    if (isEnabled)
        ui_.widget_Spinner->start();
    else
        ui_.widget_Spinner->stop();
}

void SavedMeasuresView::enableActions(bool isEnabled) {
    ui_.pushButton_ReadData->setEnabled(isEnabled);
    ui_.pushButton_EraseData->setEnabled(isEnabled);
    if (isEnabled)
        ui_.pushButton_ReadData->setText(readDataText_);
}

void SavedMeasuresView::showReceived(qint64 bytes) {
    // The button is disabled while the dump arrives; its text tells how far
    // it has come (a full flash takes minutes).
    ui_.pushButton_ReadData->setText(
        RECEIVED_SO_FAR_TEXT.arg(QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)));
}
