#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/RecordJson.h"
#include "model/SerialComModel.h"

namespace {

// One read of the board named by --port, printed as JSON; the exit status
// follows the reply's result code.
template <class Read> CliCommand boardRead(const QString& name, const QString& summary, Read read) {
    return {name, summary, {CliOptions::port()}, {}, [read](const CliArguments& args) {
                SerialCom serial;
                openBoard(serial, args);
                int code = 0;
                printJson(toJson(read(serial, &code)));
                return exitForBoardCode(code);
            }};
}

} // namespace

CliCommand identityCommand() {
    return boardRead(QStringLiteral("identity"), QStringLiteral("board identity (\"read debug\") as JSON"),
                     [](SerialCom& serial, int* code) { return serial.readDefaultParameters(code); });
}

CliCommand configCommand() {
    return boardRead(QStringLiteral("config"), QStringLiteral("channel configuration as JSON"),
                     [](SerialCom& serial, int* code) { return serial.readBoardConfig(code); });
}

CliCommand sendingCommand() {
    return boardRead(QStringLiteral("sending"), QStringLiteral("wireless sending settings as JSON"),
                     [](SerialCom& serial, int* code) { return serial.readSendingParameters(code); });
}
