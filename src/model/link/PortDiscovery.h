#pragma once
// Finding boards among the machine's serial ports by USB identity.

#include "config/configFileUi.h"
#include "model/SerialComModel.h"

#include <QList>
#include <QString>

// A serial port as the platform describes it.
struct SerialPortDescription {
    QString name;       // device name to open: COM3, ttyACM0, /dev/pts/4
    QString hardwareId; // carries "VID:PID=239A:800C" for a USB port
};

// Name order where digit runs compare by value (COM9 before COM10).
bool naturalLess(const QString& a, const QString& b);

// One entry per (port, table entry) whose identity occurs in the port's
// hardware text, ports visited in natural name order, the table in its order.
QList<PortEntry> matchPorts(QList<SerialPortDescription> ports, const UsbIdentityTable& table);

// "path=VID:PID;path2=VID:PID" (OSTRELL_VIRTUAL_PORTS): ports without a USB
// identity of their own, such as a simulated board's pseudo-terminal.
QList<SerialPortDescription> parseVirtualPorts(const QString& spec);

// The machine's serial ports plus the virtual ones whose path exists now, as
// a real port is listed only while its device is plugged in (a simulated
// board in its bootloader has left its board port).
QList<SerialPortDescription> systemSerialPorts();
