#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/SerialComModel.h"

namespace {

int runRaw(const CliArguments& args) {
    const QString text = args.positional().value(0);
    const double timeout = args.seconds(QStringLiteral("timeout"), 5.0);
    const bool fast = args.isSet(QStringLiteral("fast"));
    SerialCom serial;
    openBoard(serial, args);
    const ExchangeResult r = serial.sendAndWaitForAnswer(text.toUtf8(), timeout, fast);
    writeEndedLine(r.text);
    writeOut("result: " + QByteArray::number(r.code) + '\n');
    // The fast mode's code is not the board's answer.
    return fast ? CliExit::OK : exitForBoardCode(r.code);
}

} // namespace

CliCommand rawCommand() {
    return {QStringLiteral("raw"),
            QStringLiteral("one exchange of TEXT, reply then \"result: N\""),
            {CliOptions::port(),
             valueOption("timeout", "S",
                         "give up after S seconds without a byte from the board (default 5, at most 86400)"),
             flagOption("fast", "take the reply as ended after 0.1 s without a byte, not at its errorCode "
                                "line; the exit status is then 0")},
            {{QStringLiteral("TEXT"),
              QStringLiteral("the command line sent, without its CRC (quote it); none sends an empty line"),
              true}},
            runRaw};
}
