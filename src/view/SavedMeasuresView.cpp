/*
 * Connects the buttons of the page to the view model and turns the view model's signals back into
 * widget changes. A click on Read data or Erase data only starts the work; the spinner, the Cancel
 * button, the progress label and the status line follow from signals. The path of a saved file
 * arrives the same way and is kept in savedPath_ for the Show graph button.
 */
#include "view/SavedMeasuresView.h"

#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "model/Model.h"
#include "view/UserInteractionDisplay.h"
#include "view/measures/MeasuresWindow.h"
#include "viewModel/shell/FailureGuard.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>

const QString SavedMeasuresView::FOLDER_DIALOG_TITLE = QStringLiteral("Select a folder");
const QString SavedMeasuresView::CANCEL_TEXT = QStringLiteral("Cancel");
const QString SavedMeasuresView::CANCEL_PROGRESS_TEXT = QStringLiteral("Cancel (%1 received)");
const QString SavedMeasuresView::SHOW_GRAPH_TEXT = QStringLiteral("Show graph");

SavedMeasuresView::SavedMeasuresView(UiSavedMeasuresZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QWidget* dialogParent, QObject* parent)
    : QObject(parent), ui_(ui), model_(model), dialogParent_(dialogParent), viewModel_(model) {
    ui_.pushButton_CancelRead->hide();
    wire(userInteraction);
    addShowGraph();
}

void SavedMeasuresView::addShowGraph() {
    pushButton_ShowGraph = new QPushButton(SHOW_GRAPH_TEXT, ui_.pushButton_ReadData->parentWidget());
    pushButton_ShowGraph->setObjectName(QStringLiteral("pushButton_ShowGraph"));
    pushButton_ShowGraph->hide();
    // The layout is looked up by name, and the button goes right below Cancel. If Cancel is not in
    // that layout, indexOf() gives -1 and the button lands at position 0; without the layout it
    // stays an unplaced child of the parent.
    if (auto* column = ui_.pushButton_ReadData->parentWidget()->findChild<QBoxLayout*>(
            QStringLiteral("verticalLayout_SavedMeasuresActions")))
        column->insertWidget(column->indexOf(ui_.pushButton_CancelRead) + 1, pushButton_ShowGraph);
    // The button is first shown here, so a click finds a path already stored. A later save
    // replaces the path.
    connect(&viewModel_, &SavedMeasuresViewModel::signal_fileSaved, this, [this](const QString& path) {
        savedPath_ = path;
        pushButton_ShowGraph->show();
    });
    connect(pushButton_ShowGraph, &QPushButton::clicked, this,
            [this] { MeasuresWindow::showFile(savedPath_, dialogParent_); });
}

void SavedMeasuresView::wire(UserInteractionDisplay& userInteraction) {
    // The view model is also the context object of the connections that capture it, so Qt drops
    // them when it is destroyed.
    SavedMeasuresViewModel* vm = &viewModel_;
    connect(ui_.pushButton_ReadData, &QPushButton::clicked, vm, guarded([vm] { vm->readDataStart(); }));
    connect(ui_.pushButton_EraseData, &QPushButton::clicked, vm, guarded([vm] { vm->eraseDataStart(); }));
    connect(ui_.pushButton_CancelRead, &QPushButton::clicked, vm, [vm] { vm->cancelRead(); });
    connect(ui_.pushButton_SelectLocation, &QPushButton::clicked, this,
            guarded([this] { open_file_dialog(); }));

    connect(vm, &SavedMeasuresViewModel::signal_enableWaitingSpinner, this,
            &SavedMeasuresView::enableWaitingSpinner);
    connect(vm, &SavedMeasuresViewModel::signal_readRunning, this, &SavedMeasuresView::showReadRunning);
    connect(vm, &SavedMeasuresViewModel::signal_dumpReceived, this, &SavedMeasuresView::showReceived);
    connect(vm, &SavedMeasuresViewModel::signal_dumpProgressText, ui_.label_DumpProgress, &QLabel::setText);
    connect(vm, &SavedMeasuresViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
    connect(vm, &SavedMeasuresViewModel::signal_FailToAction, &userInteraction,
            &UserInteractionDisplay::failToAction);
}

// savedPath_ keeps its old value here; hiding the button is what makes it unreachable until the
// next save.
void SavedMeasuresView::setup() {
    // The file of the previous board is not this board's.
    pushButton_ShowGraph->hide();
    ui_.textEdit_SavedFileLocation->setPlainText(QDir::toNativeSeparators(viewModel_.currentFolder()));
    ui_.label_OccupiedSpace->setText(model_.lastDefaultParameters.ExternalFlashOccupiedSpace);
    ui_.label_DumpProgress->clear();
}

void SavedMeasuresView::open_file_dialog() {
    applyChosenFolder(
        QFileDialog::getExistingDirectory(dialogParent_, FOLDER_DIALOG_TITLE, viewModel_.currentFolder()));
}

// The folder is stored as given and only its display is converted: D:/measures is shown with
// backslashes on Windows.
void SavedMeasuresView::applyChosenFolder(const QString& folder) {
    if (folder.isEmpty())
        return;
    viewModel_.setCurrentFolder(folder);
    ui_.textEdit_SavedFileLocation->setPlainText(QDir::toNativeSeparators(folder));
}

void SavedMeasuresView::enableWaitingSpinner(bool isEnabled) {
    if (isEnabled)
        ui_.widget_Spinner->start();
    else
        ui_.widget_Spinner->stop();
}

void SavedMeasuresView::showReadRunning(bool isRunning) {
    // Reset at the start and at the end of a read, since showReceived() leaves an amount in the
    // text that the next read would otherwise begin with.
    ui_.pushButton_CancelRead->setText(CANCEL_TEXT);
    ui_.pushButton_CancelRead->setVisible(isRunning);
}

// SI units count in thousands, with one decimal: 1234567 bytes gives "Cancel (1.2 MB received)".
// The C locale keeps the decimal point whatever the system language.
void SavedMeasuresView::showReceived(qint64 bytes) {
    // A full flash takes minutes: Cancel tells how far the dump has come.
    ui_.pushButton_CancelRead->setText(
        CANCEL_PROGRESS_TEXT.arg(QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)));
}
