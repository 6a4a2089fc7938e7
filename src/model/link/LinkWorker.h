#pragma once
// The link thread's side of SerialCom: owns the port and runs the exchanges
// on it. Only ever called on the link thread; what other threads may read
// (open, rate, lost) is published through the atomics it is given.

#include "model/SerialComModel.h"
#include "model/link/LinkPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class LinkWorker : public QObject {
public:
    struct Flags {
        std::atomic<bool>& open;
        std::atomic<int>& rate;
        std::atomic<bool>& lost;
        const std::atomic<bool>& cancel;
        const std::atomic<bool>& shutDown;
        const std::atomic<qint64>& replyLimit;
    };

    // After a cancelled or refused reply the line counts as quiet after this
    // long without a byte; past the bound the port is closed and reopened.
    static constexpr int DRAIN_QUIET_MS = 200;
    static constexpr int DRAIN_BOUND_MS = 3000;

    LinkWorker(LinkPortFactory ports, Flags flags);

    int pauseMs;

    bool isOpen() const { return port_ && port_->isOpen(); }
    int baudRate() const { return isOpen() ? port_->baudRate() : 0; }

    void open(const QString& name, int baudRate);
    void close();
    void setBaudRate(int rate);

    using Progress = std::function<void(qint64)>;

    // Every exchange waits in short slices and gives up with
    // LinkShutDownError once the link shuts down; a cancellable one also
    // with OperationCancelledError once a cancel is asked for. A reply
    // failing on the port throws ReplyCutShortError with what had arrived.
    ExchangeResult exchange(const QByteArray& msgToSend, double maxDuration, bool fast,
                            const Progress& progress = {}, bool cancellable = false);

    // The command on the wire, without waiting for a reply.
    void writeCommand(const QByteArray& msgToSend);

    // Reads and drops what the board still sends after a reply given up
    // (a cancelled dump, a flood), until the line has been quiet for
    // quietMs. Past boundMs the port is closed and reopened at its rate,
    // which also drops what was still on its way; false then.
    bool drain(int quietMs, int boundMs);

private:
    void pauseAfterExchange() const;
    bool waitForBytes(int waitMs, const QByteArray& received);
    std::string errorText() const;
    [[noreturn]] void failRead(const std::string& why, const QByteArray& received);
    [[noreturn]] void failOverflow(qint64 limit, QByteArray& text);
    [[noreturn]] void failDecode();
    [[noreturn]] void failWrite();
    void reopen();
    void portGone();
    void publishState();
    void writeAll(const QByteArray& bytes);

    LinkPortFactory ports_;
    std::unique_ptr<LinkPort> port_;
    Flags flags_;
};
