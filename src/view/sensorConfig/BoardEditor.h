#pragma once
// What the Sensor Config page needs from the channel editor of one board kind.
// The page holds one per kind and never asks which kind it is talking to, so
// a new kind or a new way of loading records (an import) adds no branch there.

#include "config/BoardSendingProtocol.h"

#include <QString>

class BoardEditor {
public:
    virtual ~BoardEditor() = default;

    // The editor's page in the configuration tab widget (ConfigTabIndex).
    virtual int tabIndex() const = 0;
    // Lays out `channelCount` lines and loads the records: a board read, or
    // records built elsewhere for the technician to check before sending.
    virtual void setup(int channelCount, const GenericParametersList& records) = 0;
    // Empty when Send Config may run on what the editor holds; otherwise the
    // message that says why not.
    virtual QString sendConfigProblem() const = 0;
    // The records Send Config writes, in the order the board receives them.
    virtual GenericParametersList recordsToWrite() const = 0;
};
