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
    QString BOARD_NAME;
    QString COM_PORT_SELECTED;
    DefaultParameters lastDefaultParameters;
    SendingParameters lastSendingParameters;
};
