#include "model/SerialComModel.h"

#include "config/configFileUi.h"
#include "model/BoardReplyParser.h"
#include "model/Crc16.h"
#include "model/PortDiscovery.h"
#include "model/SerialErrors.h"
#include "model/SupportLog.h"
#include "model/Utf8Validator.h"
#include "model/link/SerialAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QThread>
#include <cstring>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <algorithm>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcSerial, "ostrell.serial")
// The framed lines as they go on the wire, CRC included; off unless asked for
// (QT_LOGGING_RULES="ostrell.serial.raw.debug=true"), and never in the support log.
Q_LOGGING_CATEGORY(lcSerialRaw, "ostrell.serial.raw", QtInfoMsg)

namespace {
constexpr char kCodeMarker[] = "errorCode: ";
constexpr int kCodeMarkerLength = sizeof(kCodeMarker) - 1;
constexpr double kFastTimeOut = 0.1;
constexpr int kPauseAfterExchangeMs = 100;
constexpr int kDumpBaudRate = 1000000;
constexpr int kWriteTimeOutMs = 5000;
constexpr qint64 kProgressIntervalMs = 200;
constexpr qint64 kFinePauseNs = 2000000;
constexpr qint64 kFinePauseStepNs = 100000;
// How soon a cancelled or shut-down exchange notices: every wait is cut in
// slices of this.
constexpr int kPollSliceMs = 50;
// After a cancelled or refused reply the line counts as quiet after this
// long without a byte; past the bound the port is closed and reopened.
constexpr int kDrainQuietMs = 200;
constexpr int kDrainBoundMs = 3000;
constexpr qint64 kMegabyte = 1024 * 1024;

// "more than 256 MB", or the few decimals a lowered limit needs.
QString megabytes(qint64 bytes) {
    if (bytes % kMegabyte == 0)
        return QString::number(bytes / kMegabyte);
    return QString::number(static_cast<double>(bytes) / kMegabyte, 'g', 3);
}

const QString BUSY_TEXT = QStringLiteral("Board busy: %1");
const QString BUSY_PROGRESS_TEXT = QStringLiteral("Board busy: %1 (%2 received)");

// The hold whose run() is on this thread's stack, if any.
thread_local const SerialCom* tlsHolder = nullptr;

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

// Lives on the link thread and owns the port; only ever called there.
class SerialLinkWorker : public QObject {
public:
    SerialLinkWorker(std::atomic<bool>& openFlag, std::atomic<int>& rateFlag, std::atomic<bool>& lostFlag,
                     const std::atomic<bool>& cancel, const std::atomic<bool>& shutDown,
                     const std::atomic<qint64>& replyLimit)
        : openFlag_(openFlag), rateFlag_(rateFlag), lostFlag_(lostFlag), cancel_(cancel), shutDown_(shutDown),
          replyLimit_(replyLimit) {}

    int pauseMs = kPauseAfterExchangeMs;

    bool isOpen() const { return port_ && port_->isOpen(); }
    int baudRate() const { return isOpen() ? port_->baudRate() : 0; }

    void open(const QString& name, int baudRate) {
        close();
        lostFlag_.store(false);
        port_ = std::make_unique<QSerialPort>();
        port_->setPortName(name);
        port_->setBaudRate(baudRate);
        port_->setDataBits(QSerialPort::Data8);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        if (name.isEmpty())
            throw SerialPortError("No port name given");
        if (!port_->open(QIODevice::ReadWrite))
            throw SerialPortError(
                SerialAccess::openFailureText(port_->errorString(), name,
                                              port_->error() == QSerialPort::PermissionError)
                    .toStdString());
        port_->setDataTerminalReady(true);
        port_->setRequestToSend(true);
        port_->clear(QSerialPort::AllDirections);
        publishState();
    }

    void close() {
        if (port_ && port_->isOpen())
            port_->close();
        lostFlag_.store(false);
        publishState();
    }

    void setBaudRate(int rate) {
        if (!isOpen() || !port_->setBaudRate(rate))
            throw SerialPortError("Cannot change the baud rate: " + errorText());
        publishState();
    }

    using Progress = std::function<void(qint64)>;

