#pragma once
// The byte pipe under the board link. The link thread owns one port at a
// time and uses it only from that thread; the product's port is a serial
// port (SerialLinkPort), tests and fuzzing give an in-memory board.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class LinkPort {
public:
    virtual ~LinkPort() = default;

    // Opens the named port at the rate with the boards' line settings (8 data
    // bits, no parity, one stop bit, no flow control, DTR and RTS up) and
    // empties what was pending either way. False with errorString() on failure.
    virtual bool open(const QString& name, int baudRate) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString name() const = 0;
    virtual int baudRate() const = 0;
    virtual bool setBaudRate(int rate) = 0;

    // Writes all of `bytes`, waiting up to timeoutMs for them to leave.
    virtual bool write(const QByteArray& bytes, int timeoutMs) = 0;

    // Waits up to ms for bytes to arrive; false on silence or failure
    // (failed() tells them apart).
    virtual bool waitForReadyRead(int ms) = 0;
    virtual qint64 bytesAvailable() = 0;
    // -1 when the port failed.
    virtual qint64 read(char* into, qint64 maxBytes) = 0;
    // Drops what has arrived and not been read.
    virtual void discardInput() = 0;

    // A fault other than silence since the last clearError(): the board
    // unplugged or reset.
    virtual bool failed() const = 0;
    virtual void clearError() = 0;
    virtual QString errorString() const = 0;

    // The clock the waits run on, in milliseconds from an arbitrary start:
    // time-outs and pauses of the link are measured on it.
    virtual qint64 nowMs() const = 0;
};

using LinkPortFactory = std::function<std::unique_ptr<LinkPort>()>;

// Real serial ports.
LinkPortFactory serialLinkPorts();
