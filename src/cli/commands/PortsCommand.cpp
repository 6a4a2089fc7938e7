/*
 * Prints the attached boards that SerialCom finds, as text lines or as one JSON array. Finding
 * none is not an error: the text form prints nothing, the JSON form an empty array, and both exit
 * with 0.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/SerialComModel.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

int runPorts(const CliArguments& args) {
    SerialCom serial;
    const QList<PortEntry> boards = serial.findKeldraBoardPorts();
    if (args.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const PortEntry& e : boards)
            list.append(QJsonObject{{QStringLiteral("kind"), e.name}, {QStringLiteral("port"), e.port}});
        printJson(list);
        return CliExit::OK;
    }
    // The part after the slash is the name other commands compare with --port.
    for (const PortEntry& e : boards)
        writeLine(e.name + QStringLiteral(" / ") + e.port);
    return CliExit::OK;
}

} // namespace

CliCommand portsCommand() {
    return {QStringLiteral("ports"),
            QStringLiteral("attached boards, one per line (KIND / PORT)"),
            {flagOption("json", "a JSON array of {\"kind\", \"port\"} objects instead, in the same order")},
            {},
            runPorts};
}
