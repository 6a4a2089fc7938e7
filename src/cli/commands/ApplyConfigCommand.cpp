#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/configFiles/ConfigComparison.h"
#include "model/configFiles/SavedConfigurationFile.h"
#include "config/configFileUi.h"
#include "model/configFiles/ConfigWrite.h"
#include "model/SerialComModel.h"

#include <cstdio>

namespace {

const QString MATCH_TEXT = QStringLiteral("Board config matches the file");

QString codeText(const std::optional<int>& code) {
    return code ? QString::number(*code) : QStringLiteral("none (port closed)");
}

void report(const QString& line) {
    std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(line));
}

// The kind given, else the kind discovery finds on the port.
QString boardKindOf(SerialCom& serial, const CliArguments& args) {
    if (args.isSet(QStringLiteral("kind")))
        return CliOptions::boardKind(args);
    const QString port = args.value(QStringLiteral("port"));
    for (const PortEntry& e : serial.findKeldraBoardPorts())
        if (e.port == port)
            return e.name;
    throw UsageError{QStringLiteral("%1 is not a known board: give its --kind").arg(port)};
}

int runApplyConfig(const CliArguments& args) {
    SavedConfiguration config;
    try {
        config = SavedConfigurationFile::load(args.positional().at(0));
    } catch (const SavedConfigurationError& e) {
        report(QStringLiteral("config file not applied: %1").arg(QString::fromUtf8(e.what())));
        return CliExit::FAILURE;
    }
    SerialCom serial;
    const QString kind = boardKindOf(serial, args);
    openBoard(serial, args);
    const QString pcb = serial.readDefaultParameters().PCB_revision;
    const QString refused = SavedConfigurationFile::mismatch(config, kind, pcb);
    if (!refused.isEmpty()) {
        report(QStringLiteral("config file not applied: %1").arg(refused));
        return CliExit::FAILURE;
    }

    // The page's Send Config sequence; its failures are told as the page tells them.
    ConfigWriteSteps steps;
    steps.periodSent = [](const std::optional<int>& code) {
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            report(QStringLiteral("Error during period update, error code: %1").arg(codeText(code)));
    };
    steps.eraseSent = [](const std::optional<int>& code) {
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            report(QStringLiteral("Error during erase config, error code: %1").arg(codeText(code)));
    };
    steps.linkFailedAfterErase = [&config](int written) {
        report(
            QStringLiteral("the board was erased and holds only the first %1 of the %2 records of the file")
                .arg(written)
                .arg(config.channels.size()));
    };
    const ConfigWriteOutcome outcome =
        writeBoardConfiguration(serial, config.periodMinutes, config.channels, steps);
    if (!outcome.complete())
        report(QStringLiteral("Error during send config, error code: %1").arg(*outcome.failedWriteCode));

    QStringList differences = ConfigComparison::differences(config.channels, serial.readBoardConfig());
    const QString period =
        ConfigComparison::periodDifference(config.periodMinutes, serial.readDefaultParameters().RtcTime);
    if (!period.isEmpty())
        differences.prepend(period);
    if (differences.isEmpty()) {
        writeLine(MATCH_TEXT);
        return CliExit::OK;
    }
    for (const QString& line : differences)
        writeLine(line);
    return CliExit::BOARD_CODE;
}

} // namespace

CliCommand applyConfigCommand() {
    CliOption kind = CliOptions::kind(false);
    kind.option.setDescription(kind.option.description() +
                               QStringLiteral(" (default: the kind of the board found on --port)"));
    return {
        QStringLiteral("apply-config"),
        QStringLiteral("write a saved config file (period, erase, records) and check it by reading it back; "
                       "prints each difference, exits with 1 if there is one"),
        {CliOptions::port(), kind},
        {{QStringLiteral("FILE"), QStringLiteral("a config file saved by Ostrell (Save config)")}},
        runApplyConfig};
}
