// ostrell-cli: the board link from the command line, for scripts and
// diagnostics without the desktop program.
#include "cli/CliCommands.h"
#include "model/SupportLog.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The desktop program's names: whatever ostrell-cli keeps per user lives
    // in the same folders.
    SupportLog::setApplicationNames();
    return runCli(QCoreApplication::arguments());
}
