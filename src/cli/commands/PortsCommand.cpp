#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/SerialComModel.h"

namespace {

int runPorts(const CliArguments&) {
    SerialCom serial;
    for (const PortEntry& e : serial.findKeldraBoardPorts())
        writeLine(e.name + QStringLiteral(" / ") + e.port);
    return CliExit::OK;
}

} // namespace

CliCommand portsCommand() {
    return {QStringLiteral("ports"),
            QStringLiteral("attached boards, one per line (KIND / PORT)"),
            {},
            {},
            runPorts};
}
