#pragma once
// The device check: the whole data road of the connected board, one link
// after the other. The board joins and sends a test uplink (each up to three
// attempts, in a worker task holding the board link), the computer's
// internet access is probed, then the check service tells whether the data
// platform holds a value as recent as the network server's last contact.
//
// Steps run on the GUI thread in turn; the result signal has exactly one
// step handler connected at a time, and only the running worker's result
// reaches it. The board link is held from the join to
// the end of the test uplink, so other pages' board actions are refused with
// "Board busy" meanwhile instead of waiting behind the check.

#include "model/DataRazaRarizivModel.h"
#include "model/SerialComModel.h"
#include "model/checkService/CheckServiceSettings.h"
#include "viewModel/shell/WorkerTask.h"
#include "viewModel/wireless/CheckWorkerRelay.h"
#include "viewModel/wireless/ConnectivityTexts.h"
#include "viewModel/wireless/DeviceCheckReport.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QVariant>
#include <memory>
#include <optional>

class Model;

// The road is whole when the data platform's time is at most a second
// before the network server's last contact (a later one passes too),
// compared to every digit the service sent. No platform time at all is a
// broken road.
bool roadComplete(const ServiceTime& serverLastSeen, const std::optional<ServiceTime>& platformTime);
// "yyyy-MM-dd HH:mm:ss" in the machine's time zone.
QString localTimeText(const QDateTime& at);

class CheckDeviceViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_LORA_ATTEMPTS = 3;
    static constexpr int SERVICE_RETRY_COUNT = 1;
    static constexpr qint64 ROAD_TOLERANCE_S = 1;
    // The longest a shutdown waits for a worker (a service query is
    // stopped at once; a join ends when the port closes).
    static constexpr int SHUTDOWN_WAIT_MS = 250;
    static const QString JOB_NAME;
    static const QString NO_INTERNET_TEXT;
    static const QString JOIN_SUCCESS_TEXT;
    static const QString JOIN_ERROR_TEXT;
    static const QString ERROR_TEXT;

    explicit CheckDeviceViewModel(Model& model,
                                  CheckServiceSettings settings = CheckServiceSettings::current(),
                                  QObject* parent = nullptr);
    ~CheckDeviceViewModel() override;
    // The user changed the settings: the next check uses them (one that
    // runs keeps its own).
    void setSettings(CheckServiceSettings settings) { pendingSettings_ = std::move(settings); }

    void setup(const QString& devEui);
    const DeviceTextStruct& deviceText() const { return deviceText_; }
    const ServerTextStruct& serverText() const { return serverText_; }
    const MerivaneTextStruct& merivaneText() const { return merivaneText_; }
    void clear();
    // Starts a check. Missing settings end it at once with their reason;
    // a link held by another job refuses it (SerialCom::takeLink), ended.
    void checkConnectionStart();
    bool running() const { return running_; }
    // What the last check that ran found, for its report; none before the
    // first one has ended.
    const std::optional<DeviceCheckResult>& lastResult() const { return lastResult_; }
    // Waits (at most timeoutMs) for the running worker.
    bool waitForWorker(int timeoutMs) { return !pool_ || pool_->waitForDone(timeoutMs); }
    // The window closes: a service query in flight is stopped, the board is
    // let go, and the worker is waited for at most waitMs; one still
    // running then tells nothing more. No signal is emitted from here on;
    // a check cut short keeps what it did as lastResult, the running step
    // stopped.
    // Also run by the destructor.
    void shutdown(int waitMs = SHUTDOWN_WAIT_MS);

    void checkDeviceStartStep1();
    void checkDeviceEndStep1(bool isError, const QVariant& data);
    void checkDeviceStartStep2();
    void checkDeviceEndStep2(bool isError, const QVariant& data);
    void checkServerStart();
    void checkServerEnd(bool isError, const QVariant& data);
    void checkConnectionEnd();
    void deviceRetryCounter(int counter);

signals:
    void signal_UpdateStatusText(StatusTextEnum status);
    void signal_UpdateDevice(const DeviceTextStruct& deviceText);
    void signal_UpdateServer(const ServerTextStruct& serverText);
    void signal_UpdateMerivane(const MerivaneTextStruct& merivaneText);
    void signal_EndCheckConnection();
    void signal_UpdateDeviceGatewayStatus(ConnectionStateEnum state);
    void signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum state);
    void signal_checkConnectionThreadResult(bool isError, const QVariant& data);
    void signal_checkDeviceRetryCounter(int counter);
    void signal_checkServerRetryCounter(int counter);
    // Why the check did not start (a setting missing), in plain text.
    void signal_CheckNotStarted(const QString& why);

private:
    using Step = void (CheckDeviceViewModel::*)(bool, const QVariant&);
    void startWorker(WorkerTask::TaskFunction function, const QVariantList& parameters, int retryCount,
                     Step end, bool boardRetries, CheckStepRecord DeviceCheckResult::*record);
    void detach();
    void workerEnded(quint64 worker);
    void setJoinStatus(const QString& text);

    Model& model_;
    // Shared with the workers, which may outlive this object.
    std::shared_ptr<const DataRazaRarizivModel> client_;
    // Settings changed by the user, taken at the next check's start.
    std::optional<CheckServiceSettings> pendingSettings_;
    const std::shared_ptr<CheckWorkerRelay> relay_;
    std::shared_ptr<QueryStop> queryStop_;
    bool shutDown_ = false;
    DeviceTextStruct deviceText_;
    ServerTextStruct serverText_;
    MerivaneTextStruct merivaneText_;
    QMetaObject::Connection stepConnection_;
    LinkHold boardHold_;
    bool running_ = false;
    // Which worker runs, and which one's result has been handled: a worker
    // that ends without a result failed and was reported elsewhere.
    quint64 currentWorker_ = 0;
    quint64 handledWorker_ = 0;
    // The running check's record, and the step its worker runs with the
    // failures told so far.
    DeviceCheckResult result_;
    CheckStepRecord DeviceCheckResult::*runningStep_ = nullptr;
    int stepFailures_ = 0;
    std::optional<DeviceCheckResult> lastResult_;
    // Owned; handed over at shutdown if a worker still runs.
    QThreadPool* pool_;
};
