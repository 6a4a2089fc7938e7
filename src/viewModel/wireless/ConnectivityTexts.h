#pragma once
// What the device check shows in its three blocks, as records of plain
// values, and the rich text each block is drawn from. Values from outside
// (the board's DevEUI, the service's names and times) are escaped before
// any markup is put around them, so a project called "<b>x</b>" shows those
// characters.

#include "config/configFileUi.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

// Red and bold for a text with "Error" in it, green and bold for one with
// "Success", unchanged otherwise; `html` is already rich text.
QString decorateStatusHtml(const QString& html);
// An integer in plain decimal (-97), a real in its number text (7.0, 7.25),
// nothing for an absent value.
QString valueText(const QVariant& value);

struct DeviceTextStruct {
    QString devEui;            // kept by clear()
    QString joinRequestStatus; // "Try: 2/3", "Join request Success", ...
    void clear() { joinRequestStatus.clear(); }
};

struct ServerTextStruct {
    bool internetIssue = false;
    QString gatewayProvider;
    QString lastSeen;
    bool lastSeenRed = false;
    QVariant rssi; // as received: qlonglong or double
    QVariant snr;
    void clear() { *this = ServerTextStruct(); }
    void changeLastSeenColorToRed() { lastSeenRed = true; }
};

struct MerivaneTextStruct {
    bool internetIssue = false;
    QString projectName;
    QString siteName;
    QString lastSeen;
    bool lastSeenRed = false;
    void clear() { *this = MerivaneTextStruct(); }
    void changeLastSeenColorToRed() { lastSeenRed = true; }
};

// The blocks' rich text.
QString deviceBlockText(const DeviceTextStruct& device);
QString gatewayBlockText(const ServerTextStruct& server);
QString merivaneBlockText(const MerivaneTextStruct& merivane);

// Enumerator names, for the command line's JSON.
QString statusTextName(StatusTextEnum status);
QString connectionStateName(ConnectionStateEnum state);

Q_DECLARE_METATYPE(DeviceTextStruct)
Q_DECLARE_METATYPE(ServerTextStruct)
Q_DECLARE_METATYPE(MerivaneTextStruct)
Q_DECLARE_METATYPE(StatusTextEnum)
Q_DECLARE_METATYPE(ConnectionStateEnum)
