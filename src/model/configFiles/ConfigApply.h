#pragma once
// A configuration file put on a board and checked: the Send Config write
// sequence, then the board's configuration and period read back and compared
// with the file. `ostrell-cli apply-config` does this for one board and
// `commission` for every board of a batch; both tell the write's steps as
// they end through ConfigWriteSteps.

#include "model/configFiles/ConfigWrite.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <QStringList>

class SerialCom;

struct ConfigApplyOutcome {
    ConfigWriteOutcome write;
    // What the board read back.
    GenericParametersList readBack;
    int periodReadMinutes = 0;
    // One text per difference, the period's first; empty when the board
    // holds the file.
    QStringList differences;

    bool verified() const { return write.complete() && differences.isEmpty(); }
};

// The page's texts for a step of the write that failed, empty when it did
// not: "Error during erase config, error code: 18". A code of none means the
// port was closed and nothing went out.
namespace ConfigApplyTexts {
QString periodFailed(const std::optional<int>& code);
QString eraseFailed(const std::optional<int>& code);
QString writeFailed(const std::optional<int>& code);
// Every failed step of a finished write, in order.
QStringList failures(const ConfigWriteOutcome& write);
} // namespace ConfigApplyTexts

// Writes `config` (already checked against the board's kind and PCB
// revision with SavedConfigurationFile::mismatch) and reads it back. Link failures pass
// through, after steps.linkFailedAfterErase when the board was left erased.
ConfigApplyOutcome applyConfigFile(SerialCom& serial, const SavedConfiguration& config,
                                   const ConfigWriteSteps& steps = {});
