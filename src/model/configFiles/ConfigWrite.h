#pragma once
// Writing a channel configuration to a board, the one sequence every writer
// uses (Send Config on the page, ostrell-cli apply-config): the period, the
// erase, then one write per record in list order. A failed period update or
// erase does not stop it; the first failed record write does, since the
// board then holds only the records before it. Each step is told to the
// caller as it ends, so a page can report it before the next one is sent.

#include "config/BoardSendingProtocol.h"

#include <functional>
#include <optional>

class SerialCom;

struct ConfigWriteSteps {
    // The result codes; none when the port was closed and nothing went out.
    std::function<void(const std::optional<int>& code)> periodSent;
    std::function<void(const std::optional<int>& code)> eraseSent;
    // After each record the board took (index in the list).
    std::function<void(int index)> recordWritten;
    // The link failed during a record write after the board took the erase:
    // the board holds the first `recordsWritten` records only. The failure
    // itself is rethrown once this returns.
    std::function<void(int recordsWritten)> linkFailedAfterErase;
};

struct ConfigWriteOutcome {
    std::optional<int> periodCode;
    std::optional<int> eraseCode;
    int recordsWritten = 0;
    // The code of the record write that failed and ended the sequence.
    std::optional<int> failedWriteCode;

    bool complete() const { return !failedWriteCode; }
};

ConfigWriteOutcome writeBoardConfiguration(SerialCom& serial, int periodMinutes,
                                           const GenericParametersList& records,
                                           const ConfigWriteSteps& steps = {});
