#pragma once
// What a device check found, kept for its report: the DevEUI checked, when,
// each step's outcome and attempts, what the check service answered and the
// verdict. The page's "Save report" and `ostrell-cli check-device --report`
// write it with the same code: plain UTF-8 text, CR LF line ends, named by
// the DevEUI and the check's start, written atomically.
//
// Nothing secret is in the record (the service's token travels in its
// header only; the board's keys are never read by the check), and text from
// outside is written on one line each, control characters replaced.

#include "config/RazaRarizivSendingProtocol.h"
#include "config/configFileUi.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

class DeviceCheckReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class CheckStepOutcome { NOT_RUN, SUCCESS, FAILED, STOPPED };

struct CheckStepRecord {
    CheckStepOutcome outcome = CheckStepOutcome::NOT_RUN;
    int attempts = 0;
};

struct DeviceCheckResult {
    QString devEui;
    QDateTime startedAt;
    QDateTime endedAt;
    CheckStepRecord join;
    CheckStepRecord uplink;
    CheckStepRecord internetProbe;
    CheckStepRecord serviceQuery;
    // The service's answer, when it gave one.
    std::optional<DeviceInfoStruct> answer;
    ConnectionStateEnum deviceToGateway = ConnectionStateEnum::CLEAR;
    ConnectionStateEnum gatewayToMerivane = ConnectionStateEnum::CLEAR;
    StatusTextEnum status = StatusTextEnum::CLEAR;

    // A step was stopped by a failure (a board unplugged).
    bool stopped() const;
};

namespace DeviceCheckReport {

inline const QString VERDICT_STOPPED =
    QStringLiteral("STOPPED (a failure ended the check, such as the board unplugged)");

QString text(const DeviceCheckResult& result);
// "device-check_<DevEUI>_<yyyy-MM-dd_HH-mm-ss>.txt", the start in local
// time; only letters, digits, '-', '_' and '.'.
QString fileName(const DeviceCheckResult& result);
// Writes the report into folder (made when missing) and returns its path.
// Throws DeviceCheckReportError saying why it could not.
QString write(const DeviceCheckResult& result, const QString& folder);

} // namespace DeviceCheckReport
