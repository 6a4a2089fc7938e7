/*
 * Takes a number of measurements at one channel position over a single open link, printing each
 * result on its own line as soon as it arrives.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/RecordJson.h"
#include "model/SerialComModel.h"

namespace {

int runMeasure(const CliArguments& args) {
    const int position = args.integer(QStringLiteral("position"), 0, 0);
    const int count = args.integer(QStringLiteral("count"), 1, 1);
    SerialCom serial;
    openBoard(serial, args);
    int status = CliExit::OK;
    for (int i = 0; i < count; ++i) {
        int code = 0;
        printJson(toJson(serial.doOneMeasure({position}, &code)), QJsonDocument::Compact);
        // A failing measurement does not stop the loop and a later success does not clear it: with
        // a count of 3 and only the second failing, three lines are printed and the exit is
        // BOARD_CODE.
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            status = CliExit::BOARD_CODE;
    }
    return status;
}

} // namespace

CliCommand measureCommand() {
    return {QStringLiteral("measure"),
            QStringLiteral("K measurements back to back, one JSON array per line"),
            {CliOptions::port(),
             requiredOption("position", "N", "the channel position to measure (0 or more)"),
             valueOption("count", "K", "how many measurements, one JSON array per line (default 1)")},
            {},
            runMeasure};
}
