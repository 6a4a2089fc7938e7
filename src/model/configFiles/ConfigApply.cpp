/*
 * Puts a configuration on a board, reads it back and lists the differences, and words the failed
 * steps of the write. applyConfigFile() leaves the writing to writeBoardConfiguration() and the
 * comparing to ConfigComparison.
 */
#include "model/configFiles/ConfigApply.h"

#include "model/SerialComModel.h"
#include "model/configFiles/ConfigComparison.h"

namespace {
QString failureText(const char* step, const std::optional<int>& code) {
    // An empty optional is not equal to SUCCESS, so a closed port counts as a failure and gets the
    // text with "none".
    if (code == errorCodeReturnMessagesEnum::SUCCESS)
        return {};
    return QStringLiteral("Error during %1, error code: %2")
        .arg(QLatin1String(step), code ? QString::number(*code) : QStringLiteral("none (port closed)"));
}
} // namespace

namespace ConfigApplyTexts {
QString periodFailed(const std::optional<int>& code) {
    return failureText("period update", code);
}
QString eraseFailed(const std::optional<int>& code) {
    return failureText("erase config", code);
}
QString writeFailed(const std::optional<int>& code) {
    return failureText("send config", code);
}
QStringList failures(const ConfigWriteOutcome& write) {
    QStringList texts{periodFailed(write.periodCode), eraseFailed(write.eraseCode)};
    // The check is needed because a complete write has no failedWriteCode, which writeFailed()
    // would word as a closed port.
    if (!write.complete())
        texts.append(writeFailed(write.failedWriteCode));
    texts.removeAll(QString());
    return texts;
}
} // namespace ConfigApplyTexts

ConfigApplyOutcome applyConfigFile(SerialCom& serial, const SavedConfiguration& config,
                                   const ConfigWriteSteps& steps) {
    ConfigApplyOutcome outcome;
    outcome.write = writeBoardConfiguration(serial, config.periodMinutes, config.channels, steps);
    // Read back even when the write stopped early, so the differences describe what the board
    // holds now.
    outcome.readBack = serial.readBoardConfig();
    outcome.periodReadMinutes = serial.readDefaultParameters().RtcTime;
    outcome.differences = ConfigComparison::differences(config.channels, outcome.readBack);
    const QString period =
        ConfigComparison::periodDifference(config.periodMinutes, outcome.periodReadMinutes);
    if (!period.isEmpty())
        outcome.differences.prepend(period);
    return outcome;
}
