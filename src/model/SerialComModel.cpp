/*
 * Turns each board command into a job on one private link thread and hands the text that comes
 * back to the reply parsers. A command passes through sendAndWaitForAnswer to runOnLink, which
 * blocks the caller while the worker does the exchange, then returns the result or rethrows the
 * failure. The occupancy object, consulted on both sides, tells who holds the link, whether it
 * drains and whether a cancel was asked for. The worker shares this object's atomics, so port
 * state, speed and limits are read or set without queueing a job. A port must be opened before the
 * board commands have anything to talk to.
 */
#include "model/SerialComModel.h"

#include "model/link/BoardReplyParser.h"
#include "model/link/LinkWorker.h"
#include "model/link/PortDiscovery.h"
#include "model/link/SerialErrors.h"
#include "model/support/SupportLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcSerial, "ostrell.serial")
// The framed lines as they go on the wire, CRC included; off unless asked for
// (QT_LOGGING_RULES="ostrell.serial.raw.debug=true"), and never in the support log.
Q_LOGGING_CATEGORY(lcSerialRaw, "ostrell.serial.raw", QtInfoMsg)

namespace {
// Line speed of the dump exchange alone; readFlash puts the previous speed back before the closing
// exchange.
constexpr int kDumpBaudRate = 1000000;

// False when no application object exists, so runOnLink then waits its turn instead of refusing.
bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

LinkHold& LinkHold::operator=(LinkHold&& other) noexcept {
    if (this != &other) {
        // The hold already owned is given back first, or that link would stay taken with nobody
        // left to release it.
        release();
        serial_ = std::exchange(other.serial_, nullptr);
    }
    return *this;
}

void LinkHold::release() {
    // The pointer is cleared before the call, so the destructor does nothing after an explicit
    // release or a move.
    if (serial_)
        std::exchange(serial_, nullptr)->releaseHold();
}

// The thread that enterJob returns is kept and handed back to leaveJob, so nested run() calls
// unwind in order. A scope over an empty hold marks nothing.
LinkHold::Scope::Scope(SerialCom* serial)
    : serial(serial), previous(serial ? serial->occupancy_.enterJob(QThread::currentThread()) : nullptr) {}

LinkHold::Scope::~Scope() {
    if (serial)
        serial->occupancy_.leaveJob(previous);
}

const QString SerialCom::DRAIN_JOB_NAME = QStringLiteral("finishing the cancelled read");

SerialCom::SerialCom(QObject* parent) : SerialCom(serialLinkPorts(), parent) {}

// Members are built in the order the class declares them: occupancy_ and the atomics must stay
// declared before worker_, which is constructed over them.
SerialCom::SerialCom(LinkPortFactory ports, QObject* parent)
    : QObject(parent), occupancy_(DRAIN_JOB_NAME), linkThread_(new QThread),
      worker_(new LinkWorker(std::move(ports), {open_, baudRate_, lost_, occupancy_.cancelRequested(),
                                                shutDown_, replyLimit_})) {
    linkThread_->setObjectName(QStringLiteral("serial-link"));
    worker_->moveToThread(linkThread_);
    // The worker has no parent, as moveToThread requires, so this connection is what deletes it,
    // on its own thread as that thread ends.
    QObject::connect(linkThread_, &QThread::finished, worker_, &QObject::deleteLater);
    linkThread_->start();
#ifdef __linux__
    // The pause between commands is a sleep on this thread: keep the kernel
    // from stretching it by its default timer slack.
    runOnLink([] { prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL); });
#endif
}

// The port is closed while the link thread still runs its event loop; only then may the loop quit.
// The wait matters because destroying a running QThread aborts the program.
SerialCom::~SerialCom() {
    shutDown();
    linkThread_->quit();
    linkThread_->wait();
    delete linkThread_;
}

void SerialCom::shutDown() {
    // Both flags are set before the close is queued: the close waits behind the running job, which
    // ends early only if it sees them.
    shutDown_.store(true);
    occupancy_.cancelRequested().store(true);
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
    // A failed close is logged, not rethrown, because the destructor calls this too.
    if (failure)
        qCWarning(lcSerial) << "Closing the port at shutdown failed";
    qCInfo(lcSerial) << "Link shut down";
}

