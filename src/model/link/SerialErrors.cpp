/*
 * Names an exception's kind by trying dynamic_cast on one class after another and returning the
 * first match. Derived kinds must therefore stand before their bases: tested after
 * SerialPortError, LinkLostError would never be reported by its own name. The results are string
 * literals, so the caller owns nothing.
 */
#include "model/link/SerialErrors.h"

#include <new>

const char* failureKindName(const std::exception& e) {
    if (dynamic_cast<const LinkLostError*>(&e))
        return "LinkLostError";
    if (dynamic_cast<const PortNotOpenError*>(&e))
        return "PortNotOpenError";
    // ReplyCutShortError has no test of its own and takes this name through its base.
    if (dynamic_cast<const SerialPortError*>(&e))
        return "SerialPortError";
    if (dynamic_cast<const ProtocolError*>(&e))
        return "ProtocolError";
    if (dynamic_cast<const ReplyDecodeError*>(&e))
        return "UnicodeDecodeError";
    if (dynamic_cast<const LinkBusyError*>(&e))
        return "LinkBusyError";
    if (dynamic_cast<const LinkShutDownError*>(&e))
        return "LinkShutDownError";
    if (dynamic_cast<const OperationCancelledError*>(&e))
        return "OperationCancelledError";
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "MemoryError";
    if (dynamic_cast<const std::out_of_range*>(&e))
        return "IndexError";
    if (dynamic_cast<const std::invalid_argument*>(&e))
        return "ValueError";
    if (dynamic_cast<const std::runtime_error*>(&e))
        return "RuntimeError";
    return "Exception";
}
