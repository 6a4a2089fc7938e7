#pragma once
// The gateway check: asks the check service when the network server last
// heard a gateway, and judges it connected when that was within the last
// minute. Needs no board. The query runs once, in a worker task on the
// page's own pool. Only the latest check's answer is judged: a check started
// while an earlier query still hangs (the page set up again meanwhile)
// stops that query, and an answer it still gives changes nothing.

#include "model/DataRazaRarizivModel.h"
#include "model/checkService/CheckServiceSettings.h"
#include "viewModel/wireless/CheckWorkerRelay.h"
#include "viewModel/wireless/ConnectivityTexts.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <QVariant>
#include <memory>
#include <optional>

class Model;

// SUCCESS when the last contact is at most a minute before `now` (or after
// it), FAILED_GATEWAY otherwise; compared to every digit the service sent.
StatusTextEnum gatewayVerdict(const ServiceTime& lastContact, const QDateTime& now);

class CheckGatewayViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int LAST_SEEN_MAXIMUM_DELTA_MIN_GATEWAY = 1;
    static constexpr int RETRY_COUNT = 1;

    explicit CheckGatewayViewModel(Model& model,
                                   CheckServiceSettings settings = CheckServiceSettings::current(),
                                   QObject* parent = nullptr);
    ~CheckGatewayViewModel() override;
    // The user changed the settings: the next check uses them (one that
    // runs keeps its own).
    void setSettings(CheckServiceSettings settings) { pendingSettings_ = std::move(settings); }

    void setup() {}
    // Starts the query for the EUI as typed (the client trims it).
    void checkGatewayStart(const QString& gatewayEui);
    void checkGatewayEnd(bool isError, const QVariant& data);
    bool running() const { return running_; }
    // The gateway's last contact as the last check's answer gave it; none
    // before an answer or when the answer had none.
    const std::optional<ServiceTime>& lastContact() const { return lastContact_; }
    bool waitForWorker(int timeoutMs) { return !pool_ || pool_->waitForDone(timeoutMs); }
    // The window closes: the query in flight is stopped and waited for at
    // most waitMs; a worker still running then tells nothing more. No
    // signal is emitted from here on. Also run by the destructor.
    void shutdown(int waitMs = SHUTDOWN_WAIT_MS);
    static constexpr int SHUTDOWN_WAIT_MS = 250;

signals:
    void signal_UpdateMainStatusText(StatusTextEnum status);
    void signal_UpdateGatewayStatusText(const QString& lastSeen);
    // The result slot under the button: PROCESSING while querying, then
    // SUCCESS or FAIL.
    void signal_UpdateGatewayStatus(ConnectionStateEnum state);
    void signal_EndCheckConnection();
    void signal_checkConnectionThreadResult(bool isError, const QVariant& data);
    // Why the check did not start (a setting missing), in plain text.
    void signal_CheckNotStarted(const QString& why);

private:
    void workerEnded(quint64 worker);
    void finish(StatusTextEnum status);
    void detachAll();

    // Kept like every page's view model; the check needs no board.
    [[maybe_unused]] Model& model_;
    // Shared with the workers, which may outlive this object.
    std::shared_ptr<const DataRazaRarizivModel> client_;
    // Settings changed by the user, taken at the next check's start.
    std::optional<CheckServiceSettings> pendingSettings_;
    const std::shared_ptr<CheckWorkerRelay> relay_;
    std::shared_ptr<QueryStop> queryStop_;
    bool running_ = false;
    std::optional<ServiceTime> lastContact_;
    bool shutDown_ = false;
    quint64 currentWorker_ = 0;
    quint64 handledWorker_ = 0;
    // Owned; handed over at shutdown if a worker still runs.
    QThreadPool* pool_;
};
