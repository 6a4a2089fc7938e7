#pragma once
// Readers of the check service's replies and of the texts the checks take
// from outside (gateway EUIs, times). Pure functions over the bytes
// received, so they are tested and fuzzed without a network.

#include "config/RazaRarizivSendingProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace RazaRarizivReplies {

// A reply body longer than this is refused.
constexpr qint64 MAX_REPLY_BYTES = 1024 * 1024;

// Exactly 16 hexadecimal digits, either case, nothing around them.
bool isGatewayEuiFormat(const QString& text);

// "2024-05-01T10:00:00Z", "2024-05-01T12:00:00.123456789+02:00": a date
// and time with any number of fractional digits, all kept, and "Z" or an
// offset ±hh:mm.
std::optional<ServiceTime> parseDeviceTime(const QString& text);

// The network server's gateway form: "2024-05-01T10:00:00.123456789Z", at
// least one fractional digit and "Z", in UTC.
std::optional<ServiceTime> parseGatewayTime(const QString& text);

// The reply to a device query: a record, or why the body cannot give one.
struct DeviceReply {
    std::optional<DeviceInfoStruct> info;
    QString failure;
    // The body was a JSON object whose "result" was missing or null.
    bool noResult = false;
};
DeviceReply readDeviceReply(const QByteArray& body);

// The reply to a gateway query: the last-seen value as the reply gave it
// (invalid when absent or null), or why the body cannot be read.
struct GatewayReply {
    bool ok = false;
    QVariant lastSeen;
    QString failure;
};
GatewayReply readGatewayReply(const QByteArray& body);

} // namespace RazaRarizivReplies
