/*
 * Reads a board's identity and channel records and writes them to one configuration file. The
 * board is read completely before the file is touched, so a refused read leaves an existing file
 * as it was.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/SerialComModel.h"
#include "model/configFiles/SavedConfigurationFile.h"
#include "viewModel/SensorConfigViewModel.h"

#include <QDir>
#include <cstdio>

// A known-good board copied headless: its configuration read and saved in
// the file format of the page's Save config, which apply-config writes to
// the next board.

namespace {

int runSaveConfig(const CliArguments& args) {
    SerialCom serial;
    const QString port = args.value(QStringLiteral("port"));
    QString kind;
    // A given --kind is taken without looking at the port list, and is stored in the file as the
    // board's kind.
    if (args.isSet(QStringLiteral("kind"))) {
        kind = CliOptions::boardKind(args);
    } else {
        for (const PortEntry& e : serial.findKeldraBoardPorts())
            if (e.port == port)
                kind = e.name;
        if (kind.isEmpty())
            throw UsageError{QStringLiteral("%1 is not a known board: give its --kind").arg(port)};
    }
    openBoard(serial, args);
    // Supplies the PCB revision and the period; the channel records need the separate exchange
    // below.
    const DefaultParameters identity = serial.readDefaultParameters();
    int code = 0;
    const GenericParametersList records = serial.readBoardConfig(&code);
    // Records that came with an error code are not saved, since they could be written to another
    // board later as if they were whole.
    if (code != 0) {
        std::fprintf(stderr,
                     "ostrell-cli: config not saved: the board answered code %d to read config sensors\n",
                     code);
        return exitForBoardCode(code);
    }
    // The period as the page shows it, one the board can be given back.
    const SavedConfiguration config{kind, identity.PCB_revision,
                                    SensorConfigViewModel::snapPeriod(identity.RtcTime), records};
    const QString path = args.positional().constFirst();
    try {
        // Only the file's own error is turned into a message and FAILURE here; other exceptions go
        // on to the caller.
        SavedConfigurationFile::save(path, config);
    } catch (const SavedConfigurationError& e) {
        std::fprintf(stderr, "ostrell-cli: config not saved: %s\n", e.what());
        return CliExit::FAILURE;
    }
    writeLine(QStringLiteral("Config saved to %1").arg(QDir::toNativeSeparators(path)));
    return CliExit::OK;
}

} // namespace

CliCommand saveConfigCommand() {
    // Optional, because runSaveConfig falls back to the kind listed for the port.
    CliOption kind = CliOptions::kind(false);
    kind.option.setDescription(kind.option.description() +
                               QStringLiteral(" (default: the kind of the board found on --port)"));
    return {QStringLiteral("save-config"),
            QStringLiteral("read the board's period and channel records and save them as a config file "
                           "that apply-config writes to another board"),
            {CliOptions::port(), kind},
            {{QStringLiteral("FILE"), QStringLiteral("the config file to write (replaced whole)")}},
            runSaveConfig};
}
