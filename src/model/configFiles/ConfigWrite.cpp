/*
 * Sends the period, the erase and then the records to a board, and gathers the results in one
 * outcome. The callbacks are optional, so each is tested before it is called. An exception from
 * the link leaves the function, and the outcome is then lost to the caller.
 */
#include "model/configFiles/ConfigWrite.h"

#include "model/SerialComModel.h"
#include "model/link/BoardReplyParser.h"

ConfigWriteOutcome writeBoardConfiguration(SerialCom& serial, int periodMinutes,
                                           const GenericParametersList& records,
                                           const ConfigWriteSteps& steps) {
    ConfigWriteOutcome outcome;
    outcome.periodCode = serial.updateSendingPeriod(BoardReply::sendingPeriodText(periodMinutes));
    if (steps.periodSent)
        steps.periodSent(outcome.periodCode);

    outcome.eraseCode = serial.eraseConfig();
    if (steps.eraseSent)
        steps.eraseSent(outcome.eraseCode);

    for (int i = 0; i < records.size(); ++i) {
        int code = errorCodeReturnMessagesEnum::SUCCESS;
        try {
            code = serial.writeBoardConfig(records.at(i));
        } catch (...) {
            // Reported only if the board confirmed the erase; otherwise the count would not
            // describe what it holds.
            if (outcome.eraseCode == errorCodeReturnMessagesEnum::SUCCESS && steps.linkFailedAfterErase)
                steps.linkFailedAfterErase(outcome.recordsWritten);
            throw;
        }
        if (code != errorCodeReturnMessagesEnum::SUCCESS) {
            outcome.failedWriteCode = code;
            return outcome;
        }
        ++outcome.recordsWritten;
        // Called outside the try block, so an exception from the callback is not reported as a
        // link failure.
        if (steps.recordWritten)
            steps.recordWritten(i);
    }
    return outcome;
}
