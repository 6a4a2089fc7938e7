#pragma once
// LinkPort over a QSerialPort; lives on the link thread like the port.

#include "model/link/LinkPort.h"

#include <QElapsedTimer>
#include <QSerialPort>

class SerialLinkPort : public LinkPort {
public:
    SerialLinkPort();

    bool open(const QString& name, int baudRate) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    QString name() const override { return port_.portName(); }
    int baudRate() const override { return port_.baudRate(); }
    bool setBaudRate(int rate) override { return port_.setBaudRate(rate); }
    bool write(const QByteArray& bytes, int timeoutMs) override;
    bool waitForReadyRead(int ms) override { return port_.waitForReadyRead(ms); }
    qint64 bytesAvailable() override { return port_.bytesAvailable(); }
    qint64 read(char* into, qint64 maxBytes) override { return port_.read(into, maxBytes); }
    void discardInput() override;
    bool failed() const override;
    void clearError() override {
        port_.clearError();
        openFailure_.clear();
    }
    QString errorString() const override {
        return openFailure_.isEmpty() ? port_.errorString() : openFailure_;
    }
    qint64 nowMs() const override { return clock_.elapsed(); }

private:
    QSerialPort port_;
    // A refused open, with what to do about it when access rights are why.
    QString openFailure_;
    QElapsedTimer clock_;
};
