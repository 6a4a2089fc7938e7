#pragma once
// The Sensor Config page: board identity, period choice, the channel editor of
// the connected board kind, Read Config and Send Config. The board traffic is
// SensorConfigViewModel's; this view wires widgets and relays what was read
// to the live graph and the wireless panel.

#include "config/BoardKinds.h"
#include "config/BoardSendingProtocol.h"
#include "viewModel/SensorConfigViewModel.h"

#include <QHash>
#include <QObject>
#include <QString>

class Model;
class UiConfigZone;
class UserInteractionDisplay;
class BoardEditor;
class PelornView;
class CarvetView;
class SumbraView;
class ConfigFileView;

class SensorConfigView : public QObject {
    Q_OBJECT
public:
    SensorConfigView(UiConfigZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                     QObject* parent = nullptr);

    static const QString PERIOD_TOOLTIP;

    UiConfigZone& ui() { return ui_; }
    SensorConfigViewModel& viewModel() { return viewModel_; }
    PelornView& pelornView();
    CarvetView& carvetView();
    SumbraView& sumbraView();
    // Save config, Load config and Verify.
    ConfigFileView& configFileView() { return *configFileView_; }

    // Runs the configuration read after Connect has opened the port.
    void setup();
    // Read Config and Send Config; the cursor shows the wait on the board.
    void readConfig();
    void sendConfig();

    // Shows the editor of the board kind and loads the records into it; a
    // kind without an editor leaves the page as it was.
    void updateSpecConfigZone(const QString& boardName, int channelCount,
                              const GenericParametersList& records);
    // The channel editor of a board kind; null for a kind without one.
    BoardEditor* editorOf(const QString& boardKind) const;
    void updateDefaultParameters(const DefaultParameters& parameters);

    // Identity labels and period choice.
    void setDefaultParameters(const QString& pcbRevision, const QString& softwareRevision,
                              const QString& serialNumber, int periodMinutes);
    void setAcquisitionFreq(int periodMinutes);
    // Shows only the editor page at `tabIndex` and makes it current.
    void setCurrentSpecConfigTab(int tabIndex);

signals:
    // The channel list, for the live graph: after each read, and after each
    // successful record write of Send Config.
    void signal_UpdateDataVisualizationZone(const GenericParametersList& channels);
    // Board kind (without revision) and sending settings, for the wireless panel.
    void signal_UpdateSendingConfigZone(const QString& boardName, const SendingParameters& config);

private:
    void wire(UserInteractionDisplay& userInteraction);
    void fillPeriods();

    UiConfigZone& ui_;
    Model& model_;
    SensorConfigViewModel viewModel_;
    // One per editor the board kinds name, shared by kinds that name the
    // same one; they belong to this view.
    QHash<int, BoardEditor*> editors_;
    ConfigFileView* configFileView_;
};
