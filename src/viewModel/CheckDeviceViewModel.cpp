/*
 * Runs the device check as a chain of steps: join, test uplink, internet probe, service query.
 * Each start function hands a task to startWorker, whose result comes back through the relay to
 * the matching end function, which either starts the next step or finishes in checkConnectionEnd;
 * the probe alone runs without a worker. Signals carry the progress to the tab and also fill
 * result_, which becomes lastResult_ at the end. A worker's number decides whether its messages
 * still count, and boardHold_ keeps the board link through the first two steps.
 */
#include "viewModel/CheckDeviceViewModel.h"

#include "config/RazaRarizivSendingProtocol.h"
#include "model/Model.h"
#include "model/link/SerialErrors.h"
#include "text/NumberText.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceCheck, "ostrell.check.device")

const QString CheckDeviceViewModel::JOB_NAME = QStringLiteral("checking the device's connection");
const QString CheckDeviceViewModel::NO_INTERNET_TEXT = QStringLiteral("Computer does not have internet");
const QString CheckDeviceViewModel::JOIN_SUCCESS_TEXT = QStringLiteral("Join request Success");
const QString CheckDeviceViewModel::JOIN_ERROR_TEXT = QStringLiteral("Join request Error");
const QString CheckDeviceViewModel::ERROR_TEXT = QStringLiteral("Error");

// The tolerance is added to the platform's time. With a server contact at 12:00:05, a platform
// time of 12:00:04 gives 12:00:05, which is not exceeded, so the road is complete; 12:00:03 gives
// 12:00:04 and the road is broken.
bool roadComplete(const ServiceTime& serverLastSeen, const std::optional<ServiceTime>& platformTime) {
    if (!platformTime || !platformTime->isValid())
        return false;
    return !(serverLastSeen > platformTime->plusSeconds(CheckDeviceViewModel::ROAD_TOLERANCE_S));
}

