#pragma once
// The Data Visualization page: one channel measured continuously and plotted.

#include "config/BoardSendingProtocol.h"

#include <QObject>

class Model;
class UiDataVisualizationZone;
class UserInteractionDisplay;

class DataVisualizationView : public QObject {
    Q_OBJECT
public:
    DataVisualizationView(UiDataVisualizationZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                          QObject* parent = nullptr);

    // The channel list just read or written by the configuration page.
    void setup(const GenericParametersList& useful_data_list);

    // Window close: if a measuring loop was ever started, stops it and waits
    // (at most timeoutMs) for the exchange it is in to end.
    void stopMeasuringLoop(int timeoutMs);

private:
    UiDataVisualizationZone& ui_;
    UserInteractionDisplay& userInteraction_;
    Model& model_;
};
