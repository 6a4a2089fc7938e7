#pragma once
// The Sensor Config page: identity, channel editors, period, Read/Send Config.

#include "config/BoardSendingProtocol.h"

#include <QObject>
#include <QString>

class Model;
class UiConfigZone;
class UserInteractionDisplay;

class SensorConfigView : public QObject {
    Q_OBJECT
public:
    SensorConfigView(UiConfigZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                     QObject* parent = nullptr);

    // Runs the configuration read after Connect has opened the port.
    void setup();

signals:
    void signal_UpdateDataVisualizationZone(const GenericParametersList& channels);
    void signal_UpdateSendingConfigZone(const QString& boardName, const SendingParameters& config);

private:
    UiConfigZone& ui_;
    UserInteractionDisplay& userInteraction_;
    Model& model_;
};
