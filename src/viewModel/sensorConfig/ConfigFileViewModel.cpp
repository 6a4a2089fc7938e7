/*
 * Runs saving, loading and verifying of a channel configuration, each ending in exactly one
 * success or failure signal after its debug text when no foreign exception escapes. Saving and
 * loading turn a SavedConfigurationError into a refusal through refuse(). Verifying reads the
 * board through the model's serial link and treats any difference as a failure. The board name,
 * PCB revision and page period come from the shared Model.
 */
#include "viewModel/sensorConfig/ConfigFileViewModel.h"

#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/configFiles/ConfigComparison.h"

#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConfigFile, "ostrell.configfile")

const QString ConfigFileViewModel::SAVED_TEXT = QStringLiteral("Config saved to %1");
const QString ConfigFileViewModel::NOT_SAVED_TEXT = QStringLiteral("Config not saved: %1");
const QString ConfigFileViewModel::LOADED_TEXT =
    QStringLiteral("Config loaded from %1: press Send Config to write it to the board");
const QString ConfigFileViewModel::NOT_LOADED_TEXT = QStringLiteral("Config not loaded: %1");
const QString ConfigFileViewModel::NO_EDITOR_TEXT = QStringLiteral("%1 boards have no channel editor");
const QString ConfigFileViewModel::MATCH_TEXT = QStringLiteral("Board config matches the editor");
const QString ConfigFileViewModel::DIFFERS_TEXT =
    QStringLiteral("Board config differs from the editor: %1 difference(s)");
const QString ConfigFileViewModel::MORE_DIFFERENCES_TEXT =
    QStringLiteral("... and %1 more difference(s), listed on the console");

ConfigFileViewModel::ConfigFileViewModel(Model& model, QObject* parent) : QObject(parent), model_(model) {}

// A kind and revision missing from the table get MAX_CHANNEL_NUMBER_IN_UI lines.
int ConfigFileViewModel::channelCount(const QString& boardKind, const QString& pcbRevision) {
    return CHANNELS_NUMBER_FOR_BOARD().value(boardRevisionKey(boardKind, pcbRevision),
                                             MAX_CHANNEL_NUMBER_IN_UI);
}

void ConfigFileViewModel::saveConfig(const QString& path, const GenericParametersList& records) {
    // The period saved is the one the model holds; the board is not read here.
    const SavedConfiguration config{model_.connectedBoardName, model_.lastDefaultParameters.PCB_revision,
                                    model_.lastDefaultParameters.RtcTime, records};
    try {
        SavedConfigurationFile::save(path, config);
    } catch (const SavedConfigurationError& e) {
        refuse(NOT_SAVED_TEXT, QString::fromUtf8(e.what()));
        return;
    }
    qCInfo(lcConfigFile).noquote() << "Config saved:" << path;
    emit signal_DebugText(SAVED_TEXT.arg(QDir::toNativeSeparators(path)));
    emit signal_SuccessToAction();
}

void ConfigFileViewModel::loadConfig(const QString& path,
                                     const std::function<void(const SavedConfiguration&)>& fill) {
    try {
        const SavedConfiguration config = SavedConfigurationFile::load(path);
        // The check comes before fill, so a file made for another board never reaches the editor.
        const QString mismatch = SavedConfigurationFile::mismatch(config, model_.connectedBoardName,
                                                                  model_.lastDefaultParameters.PCB_revision);
        // Thrown inside the try so that a mismatch, an unreadable file and a refusal by fill all
        // take the same path. toStdString gives UTF-8, which fromUtf8 in the handler reads back.
        if (!mismatch.isEmpty())
            throw SavedConfigurationError(mismatch.toStdString());
        fill(config);
    } catch (const SavedConfigurationError& e) {
        refuse(NOT_LOADED_TEXT, QString::fromUtf8(e.what()));
        return;
    }
    qCInfo(lcConfigFile).noquote() << "Config loaded:" << path;
    emit signal_DebugText(LOADED_TEXT.arg(QDir::toNativeSeparators(path)));
    emit signal_SuccessToAction();
}

void ConfigFileViewModel::verifyConfig(const GenericParametersList& records) {
    const int period = model_.serial.readDefaultParameters().RtcTime;
    QStringList differences = ConfigComparison::differences(records, model_.serial.readBoardConfig());
    const QString periodDifference =
        ConfigComparison::periodDifference(model_.lastDefaultParameters.RtcTime, period);
    // Put first, the period difference is always among those shown, and it counts towards the
    // total.
    if (!periodDifference.isEmpty())
        differences.prepend(periodDifference);
    if (differences.isEmpty()) {
        emit signal_DebugText(MATCH_TEXT);
        emit signal_SuccessToAction();
        return;
    }
    emit signal_DebugText(DIFFERS_TEXT.arg(differences.size()));
    // The console gets every difference, the debug line only the first MAX_DIFFERENCES_SHOWN: with
    // 11 differences, 8 are shown and the closing message says 3 more.
    for (int i = 0; i < differences.size(); ++i) {
        qCInfo(lcConfigFile).noquote() << "Verify:" << differences.at(i);
        if (i < MAX_DIFFERENCES_SHOWN)
            emit signal_DebugText(differences.at(i));
    }
    if (differences.size() > MAX_DIFFERENCES_SHOWN)
        emit signal_DebugText(MORE_DIFFERENCES_TEXT.arg(differences.size() - MAX_DIFFERENCES_SHOWN));
    emit signal_FailToAction();
}

// The prefix must contain %1, which the reason fills; the console and the debug line get the same
// text.
void ConfigFileViewModel::refuse(const QString& prefix, const QString& reason) {
    qCInfo(lcConfigFile).noquote() << prefix.arg(reason);
    emit signal_DebugText(prefix.arg(reason));
    emit signal_FailToAction();
}
