// ostrell-cli: the board link from the command line, for scripts and
// diagnostics without the desktop program.
#include "cli/CliCommands.h"
#include "model/support/SupportLog.h"

#include <QCoreApplication>
#include <cstring>
#ifdef OSTRELL_CLI_PLOT
#include <QApplication>
#endif
#ifdef OSTRELL_CLI_COMMISSION
#include <QGuiApplication>
#endif

int main(int argc, char** argv) {
#ifdef OSTRELL_CLI_PLOT
    // plot draws with the desktop program's widgets, on no display.
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ostrell-cli"));
        return runCli(QCoreApplication::arguments());
    }
#endif
#ifdef OSTRELL_CLI_COMMISSION
    // commission's PDF reports need fonts, hence a GUI application, on no display.
    if (argc > 1 && std::strcmp(argv[1], "commission") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        SupportLog::setApplicationNames();
        return runCli(QCoreApplication::arguments());
    }
#endif
    QCoreApplication app(argc, argv);
    // The desktop program's names: whatever ostrell-cli keeps per user lives
    // in the same folders.
    SupportLog::setApplicationNames();
    return runCli(QCoreApplication::arguments());
}
