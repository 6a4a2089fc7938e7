// ostrell-cli: the board link from the command line, for scripts and
// diagnostics without the desktop program.
#include "cli/CliCommands.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrell-cli"));
    return runCli(QCoreApplication::arguments());
}
