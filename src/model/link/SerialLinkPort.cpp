/*
 * Runs a QSerialPort with blocking calls. A refused open leaves its own text in openFailure_,
 * which errorString prefers to the port's until the next open or clearError.
 */
#include "model/link/SerialLinkPort.h"

#include "model/link/SerialAccess.h"

SerialLinkPort::SerialLinkPort() {
    clock_.start();
}

bool SerialLinkPort::open(const QString& name, int baudRate) {
    openFailure_.clear();
    port_.setPortName(name);
    port_.setBaudRate(baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        openFailure_ = SerialAccess::openFailureText(port_.errorString(), name,
                                                     port_.error() == QSerialPort::PermissionError);
        return false;
    }
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    // Bytes left in either buffer from before the open must not be taken for a reply.
    port_.clear(QSerialPort::AllDirections);
    return true;
}

void SerialLinkPort::close() {
    if (port_.isOpen())
        port_.close();
}

bool SerialLinkPort::write(const QByteArray& bytes, int timeoutMs) {
    if (port_.write(bytes) != bytes.size())
        return false;
    // The timeout holds for each wait, not for the whole write: three waits of up to 500 ms may
    // take 1500 ms.
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(timeoutMs))
            return false;
    }
    return true;
}

void SerialLinkPort::discardInput() {
    port_.clear(QSerialPort::Input);
    port_.readAll();
}

bool SerialLinkPort::failed() const {
    // A wait that ran out of time is an ordinary outcome, so it does not count as a port failure.
    return port_.error() != QSerialPort::NoError && port_.error() != QSerialPort::TimeoutError;
}

LinkPortFactory serialLinkPorts() {
    return [] { return std::make_unique<SerialLinkPort>(); };
}
