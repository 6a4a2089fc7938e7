/*
 * Turns one board's record into the words that the reports print. step() picks the StepRecord of a
 * step, and passed() and stopped() go through it for ALL_COMMISSION_STEPS, so a new step has to
 * join the enum, that list and the switch. The text methods refine a step's outcome with the
 * optional results kept beside it, and test those for presence before reading them. Loading a
 * configuration file is the one part that reads from disk.
 */
#include "viewModel/commission/CommissionRecord.h"

#include "viewModel/wireless/ConnectivityTexts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

QString commissionStepName(CommissionStep step) {
    switch (step) {
    case CommissionStep::IDENTITY:
        return QStringLiteral("identity");
    case CommissionStep::FIRMWARE:
        return QStringLiteral("firmware");
    case CommissionStep::CONFIG:
        return QStringLiteral("config");
    case CommissionStep::CHECK:
        return QStringLiteral("check");
    }
    // Reached only by a value outside the enum. There is no default case, so a compiler can warn
    // when a new step is missing above.
    return {};
}

QString stepOutcomeName(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::NOT_ASKED:
        return QStringLiteral("not-asked");
    case StepOutcome::NOT_RUN:
        return QStringLiteral("not-run");
    case StepOutcome::PASSED:
        return QStringLiteral("passed");
    case StepOutcome::SKIPPED:
        return QStringLiteral("skipped");
    case StepOutcome::FAILED:
        return QStringLiteral("failed");
    case StepOutcome::STOPPED:
        return QStringLiteral("stopped");
    }
    return {};
}

QString CommissionConfigFile::fileName() const {
    return QFileInfo(path).fileName();
}

CommissionConfigFile CommissionConfigFile::load(const QString& kind, const QString& path) {
    CommissionConfigFile file;
    file.kind = kind;
    file.path = path;
    file.config = SavedConfigurationFile::load(path);
    if (file.config.boardKind.compare(kind, Qt::CaseInsensitive) != 0)
        throw SavedConfigurationError(QStringLiteral("%1 was made for %2 boards, not %3")
                                          .arg(file.fileName(), file.config.boardKind, kind)
                                          .toStdString());
    // The checksum of the bytes just checked; SavedConfigurationFile::load caps the size.
    QFile bytes(path);
    if (!bytes.open(QIODevice::ReadOnly))
        throw SavedConfigurationError(
            QStringLiteral("%1 cannot be read: %2").arg(path, bytes.errorString()).toStdString());
    // The read is bounded at one byte over the cap, so a file of exactly MAX_FILE_BYTES is still
    // hashed whole.
    file.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes.read(SavedConfiguration::MAX_FILE_BYTES + 1),
                                                     QCryptographicHash::Sha256)
                                .toHex());
    return file;
}

const StepRecord& BoardCommissionRecord::step(CommissionStep which) const {
    switch (which) {
    case CommissionStep::IDENTITY:
        return identityStep;
    case CommissionStep::FIRMWARE:
        return firmwareStep;
    case CommissionStep::CONFIG:
        return configStep;
    case CommissionStep::CHECK:
        break;
    }
    return checkStep;
}

StepRecord& BoardCommissionRecord::step(CommissionStep which) {
    // Reuses the const overload's switch; casting const away is allowed, since this object is not
    // const here.
    return const_cast<StepRecord&>(static_cast<const BoardCommissionRecord*>(this)->step(which));
}

bool BoardCommissionRecord::passed() const {
    // SKIPPED and NOT_ASKED do not spoil a board, NOT_RUN does: passed, not asked, skipped, passed
    // gives true; with the last one not run it gives false. A new record, all NOT_ASKED, counts as
    // passed.
    for (CommissionStep s : ALL_COMMISSION_STEPS) {
        const StepOutcome o = step(s).outcome;
        if (o != StepOutcome::NOT_ASKED && o != StepOutcome::PASSED && o != StepOutcome::SKIPPED)
            return false;
    }
    return true;
}

bool BoardCommissionRecord::stopped() const {
    for (CommissionStep s : ALL_COMMISSION_STEPS)
        if (step(s).outcome == StepOutcome::STOPPED)
            return true;
    return false;
}

QString BoardCommissionRecord::configVerifiedText() const {
    switch (configStep.outcome) {
    case StepOutcome::NOT_ASKED:
        return QStringLiteral("not asked");
    case StepOutcome::SKIPPED:
        return QStringLiteral("no file");
    case StepOutcome::PASSED:
        return QStringLiteral("verified");
    case StepOutcome::NOT_RUN:
        return QStringLiteral("not run");
    case StepOutcome::STOPPED:
        return QStringLiteral("stopped");
    case StepOutcome::FAILED:
        break;
    }
    // Only a failed step gets here. A refused file was not written, and without an outcome there
    // is nothing to read, so both are answered first; a complete write in a failed step then
    // leaves the read-back as what differs.
    if (configRefused)
        return QStringLiteral("refused");
    if (!configOutcome)
        return QStringLiteral("not written");
    return configOutcome->write.complete() ? QStringLiteral("differs") : QStringLiteral("write failed");
}

QString BoardCommissionRecord::roadVerdictText() const {
    if (checkStep.outcome == StepOutcome::NOT_ASKED)
        return QStringLiteral("not asked");
    // No result to read: a stopped step says so, and a failed one without a result reads "not
    // run".
    if (!check)
        return checkStep.outcome == StepOutcome::STOPPED ? QStringLiteral("STOPPED")
                                                         : QStringLiteral("not run");
    if (check->stopped())
        return QStringLiteral("STOPPED");
    return statusTextName(check->status);
}

QString BoardCommissionRecord::rssiText() const {
    // Empty without an answer, which leaves the cell in the summary tables blank.
    return check && check->answer ? valueText(check->answer->rssi) : QString();
}

QString BoardCommissionRecord::snrText() const {
    return check && check->answer ? valueText(check->answer->snr) : QString();
}
