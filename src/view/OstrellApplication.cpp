/*
 * Passes each event to Qt inside a try block, so an exception leaving a handler is reported and
 * the event returned as not handled.
 */
#include "view/OstrellApplication.h"

#include "viewModel/FailureGuard.h"

#include <QDebug>

OstrellApplication::OstrellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OstrellApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!reportFailure(std::current_exception()))
            qCritical() << "Failure while handling an event, no handler installed";
        return false;
    }
}