QString localTimeText(const QDateTime& at) {
    return at.toTimeZone(LOCAL_TIMEZONE()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

CheckDeviceViewModel::CheckDeviceViewModel(Model& model, CheckServiceSettings settings, QObject* parent)
    : QObject(parent), model_(model),
      client_(std::make_shared<const DataRazaRarizivModel>(std::move(settings))),
      relay_(std::make_shared<CheckWorkerRelay>(this)), pool_(new QThreadPool) {
    // Registered so that the signals' argument types can also travel through queued connections.
    qRegisterMetaType<DeviceTextStruct>();
    qRegisterMetaType<ServerTextStruct>();
    qRegisterMetaType<MerivaneTextStruct>();
    qRegisterMetaType<StatusTextEnum>();
    qRegisterMetaType<ConnectionStateEnum>();
    connect(this, &CheckDeviceViewModel::signal_checkDeviceRetryCounter, this,
            &CheckDeviceViewModel::deviceRetryCounter);

    // The report's record follows what the tab is told.
    connect(this, &CheckDeviceViewModel::signal_checkDeviceRetryCounter, this,
            [this](int failures) { stepFailures_ = failures; });
    connect(this, &CheckDeviceViewModel::signal_checkServerRetryCounter, this,
            [this](int failures) { stepFailures_ = failures; });
    // Direct connections run in the order they were made. As these are made in the constructor,
    // the record is already up to date when a listener connected later receives the same signal.
    connect(this, &CheckDeviceViewModel::signal_UpdateStatusText, this,
            [this](StatusTextEnum status) { result_.status = status; });
    connect(this, &CheckDeviceViewModel::signal_UpdateDeviceGatewayStatus, this,
            [this](ConnectionStateEnum state) { result_.deviceToGateway = state; });
    connect(this, &CheckDeviceViewModel::signal_UpdateGatewayMerivaneStatus, this,
            [this](ConnectionStateEnum state) { result_.gatewayToMerivane = state; });
}

CheckDeviceViewModel::~CheckDeviceViewModel() {
    shutdown();
}

void CheckDeviceViewModel::shutdown(int waitMs) {
    if (shutDown_)
        return;
    shutDown_ = true;
    // Cut before anything else: the worker may still finish during the wait below, and its posts
    // must no longer reach this object. The board tasks also ask the relay before each attempt and
    // give up once it is cut.
    relay_->cut();
    detach();
    if (queryStop_)
        queryStop_->stop();
    boardHold_.release();
    // The interrupted attempt counts as well: cut after two told failures, the step is recorded as
    // stopped with 3 attempts.
    if (running_) {
        // What a check did before it was stopped stays its last result, for a report.
        if (runningStep_)
            result_.*runningStep_ = {CheckStepOutcome::STOPPED, stepFailures_ + 1};
        result_.endedAt = QDateTime::currentDateTimeUtc();
        lastResult_ = result_;
    }
    running_ = false;
    CheckWorkerRelay::releasePool(pool_, waitMs);
    pool_ = nullptr;
}

// Must be called before a check starts: the start copies the EUI into the record, and the service
// query later sends it. No signal is emitted here.
void CheckDeviceViewModel::setup(const QString& devEui) {
    deviceText_.devEui = devEui;
}

void CheckDeviceViewModel::clear() {
    deviceText_.clear();
    serverText_.clear();
    merivaneText_.clear();
    emit signal_UpdateDevice(deviceText_);
    emit signal_UpdateServer(serverText_);
    emit signal_UpdateMerivane(merivaneText_);
    emit signal_UpdateStatusText(StatusTextEnum::CLEAR);
}

void CheckDeviceViewModel::checkConnectionStart() {
    if (shutDown_)
        return;
    // Settings are swapped only between checks. A worker of an earlier check holds its own pointer
    // to the old client, so replacing it here does not take it away.
    if (pendingSettings_) {
        client_ = std::make_shared<const DataRazaRarizivModel>(std::move(*pendingSettings_));
        pendingSettings_.reset();
    }
    const QStringList problems = client_->settings().problems(true);
    // The end signal follows the reason, so a listener that waits for the end is not left waiting.
    // Nothing has run yet, so lastResult_ keeps the previous check.
    if (!problems.isEmpty()) {
        const QString why = problems.join(QLatin1Char(' '));
        qCWarning(lcDeviceCheck).noquote() << why;
        emit signal_CheckNotStarted(why);
        emit signal_EndCheckConnection();
        return;
    }
    try {
        // A busy link is announced as an end and then thrown on, so the caller has to catch
        // LinkBusyError. The hold is taken before running_ and result_ change, which leaves them
        // untouched by a refusal.
        boardHold_ = model_.serial.takeLink(JOB_NAME);
    } catch (const LinkBusyError&) {
        emit signal_EndCheckConnection();
        throw;
    }
    running_ = true;
    result_ = DeviceCheckResult();
    result_.devEui = deviceText_.devEui;
    result_.startedAt = QDateTime::currentDateTimeUtc();
    emit signal_UpdateStatusText(StatusTextEnum::PROCESSING);
    checkDeviceStartStep1();
}

// Runs one step in the pool and routes its result to `end`. The caller must have detached the
// previous step first, since all steps share one result signal; `record` names the field of
// result_ that receives the outcome, and boardRetries chooses which retry signal is emitted.
void CheckDeviceViewModel::startWorker(WorkerTask::TaskFunction function, const QVariantList& parameters,
                                       int retryCount, Step end, bool boardRetries,
                                       CheckStepRecord DeviceCheckResult::*record) {
    runningStep_ = record;
    stepFailures_ = 0;
    stepConnection_ =
        connect(this, &CheckDeviceViewModel::signal_checkConnectionThreadResult, this,
                [this, end, record](bool isError, const QVariant& data) {
                    // Noted before the step handler is called, because that handler may start the
                    // next worker and so change currentWorker_.
                    handledWorker_ = currentWorker_;
                    // The counter holds failures only, so a success adds its own attempt: two
                    // failures and then a success give 3, while three failures and an error also
                    // give 3.
                    result_.*record = {isError ? CheckStepOutcome::FAILED : CheckStepOutcome::SUCCESS,
                                       stepFailures_ + (isError ? 0 : 1)};
                    (this->*end)(isError, data);
                });
    const quint64 worker = ++currentWorker_;
    // The worker speaks through the relay; what an earlier worker still
    // says is dropped here, on the GUI thread.
    const std::shared_ptr<CheckWorkerRelay> relay = relay_;
    // This function is called by the worker, so it only posts. The captured object is used solely
    // inside the posted function, where the relay can still drop it after a shutdown.
    WorkerTask::RetryCountSignal retry = [relay, this, worker, boardRetries](int failures) {
        relay->post([this, worker, boardRetries, failures] {
            if (worker != currentWorker_)
                return;
            if (boardRetries)
                emit signal_checkDeviceRetryCounter(failures);
            else
                emit signal_checkServerRetryCounter(failures);
        });
    };
    // The end of the task is posted separately from its result, which lets workerEnded notice a
    // worker that ended without giving one.
    pool_->start(new WorkerTask(
        std::move(function), parameters, retryCount,
        [relay, this, worker](bool isError, const QVariant& data) {
            relay->post([this, worker, isError, data] {
                if (worker == currentWorker_)
                    emit signal_checkConnectionThreadResult(isError, data);
            });
        },
        std::move(retry), [relay, this, worker] { relay->post([this, worker] { workerEnded(worker); }); }));
}

void CheckDeviceViewModel::detach() {
    // Disconnecting a connection that is empty or already gone does nothing, so this may be called
    // at any time and more than once.
    disconnect(stepConnection_);
}

void CheckDeviceViewModel::workerEnded(quint64 worker) {
    // A normal end stops here: its result was handled, or a later step has already raised
    // currentWorker_. If worker 2 ends while handledWorker_ is still 1, no result came and the
    // check has to be closed below.
    if (worker != currentWorker_ || worker == handledWorker_ || !running_)
        return;
    // The step's function failed (an unplugged board); the failure handler
    // has told the user. The check ends here so that it can be run again.
    detach();
    qCWarning(lcDeviceCheck) << "The check stopped on a failure";
    if (runningStep_)
        result_.*runningStep_ = {CheckStepOutcome::STOPPED, stepFailures_ + 1};
    // The hold is given back when the uplink step ends, so a hold still present means that the
    // failure lies on the board's side. This must be asked before checkConnectionEnd, which
    // releases it.
    if (boardHold_)
        emit signal_UpdateDeviceGatewayStatus(ConnectionStateEnum::FAIL);
    else
        emit signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum::FAIL);
    emit signal_UpdateStatusText(StatusTextEnum::CLEAR);
    checkConnectionEnd();
}

void CheckDeviceViewModel::setJoinStatus(const QString& text) {
    deviceText_.joinRequestStatus = text;
    emit signal_UpdateDevice(deviceText_);
}

void CheckDeviceViewModel::deviceRetryCounter(int counter) {
    // One failure shows "Try: 2/3", two show "Try: 3/3". A third announces no further try; the
    // step's end handler tells the outcome.
    if (counter < MAX_LORA_ATTEMPTS)
        setJoinStatus(QStringLiteral("Try: %1/%2").arg(counter + 1).arg(MAX_LORA_ATTEMPTS));
}

void CheckDeviceViewModel::checkDeviceStartStep1() {
    emit signal_UpdateDeviceGatewayStatus(ConnectionStateEnum::PROCESSING);
    setJoinStatus(QStringLiteral("Try: 1/%1").arg(MAX_LORA_ATTEMPTS));
    // The task keeps a reference to the serial object, so the model has to live as long as the
    // worker runs.
    SerialCom& serial = model_.serial;
    const std::shared_ptr<CheckWorkerRelay> relay = relay_;
    // After a shutdown, no further attempt touches the board.
    startWorker(
        [&serial, relay](const QVariantList& p) {
            return relay->isCut() ? TaskResult{true, {}} : serial.checkWirelessConnectionInit(p);
        },
        {}, MAX_LORA_ATTEMPTS, &CheckDeviceViewModel::checkDeviceEndStep1, true, &DeviceCheckResult::join);
}

void CheckDeviceViewModel::checkDeviceEndStep1(bool isError, const QVariant&) {
    // Detached first, since the next step connects its own handler to the same signal; otherwise
    // this one would run again on the uplink's result.
    detach();
    if (isError) {
        setJoinStatus(JOIN_ERROR_TEXT);
        emit signal_UpdateDeviceGatewayStatus(ConnectionStateEnum::FAIL);
        emit signal_UpdateStatusText(StatusTextEnum::FAILED_GATEWAY_OR_SENSOR);
        checkConnectionEnd();
        return;
    }
    // The board link stays held here, so no other job can take it between the join and the uplink.
    setJoinStatus(JOIN_SUCCESS_TEXT);
    checkDeviceStartStep2();
}

void CheckDeviceViewModel::checkDeviceStartStep2() {
    SerialCom& serial = model_.serial;
    const std::shared_ptr<CheckWorkerRelay> relay = relay_;
    startWorker(
        [&serial, relay](const QVariantList& p) {
            return relay->isCut() ? TaskResult{true, {}} : serial.checkWirelessConnectionSend(p);
        },
        {}, MAX_LORA_ATTEMPTS, &CheckDeviceViewModel::checkDeviceEndStep2, true, &DeviceCheckResult::uplink);
}

void CheckDeviceViewModel::checkDeviceEndStep2(bool isError, const QVariant&) {
    detach();
    // The board's part is over: other pages may use it again.
    boardHold_.release();
    if (isError) {
        emit signal_UpdateDeviceGatewayStatus(ConnectionStateEnum::FAIL);
        emit signal_UpdateStatusText(StatusTextEnum::FAILED_SENSOR_COVERAGE);
        checkConnectionEnd();
        return;
    }
    // The processing state set at the join lasts through both board steps; the link counts as good
    // only once the uplink has passed too.
    emit signal_UpdateDeviceGatewayStatus(ConnectionStateEnum::SUCCESS);
    checkServerStart();
}

void CheckDeviceViewModel::checkServerStart() {
    // The probe runs directly on the calling thread. As no worker writes its record, it is filled
    // in here, as a single attempt.
    const bool internet = client_->checkInternet();
    result_.internetProbe = {internet ? CheckStepOutcome::SUCCESS : CheckStepOutcome::FAILED, 1};
    if (!internet) {
        qCWarning(lcDeviceCheck).noquote() << NO_INTERNET_TEXT;
        serverText_.internetIssue = true;
        merivaneText_.internetIssue = true;
        emit signal_UpdateServer(serverText_);
        emit signal_UpdateMerivane(merivaneText_);
        emit signal_UpdateStatusText(StatusTextEnum::FAILED_INTERNET_CONNECTION);
        checkConnectionEnd();
        return;
    }
    emit signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum::PROCESSING);
    const std::shared_ptr<const DataRazaRarizivModel> client = client_;
    // The member and the task share one stop object: shutdown can stop the query through the
    // member, while the task's copy stays valid after the member is reset.
    const std::shared_ptr<QueryStop> stop = queryStop_ = std::make_shared<QueryStop>();
    startWorker([client, stop](const QVariantList& p) { return client->getDeviceInfo(p, stop); },
                {deviceText_.devEui}, SERVICE_RETRY_COUNT, &CheckDeviceViewModel::checkServerEnd, false,
                &DeviceCheckResult::serviceQuery);
}

