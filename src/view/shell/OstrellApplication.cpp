/*
 * Wraps Qt's event dispatch in a catch-all that passes the current exception to reportFailure, and
 * logs it when that returns false.
 */
#include "view/shell/OstrellApplication.h"

#include "viewModel/shell/FailureGuard.h"
#include "viewModel/shell/ShellLog.h"

OstrellApplication::OstrellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OstrellApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!reportFailure(std::current_exception()))
            qCCritical(lcShell) << "Failure while handling an event, no handler installed";
        // Reports the event as unhandled instead of letting the exception unwind through Qt.
        return false;
    }
}
