#include "model/link/LinkWorker.h"

#include "config/configFileBoard.h"
#include "model/link/BoardReplyParser.h"
#include "model/link/Crc16.h"
#include "model/link/SerialAccess.h"
#include "model/link/SerialErrors.h"
#include "text/Utf8Validator.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcSerial)
Q_DECLARE_LOGGING_CATEGORY(lcSerialRaw)

namespace {
constexpr char kCodeMarker[] = "errorCode: ";
constexpr int kCodeMarkerLength = sizeof(kCodeMarker) - 1;
constexpr qint64 kFastTimeOutMs = 100;
constexpr int kPauseAfterExchangeMs = 100;
constexpr int kWriteTimeOutMs = 5000;
constexpr qint64 kProgressIntervalMs = 200;
constexpr qint64 kFinePauseNs = 2000000;
constexpr qint64 kFinePauseStepNs = 100000;
// How soon a cancelled or shut-down exchange notices: every wait is cut in
// slices of this.
constexpr int kPollSliceMs = 50;
constexpr qint64 kMegabyte = 1024 * 1024;

// "more than 256 MB", or the few decimals a lowered limit needs.
QString megabytes(qint64 bytes) {
    if (bytes % kMegabyte == 0)
        return QString::number(bytes / kMegabyte);
    return QString::number(static_cast<double>(bytes) / kMegabyte, 'g', 3);
}

// Time since a mark, on the port's clock.
class Since {
public:
    explicit Since(const LinkPort& port) : port_(port), start_(port.nowMs()) {}
    qint64 elapsed() const { return port_.nowMs() - start_; }
    void restart() { start_ = port_.nowMs(); }

private:
    const LinkPort& port_;
    qint64 start_;
};
} // namespace

LinkWorker::LinkWorker(LinkPortFactory ports, Flags flags)
    : pauseMs(kPauseAfterExchangeMs), ports_(std::move(ports)), flags_(flags) {}

void LinkWorker::open(const QString& name, int baudRate) {
    close();
    flags_.lost.store(false);
    port_ = ports_();
    if (name.isEmpty())
        throw SerialPortError("No port name given");
    if (!port_->open(name, baudRate))
        throw SerialPortError(port_->errorString().toStdString());
    publishState();
}

void LinkWorker::close() {
    if (port_ && port_->isOpen())
        port_->close();
    flags_.lost.store(false);
    publishState();
}

void LinkWorker::setBaudRate(int rate) {
    if (!isOpen() || !port_->setBaudRate(rate))
        throw SerialPortError("Cannot change the baud rate: " + errorText());
    publishState();
}

ExchangeResult LinkWorker::exchange(const QByteArray& msgToSend, double maxDuration, bool fast,
                                    const Progress& progress, bool cancellable) {
    if (!isOpen()) {
        if (flags_.lost.load())
            throw LinkLostError();
        throw PortNotOpenError();
    }
    if (flags_.shutDown.load())
        throw LinkShutDownError();

    // Nothing that arrived before the command may be taken for its reply.
    port_->discardInput();

    writeCommand(msgToSend);

    ExchangeResult result;
    QByteArray& text = result.text;
    Utf8Validator utf8;
    qint64 timeOutMs = static_cast<qint64>(maxDuration * 1000.0);
    Since sinceActivity(*port_);
    qint64 markerPos = -1; // first "errorCode: "
    qint64 scannedMarker = 0;
    qint64 scannedNewline = 0;
    bool complete = false;
    Since sinceProgress(*port_);
    const qint64 limit = flags_.replyLimit.load();

    while (true) {
        if (flags_.shutDown.load())
            throw LinkShutDownError();
        if (cancellable && flags_.cancel.load())
            throw OperationCancelledError("Cancelled");
        qint64 available = port_->bytesAvailable();
        if (available == 0) {
            // Silence is timed from the last byte read: bytes already
            // waiting (a stall of this thread) are activity, so the port is
            // looked at once more before giving up.
            const qint64 remainingMs = timeOutMs - sinceActivity.elapsed();
            const int waitMs = static_cast<int>(std::clamp<qint64>(remainingMs, 0, kPollSliceMs));
            if (!waitForBytes(waitMs, text)) {
                if (remainingMs <= 0)
                    break;
                continue;
            }
            available = port_->bytesAvailable();
            if (available <= 0)
                continue;
        }
        sinceActivity.restart();
        if (fast)
            timeOutMs = kFastTimeOutMs;

        const qint64 oldSize = text.size();
        if (oldSize + available > limit)
            failOverflow(limit, text);
        text.resize(static_cast<int>(oldSize + available));
        const qint64 got = port_->read(text.data() + oldSize, available);
        if (got < 0) {
            text.resize(static_cast<int>(oldSize));
            failRead(errorText(), text);
        }
        text.resize(static_cast<int>(oldSize + got));
        if (!utf8.feed(text.constData() + oldSize, static_cast<size_t>(got)))
            failDecode();
        if (progress && sinceProgress.elapsed() >= kProgressIntervalMs) {
            progress(text.size());
            sinceProgress.restart();
        }

        // Only the new bytes (plus an overlap for a split marker) are searched.
        if (markerPos < 0) {
            const qint64 from = std::max<qint64>(0, scannedMarker - (kCodeMarkerLength - 1));
            markerPos = text.indexOf(kCodeMarker, static_cast<int>(from));
            scannedMarker = text.size();
            if (markerPos >= 0)
                scannedNewline = markerPos + kCodeMarkerLength;
        }
        if (markerPos >= 0) {
            const void* nl = std::memchr(text.constData() + scannedNewline, '\n',
                                         static_cast<size_t>(text.size() - scannedNewline));
            scannedNewline = text.size();
            if (nl) {
                complete = true;
                break;
            }
        }
    }

    // A reply may not stop inside a character.
    if (!utf8.complete())
        failDecode();

    if (fast) {
        result.code = errorCodeReturnMessagesEnum::ERROR_UNKNOW_CMD;
        pauseAfterExchange();
        return result;
    }
    if (!complete) {
        qCWarning(lcSerial) << "Serial : Sending error, max duration reached";
        result.code = NO_REPLY_RESULT_CODE;
        return result;
    }

    const int codeStart = static_cast<int>(markerPos) + kCodeMarkerLength;
    int codeEnd = text.indexOf(kCodeMarker, codeStart);
    if (codeEnd < 0)
        codeEnd = text.size();
    result.code = BoardReply::parseResultCode(
        std::string_view(text.constData() + codeStart, static_cast<size_t>(codeEnd - codeStart)));
    text.truncate(static_cast<int>(markerPos));
    pauseAfterExchange();
    return result;
}

