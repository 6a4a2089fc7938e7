#pragma once
// SerialCom: the only path to a board.
//
// The QSerialPort lives on a private link thread; every port operation (open,
// close, one exchange, the three-exchange flash dump) is one job run there
// while the caller blocks. Jobs run one at a time, so exchanges from the GUI
// thread and from workers never interleave. A failure inside a job is carried
// back and rethrown in the caller's thread.
//
// A long job (the flash dump, the wireless checks, a firmware upload) takes
// the link first (takeLink): the link then has one visible owner, published
// with signal_busyChanged. While it is held, a port operation asked for on
// the GUI thread by anyone but the thread doing the job's work is refused at
// once instead of freezing the window behind the job; other threads simply
// wait their turn. A refusal is told with signal_linkRefused and ends the
// action with LinkBusyError. A held job can be cancelled.
//
// The port itself comes from a LinkPortFactory: serial ports in the
// product, an in-memory board in tests.
//
// A port that fails under an exchange (a board unplugged) is closed at once
// and the link is lost: every later operation throws LinkLostError without
// touching a port, until openPort opens one again.

#include "config/BoardSendingProtocol.h"
#include "model/link/LinkOccupancy.h"
#include "model/link/LinkPort.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

class QThread;
class LinkWorker;

// One discovered port: OS device name and board kind (or BOOTLOADER).
struct PortEntry {
    QString port;
    QString name;
    bool operator==(const PortEntry& o) const { return port == o.port && name == o.name; }
};

// Reply text (UTF-8, validated) and result code of one exchange.
struct ExchangeResult {
    QByteArray text;
    int code = 16;
};

// (isError, data) as returned to worker tasks.
struct TaskResult {
    bool isError = false;
    QVariant data;
};

class SerialCom;

// The claim of one long job on the link, released when destroyed. Link
// operations made inside run() are the holder's.
class LinkHold {
public:
    LinkHold() = default;
    LinkHold(LinkHold&& other) noexcept : serial_(std::exchange(other.serial_, nullptr)) {}
    LinkHold& operator=(LinkHold&& other) noexcept;
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;
    ~LinkHold() { release(); }

    explicit operator bool() const { return serial_ != nullptr; }
    void release();

    template <class F> decltype(auto) run(F&& f) const {
        Scope scope(serial_);
        return std::forward<F>(f)();
    }

private:
    friend class SerialCom;
    explicit LinkHold(SerialCom* serial) : serial_(serial) {}

    // Marks the calling thread as the one doing the held job's work.
    struct Scope {
        explicit Scope(SerialCom* serial);
        ~Scope();
        SerialCom* serial;
        QThread* previous;
    };

    SerialCom* serial_ = nullptr;
};

class SerialCom : public QObject {
    Q_OBJECT
public:
    explicit SerialCom(QObject* parent = nullptr);
    // Opens its ports with `ports` instead of the machine's serial ports.
    explicit SerialCom(LinkPortFactory ports, QObject* parent = nullptr);
    ~SerialCom() override;

    QList<PortEntry> findKeldraBoardPorts() const;
    QList<PortEntry> findKeldraBootoloaderPorts() const;

    void openPort(const QString& port, int baudRate);
    void ClosePort();
    bool isOpen() const { return open_.load(); }
    // The open port failed and was closed; cleared by openPort and ClosePort.
    bool isLinkLost() const { return lost_.load(); }
    // Current line speed of the open port, 0 when none is open.
    int baudRate() const { return baudRate_.load(); }

