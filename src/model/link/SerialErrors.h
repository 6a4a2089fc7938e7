#pragma once
// Failure kinds of the board link. The failure handler tells serial-layer
// failures (SerialPortError and its kinds) from every other kind.

#include <QByteArray>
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

// The port failed in the middle of a reply (the board unplugged or reset);
// the link is lost as for any port failure. What had arrived comes with it,
// so a flash dump cut short is not lost.
class ReplyCutShortError : public SerialPortError {
public:
    ReplyCutShortError(const std::string& why, QByteArray received)
        : SerialPortError(why), received_(std::move(received)) {}
    const QByteArray& received() const { return received_; }

private:
    QByteArray received_;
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

// Ends a board action refused at once because a long job (a flash dump, a
// wireless check, a firmware upload) holds the link. The refusal itself is
// told by SerialCom::signal_linkRefused; what() is the same text.
class LinkBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long job stopped on the user's request.
class OperationCancelledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The link is being shut down (the program is closing): an exchange in
// flight gave up, and nothing more goes to the board.
class LinkShutDownError : public OperationCancelledError {
public:
    LinkShutDownError() : OperationCancelledError("The board link is closing") {}
};

// Short kind name used in failure messages.
const char* failureKindName(const std::exception& e);
