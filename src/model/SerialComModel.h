#pragma once
// SerialCom: the only path to a board.
//
// The QSerialPort lives on a private link thread; every port operation (open,
// close, one exchange, the three-exchange flash dump) is one job run there
// while the caller blocks. Jobs run one at a time, so exchanges from the GUI
// thread and from workers never interleave. A failure inside a job is carried
// back and rethrown in the caller's thread.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class QThread;
class SerialLinkWorker;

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

class SerialCom : public QObject {
    Q_OBJECT
public:
    explicit SerialCom(QObject* parent = nullptr);
    ~SerialCom() override;

    QList<PortEntry> findKeldraBoardPorts() const;
    QList<PortEntry> findKeldraBootoloaderPorts() const;

    void openPort(const QString& port, int baudRate);
    void ClosePort();
    bool isOpen() const;
    // Current line speed of the open port, 0 when none is open.
    int baudRate() const;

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
    TaskResult readFlash(const QVariantList& parameters);
    TaskResult eraseFlash(const QVariantList& parameters);

signals:
    // Bytes of the flash dump received so far, a few times a second while a
    // dump arrives (a full flash takes minutes). Emitted from the link thread.
    void signal_dumpProgress(qint64 bytesReceived);

private:
    void runOnLink(const std::function<void()>& job) const;

    QThread* linkThread_;
    SerialLinkWorker* worker_;
};

Q_DECLARE_METATYPE(PortEntry)
Q_DECLARE_METATYPE(TaskResult)