void SerialCom::setReplyLimit(qint64 bytes) {
    // Out-of-range values are pulled in rather than rejected: 0 becomes 1, and anything above
    // 268435456 becomes 268435456.
    replyLimit_.store(std::clamp<qint64>(bytes, 1, MAX_REPLY_BYTES));
}

void SerialCom::drainInBackground() {
    // Marked before the call is posted, so the link already counts as draining when the cancelled
    // job returns to its caller.
    occupancy_.startDrain();
    qCInfo(lcSerial) << "Draining what the board still sends";
    // Posted for when the link is idle; a job queued earlier by another
    // thread runs the drain first (finishDrain at its start), so none reads
    // the tail of the reply.
    QMetaObject::invokeMethod(
        worker_, [this] { finishDrain(); }, Qt::QueuedConnection);
}

void SerialCom::finishDrain() {
    // Reached both from the posted call and from the start of the next job; whichever comes second
    // finds the drain done and leaves.
    if (!occupancy_.draining())
        return;
    try {
        worker_->drain(LinkWorker::DRAIN_QUIET_MS, LinkWorker::DRAIN_BOUND_MS);
    } catch (const LinkShutDownError&) {
    } catch (const std::exception& e) {
        qCWarning(lcSerial) << "Draining the link failed:" << e.what();
    }
    // Runs after a caught failure as well, otherwise the link would stay busy for good.
    occupancy_.endDrain();
    emit signal_busyChanged(busyJob());
}

bool SerialCom::draining() const {
    return occupancy_.draining();
}

LinkHold SerialCom::tryHold(const QString& jobName) {
    if (!occupancy_.tryHold(jobName))
        return LinkHold();
    qCInfo(lcSerial).noquote() << "Link held:" << jobName;
    emit signal_busyChanged(jobName);
    return LinkHold(this);
}

LinkHold SerialCom::takeLink(const QString& jobName) {
    LinkHold hold = tryHold(jobName);
    if (!hold)
        refuse(busyText());
    return hold;
}

void SerialCom::refuseIfBusy() {
    const QString text = busyText();
    if (!text.isEmpty())
        refuse(text);
}

void SerialCom::refuse(const QString& text) {
    emit signal_linkRefused(text);
    throw LinkBusyError(text.toStdString());
}

void SerialCom::releaseHold() {
    occupancy_.release();
    // The link need not be free here: after a cancelled dump the drain may still occupy it, and
    // its name is then what the signal carries.
    const QString next = busyJob();
    if (next.isEmpty())
        qCInfo(lcSerial) << "Link free";
    emit signal_busyChanged(next);
}

QString SerialCom::busyJob() const {
    return occupancy_.job();
}

QString SerialCom::busyText() const {
    return occupancy_.busyText();
}

void SerialCom::runOnLink(const std::function<void()>& job) {
    // A job started from within the link thread runs directly, since a blocking queued call to
    // one's own thread would deadlock.
    if (QThread::currentThread() == linkThread_) {
        job();
        return;
    }
    // The window is never left frozen behind a long job: its board actions
    // are refused at once. Other threads wait their turn.
    if (onGuiThread() && occupancy_.keepsOff(QThread::currentThread())) {
        const QString text = busyText();
        // The holder may have finished between the two checks; with no text left to show, the call
        // goes on and takes its turn.
        if (!text.isEmpty())
            refuse(text);
    }
    // Written on the link thread and read here only once the blocking call has returned, so it
    // needs no lock. The exception travels this way because it must not escape into Qt's event
    // loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            try {
                finishDrain();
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
    // Checked first because a lost port is also closed, and isOpen() alone could not tell it from
    // one that was never opened.
    if (lost_.load())
        throw LinkLostError();
    return isOpen();
}

