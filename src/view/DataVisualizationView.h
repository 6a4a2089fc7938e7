#pragma once
// The Data Visualization page: one channel measured continuously and plotted.

#include "config/BoardSendingProtocol.h"
#include "viewModel/DataVisualizationViewModel.h"

#include <QObject>
#include <QString>

class Model;
class UiDataVisualizationZone;
class UserInteractionDisplay;

class DataVisualizationView : public QObject {
    Q_OBJECT
public:
    DataVisualizationView(UiDataVisualizationZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                          QObject* parent = nullptr);

    // Shown as the last value of a reply in which the channel had no value.
    static const QString NO_VALUE_TEXT;

    DataVisualizationViewModel& viewModel() { return viewModel_; }

    // The channel list just read or written by the configuration page.
    void setup(const GenericParametersList& useful_data_list);
    void updateAvailableChannels(const GenericParametersList& useful_data_list);
    void enableChannelSelection(bool isEnabled);
    // Empties the last value and removes the plotted line.
    void clearGraph();
    // Draws one point and shows its value.
    void startStopGraph(const GraphWidgetType& measure);
    void enableWaitingSpinner(bool isEnable);

    // Stops a running graph (a Connect to another board comes next).
    void stopGraph() { viewModel_.stopGraph(); }

    // Window close: if a measuring loop was ever started, stops it and waits
    // (at most timeoutMs) for the exchange it is in to end.
    void stopMeasuringLoop(int timeoutMs);

private:
    void wire(UserInteractionDisplay& userInteraction);

    UiDataVisualizationZone& ui_;
    DataVisualizationViewModel viewModel_;
};
