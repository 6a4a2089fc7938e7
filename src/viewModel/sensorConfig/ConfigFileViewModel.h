#pragma once
// Save config, Load config and Verify on the Sensor Config page: the
// editor's records kept in a file with the period and the board they were
// made for, a file loaded back into the editor of the same board kind and
// PCB revision (nothing is sent before Send Config), and the board's
// configuration read back and compared with the editor. It answers through
// signals only; Send Config itself is SensorConfigViewModel's.

#include "config/BoardSendingProtocol.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <QObject>
#include <QString>
#include <functional>

class Model;

class ConfigFileViewModel : public QObject {
    Q_OBJECT
public:
    explicit ConfigFileViewModel(Model& model, QObject* parent = nullptr);

    static const QString SAVED_TEXT;      // %1 path
    static const QString NOT_SAVED_TEXT;  // %1 why
    static const QString LOADED_TEXT;     // %1 path
    static const QString NOT_LOADED_TEXT; // %1 why
    static const QString NO_EDITOR_TEXT;  // %1 board kind
    static const QString MATCH_TEXT;
    static const QString DIFFERS_TEXT;          // %1 number of differences, then one message each
    static const QString MORE_DIFFERENCES_TEXT; // %1 number not shown
    // Differences shown one by one on the debug line; the rest go to the console.
    static constexpr int MAX_DIFFERENCES_SHOWN = 8;

    // Line count the editor lays out for a board kind and PCB revision.
    static int channelCount(const QString& boardKind, const QString& pcbRevision);

    // The connected board's kind, PCB revision and period with `records`.
    void saveConfig(const QString& path, const GenericParametersList& records);
    // Reads the file and, when it was made for the connected board, hands it
    // to `fill` (which loads the editor, and may refuse with SavedConfigurationError);
    // a refusal is only reported and changes nothing.
    void loadConfig(const QString& path, const std::function<void(const SavedConfiguration&)>& fill);
    // Reads the board's period and records, reports each difference with
    // the page's period and `records`.
    void verifyConfig(const GenericParametersList& records);
    // Save or Verify cannot run on what the editor holds: why.
    void refuse(const QString& prefix, const QString& reason);

signals:
    void signal_DebugText(const QString& text);
    void signal_SuccessToAction();
    void signal_FailToAction();

private:
    Model& model_;
};
