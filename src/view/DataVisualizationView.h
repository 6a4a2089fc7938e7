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

    // Export: the points shown as CSV at csvPath, the plot as PNG beside it
    // (same name, .png).
    static const QString EXPORT_DIALOG_TITLE;
    static const QString EXPORTED_TEXT;     // %1 CSV path, %2 PNG path
    static const QString NOT_EXPORTED_TEXT; // %1 why
    static const QString NOTHING_TO_EXPORT_TEXT;
    // The exported picture's horizontal axis (the screen's has none).
    static const QString TIME_AXIS_LABEL;
    void exportGraph(const QString& csvPath);
    static QString pngPathOf(const QString& csvPath);

private:
    void wire(UserInteractionDisplay& userInteraction);
    void chooseExportFile();

    UiDataVisualizationZone& ui_;
    UserInteractionDisplay& userInteraction_;
    DataVisualizationViewModel viewModel_;
};
