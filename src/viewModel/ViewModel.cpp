/*
 * Turns the row selected in the device list back into a board name and a port, keeps both in
 * Model, and opens that port on Connect. Here the row's text is what carries the two from the list
 * to Model, so deviceRowText and avaialbleDevicesList_UpdateInfo must use the same separator.
 * After a successful open the selection is copied to the connected board's fields before the pages
 * are told to set up.
 */
#include "viewModel/ViewModel.h"

#include "config/configFileUi.h"
#include "model/link/SerialErrors.h"
#include "viewModel/shell/ShellLog.h"

const QString ViewModel::PORT_LIST_REFRESHED_TEXT = QStringLiteral("COM port list refreshed");
const QString ViewModel::PORT_OPENED_TEXT = QStringLiteral("Serial port opened");
const QString ViewModel::PORT_OPEN_FAILED_TEXT = QStringLiteral("Error on opening serial port. Error : ");
const QString ViewModel::DEVICE_ROW_SEPARATOR = QStringLiteral(" / ");

ViewModel::ViewModel(Model& m, QObject* parent) : QObject(parent), model(m) {
    // The device list may cross threads (queued connections, signal spies).
    qRegisterMetaType<QList<PortEntry>>("QList<PortEntry>");
}

QString ViewModel::deviceRowText(const PortEntry& entry) {
    return entry.name + DEVICE_ROW_SEPARATOR + entry.port;
}

void ViewModel::availableDevicesList_Refresh() {
    emit signal_AvailableDevicesList_Refresh(model.serial.findKeldraBoardPorts());
    emit signal_DebugText(PORT_LIST_REFRESHED_TEXT);
}

void ViewModel::avaialbleDevicesList_UpdateInfo(const QStringList& selection) {
    if (selection.size() != 1) {
        qCInfo(lcShell) << "Device selection holds" << selection.size() << "rows; board and port kept";
        return;
    }
    const QString& row = selection.front();
    // The first separator splits the row: "PELORN / COM3" gives 6, so the name is the 6 characters
    // before it and the port starts at 6 + 3 = 9.
    const int split = row.indexOf(DEVICE_ROW_SEPARATOR);
    if (split < 0) {
        qCWarning(lcShell) << "Device row without a port:" << row;
        return;
    }
    model.BOARD_NAME = row.left(split);
    model.COM_PORT_SELECTED = row.mid(split + DEVICE_ROW_SEPARATOR.size());
}

void ViewModel::connect() {
    // Counted before the attempt, so a failed open also ends what was tied to the previous
    // connection number.
    ++model.connectionNumber;
    try {
        model.serial.openPort(model.COM_PORT_SELECTED, BAUD_RATE);
    } catch (const SerialPortError& e) {
        model.connectedBoardName.clear();
        model.connectedPort.clear();
        qCWarning(lcShell).noquote() << "Cannot open" << model.COM_PORT_SELECTED << ":" << e.what();
        emit signal_DebugText(PORT_OPEN_FAILED_TEXT + QString::fromUtf8(e.what()));
        emit signal_FailToAction();
        return;
    }
    model.connectedBoardName = model.BOARD_NAME;
    model.connectedPort = model.COM_PORT_SELECTED;
    // Nothing read from the previous board may name or shape this one's data.
    model.lastDefaultParameters = DefaultParameters();
    model.lastSendingParameters = SendingParameters();
    emit signal_DebugText(PORT_OPENED_TEXT);
    emit signal_EnableAllPanels(true);
    emit signal_SetupSensorConfig();
    emit signal_SetupReadMeasureConfig();
}

void ViewModel::closeSerialCom() {
    model.serial.ClosePort();
}
