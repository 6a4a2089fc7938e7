/*
 * Drives two view-model checks, one of a board and one of a gateway, from the command line and
 * turns their last status into an exit code. Each run function refuses bad arguments and missing
 * settings first, then builds the model, a failure catcher and the view model, and connects
 * lambdas that copy signals into local variables. A local event loop runs until the end signal,
 * and the worker is waited for before its results are read. A failure kept by the catcher is
 * rethrown at that point, so the summary line is printed only when there was none.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/checkService/CheckServiceSettings.h"
#include "model/checkService/RazaRarizivReplies.h"
#include "model/link/SerialErrors.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/CheckGatewayViewModel.h"
#include "viewModel/shell/FailureGuard.h"
#include "viewModel/wireless/DeviceCheckReport.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <cstdio>
#include <exception>
#include <mutex>

// The connectivity checks of the Wireless page, run by the page's own view
// models: one JSON line per change as it happens, the outcome last.

namespace {

// Must stay equal to the option name declared in checkDeviceCommand(), which spells it out again.
const QString REPORT_OPTION = QStringLiteral("report");

// Empty text becomes JSON null, so a reader of the output can tell "no value" from a value.
QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

void event(const char* name, const QJsonValue& value) {
    printJson(QJsonObject{{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("value"), value}},
              QJsonDocument::Compact);
}

// Missing settings stop a check before it starts: exit 2 with why.
bool settingsMissing(bool needsProbe) {
    // The device check asks with needsProbe true, the gateway check with false. All problems go
    // out together on one line, separated by spaces.
    const QStringList problems = CheckServiceSettings::current().problems(needsProbe);
    if (problems.isEmpty())
        return false;
    std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(problems.join(QLatin1Char(' '))));
    return true;
}

// Failures of a worker's function (a board that stops answering) arrive here
// from the pool thread; the first one is reported when the check is over.
class FailureCatcher {
public:
    // The handler holds a pointer to this object, so the object must outlive any work that can
    // still report a failure. Later failures are dropped because failure_ is set only while it is
    // null.
    FailureCatcher() {
        installFailureHandler([this](std::exception_ptr failure) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = failure;
        });
    }
    // Takes the handler out again, since it would otherwise point to a destroyed object.
    ~FailureCatcher() { installFailureHandler({}); }
    // Returns null when nothing failed. The lock is needed because the handler may be writing from
    // another thread.
    std::exception_ptr failure() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// Any status but SUCCESS counts as a failed check, including CLEAR, the value held when no status
// signal ever came.
int exitFor(StatusTextEnum status) {
    return status == StatusTextEnum::SUCCESS ? CliExit::OK : CliExit::BOARD_CODE;
}

int runCheckDevice(const CliArguments& args) {
    // An empty folder is refused here, before the board is opened, rather than after a whole check
    // has been run.
    if (args.isSet(REPORT_OPTION) && args.value(REPORT_OPTION).isEmpty())
        throw UsageError{QStringLiteral("--report needs a folder")};
    if (settingsMissing(true))
        return CliExit::USAGE;
    Model model;
    openBoard(model.serial, args);
    // The DevEUI as the page has it: from the board's sending settings.
    const SendingParameters sending = model.serial.readSendingParameters();

    // Declared before the view model, so it is destroyed after it and the handler is still in
    // place while the view model goes away.
    FailureCatcher failures;
    CheckDeviceViewModel check(model);
    check.setup(sending.devEui);
    // These three keep the last value of each signal for the summary line, while event() prints
    // every change as it comes.
    StatusTextEnum status = StatusTextEnum::CLEAR;
    ConnectionStateEnum deviceToGateway = ConnectionStateEnum::CLEAR;
    ConnectionStateEnum gatewayToMerivane = ConnectionStateEnum::CLEAR;
    QEventLoop loop;
    QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateStatusText, [&](StatusTextEnum s) {
        status = s;
        event("status", statusTextName(s));
    });
    QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateDeviceGatewayStatus,
                     [&](ConnectionStateEnum s) {
                         deviceToGateway = s;
                         event("deviceToGateway", connectionStateName(s));
                     });
    QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateGatewayMerivaneStatus,
                     [&](ConnectionStateEnum s) {
                         gatewayToMerivane = s;
                         event("gatewayToMerivane", connectionStateName(s));
                     });
    QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateDevice, [&](const DeviceTextStruct& d) {
        event("joinRequestStatus", textOrNull(d.joinRequestStatus));
    });
    QObject::connect(&check, &CheckDeviceViewModel::signal_EndCheckConnection, &loop, &QEventLoop::quit);

    check.checkConnectionStart();
    // A check that ended inside checkConnectionStart() has already sent its end signal. Calling
    // quit() on a loop that is not running has no effect, so exec() would then wait forever.
    if (check.running())
        loop.exec();
    // The end signal only stops the loop. The worker is waited for as well, so lastResult() and
    // the caught failure are read after its work.
    check.waitForWorker(-1);
    // Written before a failure is told, so a check stopped by the board's
    // link leaves its report too.
    if (args.isSet(REPORT_OPTION) && check.lastResult()) {
        // A report that cannot be written ends the command with FAILURE, and no summary line
        // follows.
        try {
            event("report", QDir::toNativeSeparators(
                                DeviceCheckReport::write(*check.lastResult(), args.value(REPORT_OPTION))));
        } catch (const DeviceCheckReportError& e) {
            std::fprintf(stderr, "ostrell-cli: the report was not written: %s\n", e.what());
            return CliExit::FAILURE;
        }
    }
    // Rethrown on this thread, so the failure leaves the command like an exception thrown here.
    if (const std::exception_ptr failure = failures.failure())
        std::rethrow_exception(failure);

    const ServerTextStruct& server = check.serverText();
    const MerivaneTextStruct& merivane = check.merivaneText();
    // Times as ISO 8601 with their offset; the page's words where there is no time.
    QString serverLastSeen = server.lastSeen;
    // The page's words are the starting value, replaced below only by a valid time.
    QString merivaneLastSeen = merivane.lastSeen;
    const std::optional<DeviceCheckResult>& result = check.lastResult();
    // There may be no result, or a result without an answer from the service, so both are tested
    // before the answer is used.
    if (result && result->answer) {
        const DeviceInfoStruct& answer = *result->answer;
        if (answer.lastSeen.isValid())
            serverLastSeen = answer.lastSeen.localText();
        // The platform's first value is the one the page shows and judges.
        if (!answer.lastValues.isEmpty() && answer.lastValues.first().timestamp.isValid())
            merivaneLastSeen = answer.lastValues.first().timestamp.localText();
    }
    // The field names are what scripts read. For rssi and snr, fromVariant() keeps a number as a
    // number and turns an invalid variant into null.
    printJson(
        QJsonObject{{QStringLiteral("status"), statusTextName(status)},
                    {QStringLiteral("deviceToGateway"), connectionStateName(deviceToGateway)},
                    {QStringLiteral("gatewayToMerivane"), connectionStateName(gatewayToMerivane)},
                    {QStringLiteral("devEui"), textOrNull(check.deviceText().devEui)},
                    {QStringLiteral("joinRequestStatus"), textOrNull(check.deviceText().joinRequestStatus)},
                    {QStringLiteral("gateway"),
                     QJsonObject{{QStringLiteral("provider"), textOrNull(server.gatewayProvider)},
                                 {QStringLiteral("lastSeen"), textOrNull(serverLastSeen)},
                                 {QStringLiteral("rssi"), QJsonValue::fromVariant(server.rssi)},
                                 {QStringLiteral("snr"), QJsonValue::fromVariant(server.snr)}}},
                    {QStringLiteral("merivane"),
                     QJsonObject{{QStringLiteral("projectName"), textOrNull(merivane.projectName)},
                                 {QStringLiteral("siteName"), textOrNull(merivane.siteName)},
                                 {QStringLiteral("lastSeen"), textOrNull(merivaneLastSeen)}}}},
        QJsonDocument::Compact);
    // The exit code follows the last overall status alone, not the two connection states printed
    // beside it.
    return exitFor(status);
}

int runCheckGateway(const CliArguments& args) {
    // A mistyped EUI is the caller's mistake, told in one line before
    // anything is asked of the service.
    const QString eui = args.positional().value(0);
    // A missing argument arrives as empty text and fails this test too, so it needs no check of
    // its own.
    if (!RazaRarizivReplies::isGatewayEuiFormat(eui.trimmed())) {
        std::fputs("ostrell-cli: check-gateway needs the gateway's EUI as 16 hexadecimal digits\n", stderr);
        return CliExit::USAGE;
    }
    if (settingsMissing(false))
        return CliExit::USAGE;
    Model model;
    FailureCatcher failures;
    CheckGatewayViewModel check(model);
    StatusTextEnum status = StatusTextEnum::CLEAR;
    QString lastSeen;
    QEventLoop loop;
    QObject::connect(&check, &CheckGatewayViewModel::signal_UpdateMainStatusText, [&](StatusTextEnum s) {
        status = s;
        event("status", statusTextName(s));
    });
    // Kept for the summary only; unlike the status, this text is not printed as an event.
    QObject::connect(&check, &CheckGatewayViewModel::signal_UpdateGatewayStatusText,
                     [&](const QString& text) { lastSeen = text; });
    QObject::connect(&check, &CheckGatewayViewModel::signal_EndCheckConnection, &loop, &QEventLoop::quit);

    check.checkGatewayStart(eui);
    // Skips the loop when the check is already over, for the same reason as in runCheckDevice().
    if (check.running())
        loop.exec();
    check.waitForWorker(-1);
    if (const std::exception_ptr failure = failures.failure())
        std::rethrow_exception(failure);
    // A known contact time replaces the text received by signal; without one, that text or null is
    // printed.
    if (check.lastContact())
        lastSeen = check.lastContact()->localText();
    printJson(QJsonObject{{QStringLiteral("status"), statusTextName(status)},
                          {QStringLiteral("lastSeen"), textOrNull(lastSeen)}},
              QJsonDocument::Compact);
    return exitFor(status);
}

} // namespace

// The port option is read by openBoard(), the report option by runCheckDevice() through
// REPORT_OPTION.
CliCommand checkDeviceCommand() {
    return {QStringLiteral("check-device"),
            QStringLiteral("the board's whole data road (join, test uplink, check service), as JSON lines"),
            {CliOptions::port(),
             valueOption("report", "DIR",
                         "also write the check's report into DIR, as the Wireless page's Save report does")},
            {},
            runCheckDevice};
}

// Takes no options: the EUI is positional argument 0, and no serial port is opened.
CliCommand checkGatewayCommand() {
    return {
        QStringLiteral("check-gateway"),
        QStringLiteral("whether the network server heard the gateway within the last minute, as JSON lines"),
        {},
        {{QStringLiteral("EUI"), QStringLiteral("the gateway's EUI: 16 hexadecimal digits")}},
        runCheckGateway};
}
