#pragma once
// Failure kinds of the board link. The failure handler tells serial-layer
// failures (SerialPortError and its kinds) from every other kind.

#include <stdexcept>
#include <string>

class SerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that needs an open port found none.
class PortNotOpenError : public SerialPortError {
public:
    PortNotOpenError() : SerialPortError("The serial port is not open") {}
};

// The open port failed (the board was unplugged or reset) and was closed:
// every later operation fails with this, without a byte to the port, until
// the next openPort. The first failure has been reported already.
class LinkLostError : public SerialPortError {
public:
    LinkLostError()
        : SerialPortError("The board's port is gone: plug the board in, Refresh list and Connect") {}
};

// A reply that does not follow the board's grammar.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reply bytes that are not UTF-8 (or stop inside a character): the decode
// failure itself, not a fault of the port.
class ReplyDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A board action refused at once because a long job (a flash dump, a
// wireless check, a firmware upload) holds the link. what() is the message
// shown to the user.
class LinkBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long job stopped on the user's request.
class OperationCancelledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Short kind name used in failure messages.
const char* failureKindName(const std::exception& e);
