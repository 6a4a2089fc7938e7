/*
 * Judges a gateway by the time of its last contact, asked for in a worker task. checkGatewayStart
 * numbers the worker and starts it; the worker posts its result through the relay, a signal
 * carries it to checkGatewayEnd, and finish tells the page. The worker also posts its end, so that
 * workerEnded can close a check that brought no result. Posts whose number is not currentWorker_
 * are dropped. After shutdown no check starts again.
 */
#include "viewModel/CheckGatewayViewModel.h"

#include "model/checkService/RazaRarizivReplies.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/shell/WorkerTask.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGatewayCheck, "ostrell.check.gateway")

StatusTextEnum gatewayVerdict(const ServiceTime& lastContact, const QDateTime& now) {
    constexpr qint64 maximumAgeSeconds = CheckGatewayViewModel::LAST_SEEN_MAXIMUM_DELTA_MIN_GATEWAY * 60;
    // With a last contact at 12:00:00 the limit is 12:01:00: a check at exactly 12:01:00 still
    // succeeds, anything later fails.
    return ServiceTime::fromDateTime(now) > lastContact.plusSeconds(maximumAgeSeconds)
               ? StatusTextEnum::FAILED_GATEWAY
               : StatusTextEnum::SUCCESS;
}

CheckGatewayViewModel::CheckGatewayViewModel(Model& model, CheckServiceSettings settings, QObject* parent)
    : QObject(parent), model_(model),
      client_(std::make_shared<const DataRazaRarizivModel>(std::move(settings))),
      relay_(std::make_shared<CheckWorkerRelay>(this)), pool_(new QThreadPool) {
    qRegisterMetaType<StatusTextEnum>();
    qRegisterMetaType<ConnectionStateEnum>();
}

CheckGatewayViewModel::~CheckGatewayViewModel() {
    shutdown();
}

void CheckGatewayViewModel::shutdown(int waitMs) {
    if (shutDown_)
        return;
    // Set first, so the destructor's call after a window close returns at once and the pool is
    // released one time.
    shutDown_ = true;
    // Cut before the pool is waited for, so that a worker finishing during the wait has no way
    // back to this object.
    relay_->cut();
    detachAll();
    if (queryStop_)
        queryStop_->stop();
    running_ = false;
    CheckWorkerRelay::releasePool(pool_, waitMs);
    pool_ = nullptr;
}

void CheckGatewayViewModel::detachAll() {
    // Removes whatever is connected to this signal. Each check connects anew, so a connection left
    // over would handle one result twice.
    disconnect(this, &CheckGatewayViewModel::signal_checkConnectionThreadResult, nullptr, nullptr);
}

void CheckGatewayViewModel::checkGatewayStart(const QString& gatewayEui) {
    if (shutDown_)
        return;
    // An earlier query that still runs (the page was set up again while it
    // hung) is over: its answer would judge another check.
    detachAll();
    if (queryStop_)
        queryStop_->stop();
    // Drops this object's share only; the old worker's task holds its own and can still see the
    // stop.
    queryStop_.reset();
    const quint64 worker = ++currentWorker_;
    running_ = false;
    if (pendingSettings_) {
        // A running worker keeps the old client through its own pointer. The moved-from optional
        // still counts as filled, hence the reset.
        client_ = std::make_shared<const DataRazaRarizivModel>(std::move(*pendingSettings_));
        pendingSettings_.reset();
    }
    lastContact_.reset();

    const QStringList problems = client_->settings().problems(false);
    if (!problems.isEmpty()) {
        const QString why = problems.join(QLatin1Char(' '));
        qCWarning(lcGatewayCheck).noquote() << why;
        emit signal_CheckNotStarted(why);
        emit signal_EndCheckConnection();
        return;
    }
    running_ = true;
    emit signal_UpdateMainStatusText(StatusTextEnum::PROCESSING);
    emit signal_UpdateGatewayStatus(ConnectionStateEnum::PROCESSING);
    connect(this, &CheckGatewayViewModel::signal_checkConnectionThreadResult, this,
            [this](bool isError, const QVariant& data) {
                // Noted before the result is handled, so the end notice that follows from the same
                // worker is ignored.
                handledWorker_ = currentWorker_;
                checkGatewayEnd(isError, data);
            });
    const std::shared_ptr<const DataRazaRarizivModel> client = client_;
    const std::shared_ptr<QueryStop> stop = queryStop_ = std::make_shared<QueryStop>();
    const std::shared_ptr<CheckWorkerRelay> relay = relay_;
    pool_->start(
        new WorkerTask([client, stop](const QVariantList& p) { return client->getGatewayInfo(p, stop); },
                       {gatewayEui}, RETRY_COUNT,
                       [relay, this, worker](bool isError, const QVariant& data) {
                           // The number is compared when the posted call runs, not when it is
                           // posted, so a check started in between already counts.
                           relay->post([this, worker, isError, data] {
                               if (worker == currentWorker_)
                                   emit signal_checkConnectionThreadResult(isError, data);
                           });
                       },
                       {}, [relay, this, worker] { relay->post([this, worker] { workerEnded(worker); }); }));
}

void CheckGatewayViewModel::workerEnded(quint64 worker) {
    // Passes only for a current worker that ended without a result; otherwise the page would stay
    // at PROCESSING.
    if (worker != currentWorker_ || worker == handledWorker_ || !running_)
        return;
    detachAll();
    finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
}

void CheckGatewayViewModel::checkGatewayEnd(bool, const QVariant& data) {
    detachAll();
    queryStop_.reset();
    const QVariant lastSeen = data.toMap().value(QStringLiteral("lastSeen"));
    // Data that is no map, a missing entry and a value of another type all end here; toString
    // alone would turn a number into text.
    if (lastSeen.userType() != QMetaType::QString) {
        finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
        return;
    }
    const std::optional<ServiceTime> at = RazaRarizivReplies::parseGatewayTime(lastSeen.toString());
    if (!at) {
        qCWarning(lcGatewayCheck).noquote()
            << "The gateway's last contact is not a time of the expected form";
        finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
        return;
    }
    lastContact_ = at;
    emit signal_UpdateGatewayStatusText(localTimeText(at->toDateTime()));
    finish(gatewayVerdict(*at, QDateTime::currentDateTimeUtc()));
}

void CheckGatewayViewModel::finish(StatusTextEnum status) {
    emit signal_UpdateMainStatusText(status);
    emit signal_UpdateGatewayStatus(status == StatusTextEnum::SUCCESS ? ConnectionStateEnum::SUCCESS
                                                                      : ConnectionStateEnum::FAIL);
    // Cleared before the end signal, so a slot that reacts to it sees running() false and can
    // start the next check.
    running_ = false;
    emit signal_EndCheckConnection();
}
