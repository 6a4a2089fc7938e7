#pragma once
// What the check service knows of a device: the network server's last
// contact and the data platform's last values. Built fresh from each reply.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// One value the data platform holds for the device.
struct DeviceValueStruct {
    QDateTime timestamp;
    double value = 0;
    QString name; // its alias on the platform
};

struct DeviceInfoStruct {
    // The service does not name the network server; it is always this one.
    static const QString GATEWAY_PROVIDER;

    QString gatewayProvider = GATEWAY_PROVIDER;
    QDateTime lastSeen;
    // As the reply wrote it: a whole number as qlonglong, otherwise a double;
    // invalid when the reply had none.
    QVariant rssi;
    std::optional<double> snr;
    std::optional<QString> projectName;
    std::optional<QString> siteName;
    std::optional<QString> sensorType;
    QList<DeviceValueStruct> lastValues;
};

Q_DECLARE_METATYPE(DeviceInfoStruct)
