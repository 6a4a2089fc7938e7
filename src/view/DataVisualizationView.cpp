#include "view/DataVisualizationView.h"

#include "addOns/ui/GraphWidget.h"
#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "config/NumberText.h"
#include "config/configFileUi.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/FailureGuard.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextBrowser>
#include <limits>

const QString DataVisualizationView::NO_VALUE_TEXT = QStringLiteral("no value");

DataVisualizationView::DataVisualizationView(UiDataVisualizationZone& ui,
                                             UserInteractionDisplay& userInteraction, Model& model,
                                             QObject* parent)
    : QObject(parent), ui_(ui), viewModel_(model) {
    ui_.widget_loadingZone->hide();
    wire(userInteraction);
}

void DataVisualizationView::wire(UserInteractionDisplay& userInteraction) {
    DataVisualizationViewModel* vm = &viewModel_;
    connect(ui_.pushButton_StartStop, &QPushButton::clicked, vm, guarded([vm] { vm->startStop(); }));
    connect(ui_.pushButton_ClearGraph, &QPushButton::clicked, vm, guarded([vm] { vm->clearGraph(); }));
    connect(ui_.comboBox_AvailableChannels, QOverload<int>::of(&QComboBox::currentIndexChanged), vm,
            &DataVisualizationViewModel::saveCurrentIndexSelected);

    connect(vm, &DataVisualizationViewModel::signal_ClearGraph, this, &DataVisualizationView::clearGraph);
    connect(vm, &DataVisualizationViewModel::signal_StartStopGraph, this,
            guarded(this, &DataVisualizationView::startStopGraph));
    connect(vm, &DataVisualizationViewModel::signal_EnableChannelSelection, this,
            &DataVisualizationView::enableChannelSelection);
    connect(vm, &DataVisualizationViewModel::signal_EnableWaitingSpinner, this,
            &DataVisualizationView::enableWaitingSpinner);
    connect(vm, &DataVisualizationViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
}

void DataVisualizationView::setup(const GenericParametersList& useful_data_list) {
    ui_.graphWidget_displayGraph->clearData();
    viewModel_.setChannelList(useful_data_list);
    updateAvailableChannels(useful_data_list);
}

void DataVisualizationView::updateAvailableChannels(const GenericParametersList& useful_data_list) {
    QComboBox* box = ui_.comboBox_AvailableChannels;
    // Emptying and refilling bring the choice back to "No channel selected".
    box->clear();
    box->addItem(DATA_VISUALIZATION_NO_CHANNEL_SELECTED_STRING);
    for (const GenericParameters& record : useful_data_list)
        box->addItem(DataVisualizationViewModel::channelItemText(record));
}

void DataVisualizationView::enableChannelSelection(bool isEnabled) {
    ui_.comboBox_AvailableChannels->setEnabled(isEnabled);
}

void DataVisualizationView::clearGraph() {
    ui_.textBrowser_LastValue->clear();
    ui_.graphWidget_displayGraph->clearData();
}

void DataVisualizationView::startStopGraph(const GraphWidgetType& measure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The channel measured, which is the box's choice unless a new channel
    // list has reset the box during the run.
    ui_.graphWidget_displayGraph->updatePlot(measure.x.value_or(nan), measure.y.value_or(nan),
                                             viewModel_.runningChannelLabel(),
                                             measure.yLabel.value_or(QString()));
    ui_.textBrowser_LastValue->setPlainText(measure.y ? numberQText(*measure.y) : NO_VALUE_TEXT);
}

void DataVisualizationView::enableWaitingSpinner(bool isEnable) {
    ui_.widget_loadingZone->setVisible(isEnable);
    if (isEnable)
        ui_.widget_loading->start();
    else
        ui_.widget_loading->stop();
}

void DataVisualizationView::stopMeasuringLoop(int timeoutMs) {
    viewModel_.stopMeasuringLoop(timeoutMs);
}
