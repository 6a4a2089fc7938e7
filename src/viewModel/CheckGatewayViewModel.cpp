#include "viewModel/CheckGatewayViewModel.h"

#include "model/RazaRarizivReplies.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/WorkerTask.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGatewayCheck, "ostrell.check.gateway")

StatusTextEnum gatewayVerdict(const QDateTime& lastContact, const QDateTime& now) {
    constexpr qint64 maximumAgeMs = CheckGatewayViewModel::LAST_SEEN_MAXIMUM_DELTA_MIN_GATEWAY * 60 * 1000;
    return lastContact.msecsTo(now) > maximumAgeMs ? StatusTextEnum::FAILED_GATEWAY : StatusTextEnum::SUCCESS;
}

CheckGatewayViewModel::CheckGatewayViewModel(Model& model, CheckServiceSettings settings, QObject* parent)
    : QObject(parent), model_(model), client_(std::move(settings)) {
    qRegisterMetaType<StatusTextEnum>();
    qRegisterMetaType<ConnectionStateEnum>();
}

CheckGatewayViewModel::~CheckGatewayViewModel() {
    pool_.waitForDone();
}

void CheckGatewayViewModel::checkGatewayStart(const QString& gatewayEui) {
    const QStringList problems = client_.settings().problems(false);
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
    resultConnection_ = connect(this, &CheckGatewayViewModel::signal_checkConnectionThreadResult, this,
                                [this](bool isError, const QVariant& data) {
                                    handledWorker_ = currentWorker_;
                                    checkGatewayEnd(isError, data);
                                });
    const quint64 worker = ++currentWorker_;
    const DataRazaRarizivModel* client = &client_;
    pool_.start(new WorkerTask([client](const QVariantList& p) { return client->getGatewayInfo(p); },
                               {gatewayEui}, RETRY_COUNT,
                               [this](bool isError, const QVariant& data) {
                                   emit signal_checkConnectionThreadResult(isError, data);
                               },
                               {},
                               [this, worker] {
                                   QMetaObject::invokeMethod(
                                       this, [this, worker] { workerEnded(worker); }, Qt::QueuedConnection);
                               }));
}

void CheckGatewayViewModel::workerEnded(quint64 worker) {
    if (worker != currentWorker_ || worker == handledWorker_ || !running_)
        return;
    disconnect(resultConnection_);
    finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
}

void CheckGatewayViewModel::checkGatewayEnd(bool, const QVariant& data) {
    disconnect(resultConnection_);
    const QVariant lastSeen = data.toMap().value(QStringLiteral("lastSeen"));
    if (lastSeen.userType() != QMetaType::QString) {
        finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
        return;
    }
    const std::optional<QDateTime> at = RazaRarizivReplies::parseGatewayTime(lastSeen.toString());
    if (!at) {
        qCWarning(lcGatewayCheck).noquote()
            << "The gateway's last contact is not a time of the expected form";
        finish(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND);
        return;
    }
    emit signal_UpdateGatewayStatusText(localTimeText(*at));
    finish(gatewayVerdict(*at, QDateTime::currentDateTimeUtc()));
}

void CheckGatewayViewModel::finish(StatusTextEnum status) {
    emit signal_UpdateMainStatusText(status);
    emit signal_UpdateGatewayStatus(status == StatusTextEnum::SUCCESS ? ConnectionStateEnum::SUCCESS
                                                                      : ConnectionStateEnum::FAIL);
    running_ = false;
    emit signal_EndCheckConnection();
}
