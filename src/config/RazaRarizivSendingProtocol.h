#pragma once
// What the check service knows of a device: the network server's last
// contact and the data platform's last values. Built fresh from each reply.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// A moment as the service wrote it, to every fraction digit it sent (the
// network server writes nanoseconds; a QDateTime keeps milliseconds), so a
// verdict on "more than a second apart" compares the moments exactly.
struct ServiceTime {
    qint64 epochSeconds = 0; // whole seconds since 1970-01-01T00:00:00Z
    QString fraction;        // the digits after the point, without trailing zeros
    int offsetSeconds = 0;   // the UTC offset it was written with
    bool valid = false;

    bool isValid() const { return valid; }
    // The same moment, cut to the millisecond, in its offset: for display.
    QDateTime toDateTime() const;
    // The moment `seconds` later.
    ServiceTime plusSeconds(qint64 seconds) const;
    // Negative, zero or positive as `a` is before, at or after `b`.
    static int compare(const ServiceTime& a, const ServiceTime& b);
    // A clock reading (to its millisecond).
    static ServiceTime fromDateTime(const QDateTime& at);
    // ISO 8601 in UTC with every fraction digit kept ("…T10:00:00.123456789Z").
    QString utcText() const;
    // ISO 8601 in the computer's time zone with its offset, every fraction
    // digit kept ("…T12:00:00.123456789+02:00"); empty when not valid.
    QString localText() const;

    bool operator<(const ServiceTime& o) const { return compare(*this, o) < 0; }
    bool operator>(const ServiceTime& o) const { return compare(*this, o) > 0; }
    bool operator==(const ServiceTime& o) const { return compare(*this, o) == 0; }
};

// One value the data platform holds for the device.
struct DeviceValueStruct {
    ServiceTime timestamp;
    double value = 0;
    QString name; // its alias on the platform
};

struct DeviceInfoStruct {
    // The service does not name the network server; it is always this one.
    static const QString GATEWAY_PROVIDER;

    QString gatewayProvider = GATEWAY_PROVIDER;
    ServiceTime lastSeen;
    // As the reply wrote them: a number written without a fraction or
    // exponent as qlonglong, any other as a double; invalid when the reply
    // had none.
    QVariant rssi;
    QVariant snr;
    std::optional<QString> projectName;
    std::optional<QString> siteName;
    std::optional<QString> sensorType;
    QList<DeviceValueStruct> lastValues;
};

Q_DECLARE_METATYPE(DeviceInfoStruct)