void LinkWorker::writeCommand(const QByteArray& msgToSend) {
    const QByteArray frame = frameCommand(msgToSend);
    qCDebug(lcSerialRaw) << "sent" << frame;
    writeAll(frame);
    writeAll(QByteArrayLiteral("\n"));
}

bool LinkWorker::drain(int quietMs, int boundMs) {
    if (!isOpen())
        return true;
    Since total(*port_);
    Since sinceActivity(*port_);
    qint64 dropped = 0;
    char sink[65536];
    while (true) {
        if (flags_.shutDown.load())
            throw LinkShutDownError();
        const qint64 boundLeft = boundMs - total.elapsed();
        if (boundLeft <= 0) {
            qCWarning(lcSerial) << "The board kept sending for" << boundMs << "ms (" << dropped
                                << "bytes dropped): reopening the port";
            reopen();
            return false;
        }
        const qint64 quietLeft = quietMs - sinceActivity.elapsed();
        if (port_->bytesAvailable() == 0) {
            const int waitMs =
                static_cast<int>(std::clamp<qint64>(std::min(quietLeft, boundLeft), 0, kPollSliceMs));
            if (!waitForBytes(waitMs, QByteArray())) {
                if (quietLeft <= 0)
                    break;
                continue;
            }
        }
        qint64 got;
        while ((got = port_->read(sink, sizeof sink)) > 0)
            dropped += got;
        if (got < 0)
            failRead(errorText(), QByteArray());
        sinceActivity.restart();
    }
    qCInfo(lcSerial) << "Line quiet again," << dropped << "bytes dropped";
    return true;
}

// The board needs this gap between two commands. A long sleep on a virtual
// machine wakes up to a millisecond late, so the last stretch is waited out
// in short steps.
void LinkWorker::pauseAfterExchange() const {
    if (pauseMs <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const qint64 pauseNs = static_cast<qint64>(pauseMs) * 1000000;
    const qint64 coarseNs = pauseNs - kFinePauseNs;
    if (coarseNs > 0)
        QThread::usleep(static_cast<unsigned long>(coarseNs / 1000));
    for (qint64 left = pauseNs - timer.nsecsElapsed(); left > 0; left = pauseNs - timer.nsecsElapsed())
        QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left, kFinePauseStepNs) / 1000));
}

// Waits up to waitMs for bytes; false when none came. A port that fails
// meanwhile ends the exchange, carrying what had been received.
bool LinkWorker::waitForBytes(int waitMs, const QByteArray& received) {
    if (port_->waitForReadyRead(waitMs))
        return true;
    if (port_->failed())
        failRead(errorText(), received);
    port_->clearError();
    return false;
}

std::string LinkWorker::errorText() const {
    return port_ ? port_->errorString().toStdString() : std::string("no port");
}

// The platform's text (an ioctl's) goes to the console only.
void LinkWorker::failRead(const std::string& why, const QByteArray& received) {
    qCWarning(lcSerial).noquote() << "Erreur de lecture du port série:" << QString::fromStdString(why);
    portGone();
    throw ReplyCutShortError(SerialAccess::LINK_FAILED_TEXT, received);
}

// A reply over the limit: what the board still sends is dropped so the link
// serves the next command.
void LinkWorker::failOverflow(qint64 limit, QByteArray& text) {
    const QString why =
        QStringLiteral("The board sent more than %1 MB without ending its reply").arg(megabytes(limit));
    qCWarning(lcSerial).noquote() << why;
    text = QByteArray();
    drain(DRAIN_QUIET_MS, DRAIN_BOUND_MS);
    throw ProtocolError(why.toStdString());
}

void LinkWorker::reopen() {
    const QString name = port_->name();
    const int rate = port_->baudRate();
    open(name, rate);
}

// The port failed under an exchange: a board unplugged or reset. It is
// closed so that nothing more is tried on it.
void LinkWorker::portGone() {
    qCWarning(lcSerial).noquote() << "Port lost:" << port_->name();
    port_->close();
    publishState();
    flags_.lost.store(true);
}

void LinkWorker::failDecode() {
    qCWarning(lcSerial) << "Erreur de lecture du port série";
    throw ReplyDecodeError("The reply is not valid UTF-8");
}

void LinkWorker::publishState() {
    flags_.open.store(isOpen());
    flags_.rate.store(baudRate());
}

void LinkWorker::writeAll(const QByteArray& bytes) {
    if (!port_->write(bytes, kWriteTimeOutMs))
        failWrite();
}

void LinkWorker::failWrite() {
    qCWarning(lcSerial).noquote() << "Write failed:" << QString::fromStdString(errorText());
    portGone();
    throw SerialPortError(SerialAccess::LINK_FAILED_TEXT);
}