    // Takes the link for a long job named for the user ("reading the
    // flash"). When another job holds it, the busy text is told with
    // signal_linkRefused and LinkBusyError ends the caller's action.
    LinkHold takeLink(const QString& jobName);
    // Refuses the same way when a job holds the link or it drains, without
    // taking it (an action that waits its turn between exchanges).
    void refuseIfBusy();
    // takeLink without the refusal: an empty hold when the link is taken.
    LinkHold tryHold(const QString& jobName);
    // The job holding the link, empty when none does.
    QString busyJob() const;
    // "Board busy: reading the flash (1.2 MB received)", or empty.
    QString busyText() const;
    // Asks the held job to stop soon. Only sets a flag, so it may be called
    // from a signal handler. A cancelled dump returns at once; what the board
    // still sends is drained on the link thread meanwhile, the link held as
    // DRAIN_JOB_NAME until the line is quiet.
    void cancelLongJob() { occupancy_.cancelRequested().store(true); }
    static const QString DRAIN_JOB_NAME;
    // The link is still dropping the tail of a cancelled reply.
    bool draining() const;

    // For the program's exit: every exchange in flight (and a drain) gives
    // up within a few tens of milliseconds with LinkShutDownError, later
    // ones fail at once, and the port is closed, whoever holds the link.
    // openPort makes the link usable again.
    void shutDown();

    // A reply longer than this fails with a ProtocolError, and what the
    // board still sends is drained. Far above the largest flash dump.
    static constexpr qint64 MAX_REPLY_BYTES = qint64(256) * 1024 * 1024;
    // Lowers the limit (tests); clamped to 1..MAX_REPLY_BYTES.
    void setReplyLimit(qint64 bytes);

    // Boards need 0.1 s between two commands; only soak tests against the
    // simulated board shorten it.
    void setPauseAfterExchange(int milliseconds);

    ExchangeResult sendAndWaitForAnswer(const QByteArray& msgToSend, double maxDuration = 5.0,
                                        bool fastTimeOutEnabled = false);

    // Board command set. The reads parse what came even when the board
    // answered an error code; `resultCode`, when given, receives that code.
    DefaultParameters readDefaultParameters(int* resultCode = nullptr);
    QList<GenericParameters> readBoardConfig(int* resultCode = nullptr);
    int writeBoardConfig(const GenericParameters& params);
    SendingParameters readSendingParameters(int* resultCode = nullptr);
    std::optional<int> updateSendingPeriod(const QString& acquisitionPeriod);
    std::optional<int> eraseConfig();
    QList<DoMeasureType> doOneMeasure(const QVariantList& parameters, int* resultCode = nullptr);
    TaskResult checkWirelessConnectionInit(const QVariantList& parameters);
    TaskResult checkWirelessConnectionSend(const QVariantList& parameters);
    // Throws OperationCancelledError when cancelled; the baud rate is back
    // and the board told the dump is over by then.
    TaskResult readFlash(const QVariantList& parameters);
    TaskResult eraseFlash(const QVariantList& parameters);

signals:
    // Bytes of the flash dump received so far, a few times a second while a
    // dump arrives (a full flash takes minutes). Emitted from the link thread.
    void signal_dumpProgress(qint64 bytesReceived);
    // The job that now holds the link, or an empty name when it is free
    // again. Emitted from the thread that took or released the hold.
    void signal_busyChanged(const QString& jobName);
    // A board action was refused because the link is taken; `text` is the
    // busy text shown to the user. Emitted from the refused caller's thread.
    void signal_linkRefused(const QString& text);

private:
    friend class LinkHold;
    void releaseHold();
    // Link thread only.
    void drainInBackground();
    void finishDrain();
    [[noreturn]] void refuse(const QString& text);
    void runOnLink(const std::function<void()>& job);
    // isOpen(), but a lost link throws LinkLostError.
    bool portReady() const;

    LinkOccupancy occupancy_;
    std::atomic<bool> open_{false};
    std::atomic<bool> lost_{false};
    std::atomic<int> baudRate_{0};
    std::atomic<bool> shutDown_{false};
    std::atomic<qint64> replyLimit_{MAX_REPLY_BYTES};
    QThread* linkThread_;
    LinkWorker* worker_;
};

Q_DECLARE_METATYPE(PortEntry)
Q_DECLARE_METATYPE(TaskResult)