void CheckDeviceViewModel::checkServerEnd(bool isError, const QVariant& data) {
    // An answer of another type counts as a failure too. The result handler has by then recorded a
    // success for it, so the outcome is overwritten while the attempt count stays.
    if (isError || !data.canConvert<DeviceInfoStruct>()) {
        result_.serviceQuery.outcome = CheckStepOutcome::FAILED;
        serverText_.gatewayProvider = ERROR_TEXT;
        emit signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum::FAIL);
        emit signal_UpdateStatusText(StatusTextEnum::FAILED_ROAD_CHECKER);
    } else {
        const DeviceInfoStruct info = data.value<DeviceInfoStruct>();
        result_.answer = info;
        qCInfo(lcDeviceCheck).noquote()
            << "Device info: provider" << info.gatewayProvider << "last seen" << info.lastSeen.utcText()
            << "rssi" << valueText(info.rssi) << "snr" << valueText(info.snr) << "project"
            << info.projectName.value_or(QString()) << "site" << info.siteName.value_or(QString())
            << "sensor type" << info.sensorType.value_or(QString());
        for (const DeviceValueStruct& v : info.lastValues)
            qCInfo(lcDeviceCheck).noquote()
                << "Last value:" << v.name << numberQText(v.value) << v.timestamp.utcText();

        serverText_.gatewayProvider = info.gatewayProvider;
        serverText_.lastSeen = localTimeText(info.lastSeen.toDateTime());
        serverText_.rssi = info.rssi;
        serverText_.snr = info.snr;
        // Project and site are optional in the answer; a missing one is shown as empty text, not
        // as an error.
        merivaneText_.projectName = info.projectName.value_or(QString());
        merivaneText_.siteName = info.siteName.value_or(QString());

        // The platform's first value, not its newest, is the one judged.
        std::optional<ServiceTime> platformTime;
        if (!info.lastValues.isEmpty())
            platformTime = info.lastValues.first().timestamp;
        merivaneText_.lastSeen = platformTime ? localTimeText(platformTime->toDateTime()) : ERROR_TEXT;

        if (roadComplete(info.lastSeen, platformTime)) {
            emit signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum::SUCCESS);
            emit signal_UpdateStatusText(StatusTextEnum::SUCCESS);
        } else {
            emit signal_UpdateGatewayMerivaneStatus(ConnectionStateEnum::FAIL);
            // The colours must change before the texts are emitted below, because the signals
            // carry these structures to the tab.
            serverText_.changeLastSeenColorToRed();
            merivaneText_.changeLastSeenColorToRed();
            emit signal_UpdateStatusText(StatusTextEnum::FAILED_ROAD_CHECKER);
        }
    }
    emit signal_UpdateServer(serverText_);
    emit signal_UpdateMerivane(merivaneText_);
    detach();
    checkConnectionEnd();
}

// The common end of a check that has started, whether it passed or failed. Releasing the hold
// again after the uplink step is harmless, and it is needed when the join failed.
void CheckDeviceViewModel::checkConnectionEnd() {
    queryStop_.reset();
    boardHold_.release();
    running_ = false;
    runningStep_ = nullptr;
    result_.endedAt = QDateTime::currentDateTimeUtc();
    // The result is stored and running_ cleared before the signal, so a listener can read the
    // report, or start a new check, from its handler.
    lastResult_ = result_;
    emit signal_EndCheckConnection();
}
