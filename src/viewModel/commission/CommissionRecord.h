#pragma once
// What the commissioning of one board did, step by step: identity, firmware
// (check, and update when asked), configuration written and read back, and
// the device check. The batch fills one record per board as its steps end;
// the JSON lines, the board reports and the batch summary are all made from
// these records.

#include "config/BoardSendingProtocol.h"
#include "model/configFiles/ConfigApply.h"
#include "model/configFiles/SavedConfigurationFile.h"
#include "viewModel/wireless/DeviceCheckReport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

enum class CommissionStep { IDENTITY, FIRMWARE, CONFIG, CHECK };
// "identity", "firmware", "config", "check".
QString commissionStepName(CommissionStep step);

enum class StepOutcome {
    NOT_ASKED, // the batch was not asked for this step
    NOT_RUN,   // asked, but an earlier step of the board failed or the batch was stopped
    PASSED,
    SKIPPED, // nothing to do for this board (no configuration file for its kind)
    FAILED,
    STOPPED, // the batch was stopped (Ctrl-C) while the step ran
};
// "not-asked", "not-run", "passed", "skipped", "failed", "stopped".
QString stepOutcomeName(StepOutcome outcome);

struct StepRecord {
    StepOutcome outcome = StepOutcome::NOT_ASKED;
    // One line for the technician: why it failed, what was found.
    QString detail;
};

// A configuration file given for one board kind, with the checksum that
// names its exact content in the reports.
struct CommissionConfigFile {
    QString kind;
    QString path;
    // SHA-256 of the file's bytes, lower-case hexadecimal.
    QString sha256;
    SavedConfiguration config;

    QString fileName() const;
    // Reads and checks the file; throws SavedConfigurationError saying why it is refused.
    static CommissionConfigFile load(const QString& kind, const QString& path);
};

struct BoardCommissionRecord {
    QString port;
    QString kind;
    QDateTime startedAt;
    QDateTime endedAt;

    StepRecord identityStep;
    StepRecord firmwareStep;
    StepRecord configStep;
    StepRecord checkStep;

    // Read at the start; the firmware once more after an update.
    std::optional<DefaultParameters> identity;
    QString devEui;
    QString firmwareBefore;
    QString firmwareAfter;
    // The image chosen by the firmware check, when one fits.
    QString imageChosen;
    bool updated = false;

    // The file written (its name and checksum) and what came of it.
    std::optional<CommissionConfigFile> config;
    std::optional<ConfigApplyOutcome> configOutcome;
    // The file was made for another PCB revision: the board was left as it was.
    bool configRefused = false;
    std::optional<DeviceCheckResult> check;

    const StepRecord& step(CommissionStep which) const;
    StepRecord& step(CommissionStep which);
    // Every step asked for passed (or had nothing to do).
    bool passed() const;
    bool stopped() const;
    // "verified", "differs", "refused", "write failed", "no file", ...
    QString configVerifiedText() const;
    // The device check's verdict name (SUCCESS, FAILED_ROAD_CHECKER, ...),
    // "STOPPED" or "not run".
    QString roadVerdictText() const;
    QString rssiText() const;
    QString snrText() const;
};

inline const QList<CommissionStep> ALL_COMMISSION_STEPS = {CommissionStep::IDENTITY, CommissionStep::FIRMWARE,
                                                           CommissionStep::CONFIG, CommissionStep::CHECK};
