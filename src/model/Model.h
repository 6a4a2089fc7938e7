#pragma once
// The one shared state object: the board link and what the pages share.
// Fields are written and read on the GUI thread; workers touch only `serial`.

#include "config/BoardSendingProtocol.h"
#include "model/SerialComModel.h"

#include <QString>

class Model {
public:
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    SerialCom serial;
    // The device list's selection: what Connect opens next.
    QString BOARD_NAME;
    QString COM_PORT_SELECTED;
    // The board of the last successful Connect, kept until the next one:
    // what every page acts on, whatever the list shows meanwhile. Empty
    // after a Connect that failed (the previous port is closed by then).
    QString connectedBoardName;
    QString connectedPort;
    // Counts Connect attempts: what a page chose for one connection is stale
    // in the next (a firmware image chosen for another board).
    quint64 connectionNumber = 0;
    DefaultParameters lastDefaultParameters;
    SendingParameters lastSendingParameters;
};
