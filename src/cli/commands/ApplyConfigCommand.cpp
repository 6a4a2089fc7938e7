/*
 * Writes a saved configuration to a board and reports how the board then differs from the file.
 * The file is loaded, the kind found and the board's revision compared before anything is written,
 * so a refusal leaves the board's records as they were. Progress failures go to standard error
 * through report, while the match text or the differences go to standard output.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"
#include "model/configFiles/ConfigApply.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <cstdio>

namespace {

const QString MATCH_TEXT = QStringLiteral("Board config matches the file");

void report(const QString& line) {
    std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(line));
}

// The kind given, else the kind discovery finds on the port.
QString boardKindOf(SerialCom& serial, const CliArguments& args) {
    if (args.isSet(QStringLiteral("kind")))
        return CliOptions::boardKind(args);
    const QString port = args.value(QStringLiteral("port"));
    // Discovery's name for the port serves as the kind. A port it does not list ends as a usage
    // error, since the file could not be checked against a board of unknown kind.
    for (const PortEntry& e : serial.findKeldraBoardPorts())
        if (e.port == port)
            return e.name;
    throw UsageError{QStringLiteral("%1 is not a known board: give its --kind").arg(port)};
}

int runApplyConfig(const CliArguments& args) {
    SavedConfiguration config;
    try {
        // Index 0 exists because FILE is declared as a required argument and its presence is
        // checked before this handler is called.
        config = SavedConfigurationFile::load(args.positional().at(0));
    } catch (const SavedConfigurationError& e) {
        report(QStringLiteral("config file not applied: %1").arg(QString::fromUtf8(e.what())));
        return CliExit::FAILURE;
    }
    SerialCom serial;
    const QString kind = boardKindOf(serial, args);
    openBoard(serial, args);
    const QString pcb = serial.readDefaultParameters().PCB_revision;
    // An empty text means the file fits this kind and revision; otherwise it is the reason for
    // refusing.
    const QString refused = SavedConfigurationFile::mismatch(config, kind, pcb);
    if (!refused.isEmpty()) {
        report(QStringLiteral("config file not applied: %1").arg(refused));
        return CliExit::FAILURE;
    }

    // The page's Send Config sequence; its failures are told as the page tells them.
    ConfigWriteSteps steps;
    // The step callbacks only report. An empty text means there is nothing to tell, and neither
    // callback returns a verdict to the sequence.
    steps.periodSent = [](const std::optional<int>& code) {
        if (const QString text = ConfigApplyTexts::periodFailed(code); !text.isEmpty())
            report(text);
    };
    steps.eraseSent = [](const std::optional<int>& code) {
        if (const QString text = ConfigApplyTexts::eraseFailed(code); !text.isEmpty())
            report(text);
    };
    // Capturing config by reference is enough, as it outlives the applyConfigFile call that uses
    // these steps.
    steps.linkFailedAfterErase = [&config](int written) {
        report(
            QStringLiteral("the board was erased and holds only the first %1 of the %2 records of the file")
                .arg(written)
                .arg(config.channels.size()));
    };
    const ConfigApplyOutcome outcome = applyConfigFile(serial, config, steps);
    // An incomplete write is reported but does not end the command: the differences below are
    // still printed, and they alone decide the exit status.
    if (!outcome.write.complete())
        report(ConfigApplyTexts::writeFailed(outcome.write.failedWriteCode));
    const QStringList& differences = outcome.differences;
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
    // CliOptions::kind builds a fresh option on each call, so the longer description stays with
    // this command.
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
