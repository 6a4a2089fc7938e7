#pragma once
// The gateway check: asks the check service when the network server last
// heard a gateway, and judges it connected when that was within the last
// minute. Needs no board. The query runs once, in a worker task on the
// page's own pool.

#include "model/CheckServiceSettings.h"
#include "model/DataRazaRarizivModel.h"
#include "viewModel/ConnectivityTexts.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QVariant>

class Model;

// SUCCESS when the last contact is at most a minute before `now` (or after
// it), FAILED_GATEWAY otherwise.
StatusTextEnum gatewayVerdict(const QDateTime& lastContact, const QDateTime& now);

class CheckGatewayViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int LAST_SEEN_MAXIMUM_DELTA_MIN_GATEWAY = 1;
    static constexpr int RETRY_COUNT = 1;

    explicit CheckGatewayViewModel(Model& model,
                                   CheckServiceSettings settings = CheckServiceSettings::current(),
                                   QObject* parent = nullptr);
    ~CheckGatewayViewModel() override;

    void setup() {}
    // Starts the query for the EUI as typed (the client trims it).
    void checkGatewayStart(const QString& gatewayEui);
    void checkGatewayEnd(bool isError, const QVariant& data);
    bool running() const { return running_; }
    bool waitForWorker(int timeoutMs) { return pool_.waitForDone(timeoutMs); }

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

    // Kept like every page's view model; the check needs no board.
    [[maybe_unused]] Model& model_;
    const DataRazaRarizivModel client_;
    QMetaObject::Connection resultConnection_;
    bool running_ = false;
    quint64 currentWorker_ = 0;
    quint64 handledWorker_ = 0;
    QThreadPool pool_;
};
