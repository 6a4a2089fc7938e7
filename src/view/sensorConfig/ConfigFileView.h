#pragma once
// The Save config, Load config and Verify buttons of the Sensor Config page.
// The editor they act on is the page's editor of the connected board kind;
// the work and the messages are ConfigFileViewModel's.

#include "viewModel/sensorConfig/ConfigFileViewModel.h"

#include <QObject>
#include <QString>

class Model;
class SensorConfigView;
class UiConfigZone;
class UserInteractionDisplay;

class ConfigFileView : public QObject {
    Q_OBJECT
public:
    ConfigFileView(SensorConfigView& page, UiConfigZone& ui, UserInteractionDisplay& userInteraction,
                   Model& model, QObject* parent = nullptr);

    static const QString SAVE_DIALOG_TITLE;
    static const QString LOAD_DIALOG_TITLE;
    static const QString FILE_FILTER;
    static const QString SAVE_PREFIX;   // "Config not saved: %1"
    static const QString VERIFY_PREFIX; // "Config not verified: %1"

    ConfigFileViewModel& viewModel() { return viewModel_; }

    // What the buttons do once a file is chosen.
    void saveConfigTo(const QString& path);
    void loadConfigFrom(const QString& path);
    void verifyConfig();

private:
    void wire(UserInteractionDisplay& userInteraction);
    // The suggested file: the last one used, else "KIND PCB.json" in the home folder.
    QString suggestedPath() const;
    // The editor's records, or why they cannot be used (with `prefix`).
    bool editorRecords(const QString& prefix, GenericParametersList& records);
    void fill(const SavedConfiguration& config);

    SensorConfigView& page_;
    UiConfigZone& ui_;
    Model& model_;
    ConfigFileViewModel viewModel_;
    QString lastPath_;
};
