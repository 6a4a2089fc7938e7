#include "viewModel/shell/FailureGuard.h"

#include "model/link/SerialErrors.h"
#include "viewModel/shell/ShellLog.h"

#include <mutex>

namespace {
// Recursive: a handler may itself report (a failure while reporting one).
std::recursive_mutex& handlerLock() {
    static std::recursive_mutex lock;
    return lock;
}

FailureHandler& installedHandler() {
    static FailureHandler handler;
    return handler;
}

void printUnhandled(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        qCCritical(lcShell).noquote() << "Unhandled failure:" << failureKindName(e) << e.what();
    } catch (...) {
        qCCritical(lcShell) << "Unhandled failure of unknown kind";
    }
}

// A board action refused because the link is taken was told by the link
// itself (SerialCom::signal_linkRefused); the refusal only ends the action.
bool isRefusal(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LinkBusyError&) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

void installFailureHandler(FailureHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(handlerLock());
    installedHandler() = std::move(handler);
}

bool hasFailureHandler() {
    std::lock_guard<std::recursive_mutex> lock(handlerLock());
    return static_cast<bool>(installedHandler());
}

bool reportFailure(std::exception_ptr failure) {
    if (isRefusal(failure))
        return true;
    // Held during the call so the handler's owner cannot go away under it.
    std::lock_guard<std::recursive_mutex> lock(handlerLock());
    if (!installedHandler())
        return false;
    try {
        installedHandler()(failure);
    } catch (...) {
        printUnhandled(std::current_exception());
    }
    return true;
}

void runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!reportFailure(failure))
            printUnhandled(failure);
    }
}