// Lists the machine's ports on the calling thread without queueing a job, so it does not wait for
// a job that holds the link.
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
        // Cleared inside the job, ahead of the open, because the worker shares this flag and would
        // keep giving up while it is set.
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
    // Unlike readDefaultParameters, a closed port throws here, so an empty list is never the sign
    // of a missing connection.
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
    // The reply is not logged here as others are, since it carries the key before addSecret has
    // been told of it.
    const ExchangeResult r = sendAndWaitForAnswer("get sending info", 5);
    logIfFailed("get sending info", r.code, resultCode);
    SendingParameters sending = BoardReply::parseSendingInfo(r.text);
    // The board's secret key must not reach the support log, whoever traces it.
    SupportLog::addSecret(sending.appKey);
    return sending;
}

std::optional<int> SerialCom::updateSendingPeriod(const QString& acquisitionPeriod) {
    // No value means nothing was sent; otherwise the caller gets the board's own code. The period
    // goes in as given: "60" sends "modify sending period: 60".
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
    // Only the first parameter counts. A list starting with 3 sends "do one measure: 3"; an empty
    // list or a value that is no number sends 0.
    const int position = parameters.isEmpty() ? 0 : parameters.first().toInt();
    const ExchangeResult r = sendAndWaitForAnswer("do one measure: " + QByteArray::number(position), 5);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(r.text);
    if (resultCode)
        *resultCode = r.code;
    if (r.code != errorCodeReturnMessagesEnum::SUCCESS) {
        qCWarning(lcSerial) << "do one measure returned error code" << r.code;
        // Nothing is parsed after an error code, so an empty list alone does not tell a failure
        // from a reply without measures; resultCode does.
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
    // Both must hold: a success code whose text does not pass isInitOk is still returned as an
    // error.
    const bool ok = r.code == errorCodeReturnMessagesEnum::SUCCESS && BoardReply::isInitOk(r.text);
    return TaskResult{!ok, QVariant()};
}

TaskResult SerialCom::checkWirelessConnectionSend(const QVariantList&) {
    if (!portReady())
        throw PortNotOpenError();
    qCInfo(lcSerial) << "Checking wireless test uplink";
    const ExchangeResult r = sendAndWaitForAnswer("check wireless connection send", 10);
    qCInfo(lcSerial).noquote() << QString::fromUtf8(r.text);
    // Judged by the code alone; the reply text is only logged.
    return TaskResult{r.code != errorCodeReturnMessagesEnum::SUCCESS, QVariant()};
}

TaskResult SerialCom::readFlash(const QVariantList&) {
    // A closed port is not flagged as an error here: the caller gets an empty dump, while a lost
    // link throws.
    if (!portReady())
        return TaskResult{false, QByteArray()};
    qCInfo(lcSerial) << "Reading external flash";
    QByteArray dump;
    // Called during the dump on the link thread; it updates both the occupancy's byte count and
    // the signal.
    const auto progress = [this](qint64 bytes) {
        occupancy_.setProgress(bytes);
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
        // Read before the switch, so the port returns to whatever speed it was opened with.
        const int previousRate = worker_->baudRate();
        worker_->setBaudRate(kDumpBaudRate);
        try {
            dump = worker_->exchange("", 10, true, progress, true).text;
        } catch (const LinkShutDownError&) {
            // Caught ahead of the cancel, so a shutdown neither writes to the port nor starts a
            // drain.
            throw;
        } catch (const OperationCancelledError&) {
            // The board is told the dump is over, as at its normal end; what
            // it still sends is drained behind this job, so the cancel is
            // told at once whatever the board does.
            qCInfo(lcSerial) << "Flash dump cancelled";
            // The speed goes back before the empty command is written, the same order as at the
            // normal end below.
            worker_->setBaudRate(previousRate);
            worker_->writeCommand(QByteArray());
            drainInBackground();
            cancelled = true;
            return;
        } catch (...) {
            try {
                // Best effort: a second failure here is swallowed so that the caller sees the one
                // that broke the dump.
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
    // Progress comes only at intervals, so this last signal brings listeners to the exact total.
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
    // A failed exchange leaves as an exception; an answered one returns its text as data, with
    // isError false.
    return TaskResult{false, r.text};
}
