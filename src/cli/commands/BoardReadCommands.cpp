#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/RecordJson.h"
#include "model/SerialComModel.h"
#include "text/SecretText.h"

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

// The AppKey is the board's secret: masked unless asked for, so that a
// pasted output or a terminal log does not carry it.
CliCommand sendingCommand() {
    return {QStringLiteral("sending"),
            QStringLiteral("wireless sending settings as JSON (AppKey masked)"),
            {CliOptions::port(), flagOption("show-secrets", "print the AppKey in clear")},
            {},
            [](const CliArguments& args) {
                SerialCom serial;
                openBoard(serial, args);
                int code = 0;
                SendingParameters sending = serial.readSendingParameters(&code);
                if (!args.isSet(QStringLiteral("show-secrets")))
                    sending.appKey = maskedSecret(sending.appKey);
                printJson(toJson(sending));
                return exitForBoardCode(code);
            }};
}