    // Every exchange waits in short slices and gives up with
    // LinkShutDownError once the link shuts down; a cancellable one also
    // with OperationCancelledError once a cancel is asked for. A reply
    // failing on the port throws ReplyCutShortError with what had arrived.
    ExchangeResult exchange(const QByteArray& msgToSend, double maxDuration, bool fast,
                            const Progress& progress = {}, bool cancellable = false) {
        if (!isOpen()) {
            if (lostFlag_.load())
                throw LinkLostError();
            throw PortNotOpenError();
        }
        if (shutDown_.load())
            throw LinkShutDownError();

        // Nothing that arrived before the command may be taken for its reply.
        port_->clear(QSerialPort::Input);
        port_->readAll();

        writeCommand(msgToSend);

        ExchangeResult result;
        QByteArray& text = result.text;
        Utf8Validator utf8;
        qint64 timeOutMs = static_cast<qint64>(maxDuration * 1000.0);
        QElapsedTimer sinceActivity;
        sinceActivity.start();
        qint64 markerPos = -1; // first "errorCode: "
        qint64 scannedMarker = 0;
        qint64 scannedNewline = 0;
        bool complete = false;
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        const qint64 limit = replyLimit_.load();

        while (true) {
            if (shutDown_.load())
                throw LinkShutDownError();
            if (cancellable && cancel_.load())
                throw OperationCancelledError("Cancelled");
            qint64 available = port_->bytesAvailable();
            if (available == 0) {
                // Silence is timed from the last byte read: bytes already
                // waiting (a stall of this thread) are activity, so the
                // port is looked at once more before giving up.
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
                timeOutMs = static_cast<qint64>(kFastTimeOut * 1000.0);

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

    // The command on the wire, without waiting for a reply.
    void writeCommand(const QByteArray& msgToSend) {
        const QByteArray frame = frameCommand(msgToSend);
        qCDebug(lcSerialRaw) << "sent" << frame;
        writeAll(frame);
        writeAll(QByteArrayLiteral("\n"));
    }

    // Reads and drops what the board still sends after a reply given up
    // (a cancelled dump, a flood), until the line has been quiet for
    // quietMs. Past boundMs the port is closed and reopened at its rate,
    // which also drops what was still on its way; false then.
    bool drain(int quietMs, int boundMs) {
        if (!isOpen())
            return true;
        QElapsedTimer total;
        total.start();
        QElapsedTimer sinceActivity;
        sinceActivity.start();
        qint64 dropped = 0;
        char sink[65536];
        while (true) {
            if (shutDown_.load())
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

private:
    // The board needs this gap between two commands. A long sleep on a
    // virtual machine wakes up to a millisecond late, so the last stretch is
    // waited out in short steps.
    void pauseAfterExchange() const {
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
    bool waitForBytes(int waitMs, const QByteArray& received) {
        if (port_->waitForReadyRead(waitMs))
            return true;
        if (port_->error() != QSerialPort::TimeoutError && port_->error() != QSerialPort::NoError)
            failRead(errorText(), received);
        port_->clearError();
        return false;
    }

    std::string errorText() const {
        return port_ ? port_->errorString().toStdString() : std::string("no port");
    }

    // The platform's text (an ioctl's) goes to the console only.
    [[noreturn]] void failRead(const std::string& why, const QByteArray& received) {
        qCWarning(lcSerial).noquote() << "Erreur de lecture du port série:" << QString::fromStdString(why);
        portGone();
        throw ReplyCutShortError(SerialAccess::LINK_FAILED_TEXT, received);
    }

    // A reply over the limit: what the board still sends is dropped so the
    // link serves the next command.
    [[noreturn]] void failOverflow(qint64 limit, QByteArray& text) {
        const QString why =
            QStringLiteral("The board sent more than %1 MB without ending its reply").arg(megabytes(limit));
        qCWarning(lcSerial).noquote() << why;
        text = QByteArray();
        drain(kDrainQuietMs, kDrainBoundMs);
        throw ProtocolError(why.toStdString());
    }

    void reopen() {
        const QString name = port_->portName();
        const int rate = port_->baudRate();
        open(name, rate);
    }

    // The port failed under an exchange: a board unplugged or reset. It is
    // closed so that nothing more is tried on it.
    void portGone() {
        qCWarning(lcSerial).noquote() << "Port lost:" << port_->portName();
        port_->close();
        publishState();
        lostFlag_.store(true);
    }

    [[noreturn]] void failDecode() {
        qCWarning(lcSerial) << "Erreur de lecture du port série";
        throw ReplyDecodeError("The reply is not valid UTF-8");
    }

    void publishState() {
        openFlag_.store(isOpen());
        rateFlag_.store(baudRate());
    }

    void writeAll(const QByteArray& bytes) {
        if (port_->write(bytes) != bytes.size())
            failWrite();
        while (port_->bytesToWrite() > 0) {
            if (!port_->waitForBytesWritten(kWriteTimeOutMs))
                failWrite();
        }
    }

    [[noreturn]] void failWrite() {
        qCWarning(lcSerial).noquote() << "Write failed:" << QString::fromStdString(errorText());
        portGone();
        throw SerialPortError(SerialAccess::LINK_FAILED_TEXT);
    }

    std::unique_ptr<QSerialPort> port_;
    std::atomic<bool>& openFlag_;
    std::atomic<int>& rateFlag_;
    std::atomic<bool>& lostFlag_;
    const std::atomic<bool>& cancel_;
    const std::atomic<bool>& shutDown_;
    const std::atomic<qint64>& replyLimit_;
};

LinkHold& LinkHold::operator=(LinkHold&& other) noexcept {
    if (this != &other) {
        release();
        serial_ = std::exchange(other.serial_, nullptr);
    }
    return *this;
}

void LinkHold::release() {
    if (serial_)
        std::exchange(serial_, nullptr)->releaseHold();
}

LinkHold::Scope::Scope(const SerialCom* serial) : previous(tlsHolder) {
    tlsHolder = serial;
}

LinkHold::Scope::~Scope() {
    tlsHolder = previous;
}

const QString SerialCom::DRAIN_JOB_NAME = QStringLiteral("finishing the cancelled read");

SerialCom::SerialCom(QObject* parent)
    : QObject(parent), linkThread_(new QThread),
      worker_(new SerialLinkWorker(open_, baudRate_, lost_, cancelRequested_, shutDown_, replyLimit_)) {
    linkThread_->setObjectName(QStringLiteral("serial-link"));
    worker_->moveToThread(linkThread_);
    QObject::connect(linkThread_, &QThread::finished, worker_, &QObject::deleteLater);
    linkThread_->start();
#ifdef __linux__
    // The pause between commands is a sleep on this thread: keep the kernel
    // from stretching it by its default timer slack.
    runOnLink([] { prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL); });
#endif
}

SerialCom::~SerialCom() {
    shutDown();
    linkThread_->quit();
    linkThread_->wait();
    delete linkThread_;
}

void SerialCom::shutDown() {
    shutDown_.store(true);
    cancelRequested_.store(true);
    // Not refused as busy: whatever holds the link gives up within a slice.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            try {
                worker_->close();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        QThread::currentThread() == linkThread_ ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    if (failure)
        qCWarning(lcSerial) << "Closing the port at shutdown failed";
    qCInfo(lcSerial) << "Link shut down";
}

void SerialCom::setReplyLimit(qint64 bytes) {
    replyLimit_.store(std::clamp<qint64>(bytes, 1, MAX_REPLY_BYTES));
}

void SerialCom::drainInBackground() {
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        draining_.store(true);
    }
    qCInfo(lcSerial) << "Draining what the board still sends";
    // Posted for when the link is idle; a job queued earlier by another
    // thread runs the drain first (finishDrain at its start), so none reads
    // the tail of the reply.
    QMetaObject::invokeMethod(
        worker_, [this] { finishDrain(); }, Qt::QueuedConnection);
}

void SerialCom::finishDrain() {
    if (!draining_.load())
        return;
    try {
        worker_->drain(kDrainQuietMs, kDrainBoundMs);
    } catch (const LinkShutDownError&) {
    } catch (const std::exception& e) {
        qCWarning(lcSerial) << "Draining the link failed:" << e.what();
    }
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        draining_.store(false);
    }
    emit signal_busyChanged(busyJob());
}

bool SerialCom::draining() const {
    return draining_.load();
}

LinkHold SerialCom::tryHold(const QString& jobName) {
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        if (held_.load() || draining_.load())
            return LinkHold();
        held_.store(true);
        heldJob_ = jobName;
        heldProgress_.store(-1);
        cancelRequested_.store(false);
    }
    qCInfo(lcSerial).noquote() << "Link held:" << jobName;
    emit signal_busyChanged(jobName);
    return LinkHold(this);
}

void SerialCom::releaseHold() {
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        held_.store(false);
        heldJob_.clear();
        cancelRequested_.store(false);
    }
    const QString next = busyJob();
    if (next.isEmpty())
        qCInfo(lcSerial) << "Link free";
    emit signal_busyChanged(next);
}

QString SerialCom::busyJob() const {
    std::lock_guard<std::mutex> lock(holdMutex_);
    if (held_.load())
        return heldJob_;
    return draining_.load() ? DRAIN_JOB_NAME : QString();
}

QString SerialCom::busyText() const {
    const QString job = busyJob();
    if (job.isEmpty())
        return QString();
    const qint64 progress = heldProgress_.load();
    if (progress < 0 || job == DRAIN_JOB_NAME)
        return BUSY_TEXT.arg(job);
    return BUSY_PROGRESS_TEXT.arg(job,
                                  QLocale::c().formattedDataSize(progress, 1, QLocale::DataSizeSIFormat));
}

void SerialCom::refuseIfBusy() const {
    if (((held_.load() && tlsHolder != this) || draining_.load()) && onGuiThread()) {
        const QString text = busyText();
        if (!text.isEmpty())
            throw LinkBusyError(text.toStdString());
    }
}

void SerialCom::runOnLink(const std::function<void()>& job) const {
    if (QThread::currentThread() == linkThread_) {
        job();
        return;
    }
    refuseIfBusy();
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            try {
                const_cast<SerialCom*>(this)->finishDrain();
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

bool SerialCom::portReady() const {
    if (lost_.load())
        throw LinkLostError();
    return isOpen();
}

QList<PortEntry> SerialCom::findKeldraBoardPorts() const {
    return matchPorts(systemSerialPorts(), KDR_BOARD_VID_PID());
}

QList<PortEntry> SerialCom::findKeldraBootoloaderPorts() const {
    return matchPorts(systemSerialPorts(), KDR_BOOTLOADER_VID_PID());
}

void SerialCom::setPauseAfterExchange(int milliseconds) {
    runOnLink([&] { worker_->pauseMs = std::max(0, milliseconds); });
}

void SerialCom::openPort(const QString& port, int baudRate) {
    runOnLink([&] {
        shutDown_.store(false);
        worker_->open(port, baudRate);
    });
}

void SerialCom::ClosePort() {
    runOnLink([&] { worker_->close(); });
}

ExchangeResult SerialCom::sendAndWaitForAnswer(const QByteArray& msgToSend, double maxDuration,
                                               bool fastTimeOutEnabled) {
    ExchangeResult result;
    runOnLink([&] { result = worker_->exchange(msgToSend, maxDuration, fastTimeOutEnabled); });
    return result;
}

namespace {
// The three reads log a failing code and parse what came anyway.
void logIfFailed(const char* command, int code, int* resultCode) {
    if (resultCode)
        *resultCode = code;
    if (code != errorCodeReturnMessagesEnum::SUCCESS)
        qCWarning(lcSerial) << command << "returned error code" << code;
}
} // namespace

DefaultParameters SerialCom::readDefaultParameters(int* resultCode) {
    if (!portReady())
        return DefaultParameters();
    const ExchangeResult r = sendAndWaitForAnswer("read debug", 5);
    logIfFailed("read debug", r.code, resultCode);
    return BoardReply::parseReadDebug(r.text);
}

QList<GenericParameters> SerialCom::readBoardConfig(int* resultCode) {
    if (!portReady())
        throw PortNotOpenError();
    const ExchangeResult r = sendAndWaitForAnswer("read config sensors", 5);
    logIfFailed("read config sensors", r.code, resultCode);
    return BoardReply::parseBoardConfig(r.text);
}

int SerialCom::writeBoardConfig(const GenericParameters& params) {
    const QByteArray line = BoardReply::writeConfigCommand(params);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(line);
    return sendAndWaitForAnswer(line, 5).code;
}

SendingParameters SerialCom::readSendingParameters(int* resultCode) {
    if (!portReady())
        return SendingParameters();
    const ExchangeResult r = sendAndWaitForAnswer("get sending info", 5);
    logIfFailed("get sending info", r.code, resultCode);
    SendingParameters sending = BoardReply::parseSendingInfo(r.text);
    // The board's secret key must not reach the support log, whoever traces it.
    SupportLog::addSecret(sending.appKey);
    return sending;
}

std::optional<int> SerialCom::updateSendingPeriod(const QString& acquisitionPeriod) {
    if (!portReady())
        return std::nullopt;
    return sendAndWaitForAnswer("modify sending period: " + acquisitionPeriod.toUtf8(), 5).code;
}

std::optional<int> SerialCom::eraseConfig() {
    if (!portReady())
        return std::nullopt;
    return sendAndWaitForAnswer("erase config sensors", 5).code;
}

QList<DoMeasureType> SerialCom::doOneMeasure(const QVariantList& parameters, int* resultCode) {
    if (!portReady())
        throw PortNotOpenError();
    const int position = parameters.isEmpty() ? 0 : parameters.first().toInt();
    const ExchangeResult r = sendAndWaitForAnswer("do one measure: " + QByteArray::number(position), 5);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(r.text);
    if (resultCode)
        *resultCode = r.code;
    if (r.code != errorCodeReturnMessagesEnum::SUCCESS) {
        qCWarning(lcSerial) << "do one measure returned error code" << r.code;
        return {};
    }
    return BoardReply::parseMeasures(r.text);
}

TaskResult SerialCom::checkWirelessConnectionInit(const QVariantList&) {
    if (!portReady())
        throw PortNotOpenError();
    qCInfo(lcSerial) << "Checking wireless join";
    const ExchangeResult r = sendAndWaitForAnswer("check wireless connection init", 15);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(r.text);
    const bool ok = r.code == errorCodeReturnMessagesEnum::SUCCESS && BoardReply::isInitOk(r.text);
    return TaskResult{!ok, QVariant()};
}

TaskResult SerialCom::checkWirelessConnectionSend(const QVariantList&) {
    if (!portReady())
        throw PortNotOpenError();
    qCInfo(lcSerial) << "Checking wireless test uplink";
    const ExchangeResult r = sendAndWaitForAnswer("check wireless connection send", 10);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(r.text);
    return TaskResult{r.code != errorCodeReturnMessagesEnum::SUCCESS, QVariant()};
}

TaskResult SerialCom::readFlash(const QVariantList&) {
    if (!portReady())
        return TaskResult{false, QByteArray()};
    qCInfo(lcSerial) << "Reading external flash";
    QByteArray dump;
    const auto progress = [this](qint64 bytes) {
        heldProgress_.store(bytes);
        emit signal_dumpProgress(bytes);
    };
    bool cancelled = false;
    // One job: no other exchange may slip in between the three.
    runOnLink([&] {
        try {
            worker_->exchange("read flash", 1, true);
        } catch (const ReplyCutShortError& e) {
            // Nothing of the dump came yet.
            throw SerialPortError(e.what());
        }
        const int previousRate = worker_->baudRate();
        worker_->setBaudRate(kDumpBaudRate);
        try {
            dump = worker_->exchange("", 10, true, progress, true).text;
        } catch (const LinkShutDownError&) {
            throw;
        } catch (const OperationCancelledError&) {
            // The board is told the dump is over, as at its normal end; what
            // it still sends is drained behind this job, so the cancel is
            // told at once whatever the board does.
            qCInfo(lcSerial) << "Flash dump cancelled";
            worker_->setBaudRate(previousRate);
            worker_->writeCommand(QByteArray());
            drainInBackground();
            cancelled = true;
            return;
        } catch (...) {
            try {
                worker_->setBaudRate(previousRate);
            } catch (...) {
            }
            throw;
        }
        try {
            worker_->setBaudRate(previousRate);
            worker_->exchange("", 1, true);
        } catch (const SerialPortError& e) {
            // The dump itself is whole; it goes with the failure.
            throw ReplyCutShortError(e.what(), dump);
        }
    });
    if (cancelled)
        throw OperationCancelledError("Cancelled");
    emit signal_dumpProgress(dump.size());
    qCInfo(lcSerial) << "External flash read:" << dump.size() << "bytes";
    return TaskResult{false, dump};
}

TaskResult SerialCom::eraseFlash(const QVariantList&) {
    if (!portReady())
        return TaskResult{false, QByteArray()};
    qCInfo(lcSerial) << "Erasing external flash";
    const ExchangeResult r = sendAndWaitForAnswer("erase flash", 1, true);
    qCInfo(lcSerial) << "External flash erase answered";
    return TaskResult{false, r.text};
}
