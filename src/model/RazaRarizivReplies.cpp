/*
 * Turns the JSON bodies of device and gateway replies into structs, or into a text saying why a
 * body cannot be used. Both readers first pass the body through bodyObject, which refuses anything
 * but a JSON object of limited size. The device reply is then read member by member through one
 * Reader, whose first failure discards the whole result; the gateway's value is handed on as
 * received. The two time parsers differ in the form they accept and share buildTime.
 */
#include "model/RazaRarizivReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

namespace RazaRarizivReplies {

namespace {

// Fields of one matched date-time: date, time, fraction, then the zone part.
std::optional<QDateTime> buildTime(const QRegularExpressionMatch& m, int offsetSeconds) {
    // Both patterns number the date, time and fraction groups 1 to 7 alike, so this serves either;
    // a change to the groups of one must keep that.
    const QDate date(m.capturedRef(1).toInt(), m.capturedRef(2).toInt(), m.capturedRef(3).toInt());
    int milliseconds = 0;
    const QStringRef fraction = m.capturedRef(7);
    // Two zeros are added and three digits kept: "5" gives 500 ms, "07" gives 70 ms, and "123956"
    // gives 123 ms, cut and not rounded.
    if (!fraction.isEmpty())
        milliseconds = (fraction.toString() + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.capturedRef(4).toInt(), m.capturedRef(5).toInt(), m.capturedRef(6).toInt(),
                     milliseconds);
    // The patterns check only the count of digits; a month 13 or an hour 25 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime at(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

const QRegularExpression& deviceTimeForm() {
    // The zone is required: group 8 holds "Z", or groups 9 to 11 hold the sign, hours and minutes
    // of an offset. The fraction may be absent.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    return form;
}

const QRegularExpression& gatewayTimeForm() {
    // Stricter than the device form: the fraction is required and the only zone is "Z".
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{1,6})Z$)"));
    return form;
}

// The JSON object of a body, or why there is none.
std::optional<QJsonObject> bodyObject(const QByteArray& body, QString& failure) {
    // Checked before parsing, so an oversized body costs no parse.
    if (body.size() > MAX_REPLY_BYTES) {
        failure = QStringLiteral("the reply is larger than %1 bytes").arg(MAX_REPLY_BYTES);
        return std::nullopt;
    }
    // A body of white space alone counts as empty and gets its own message instead of a parse
    // error.
    if (body.trimmed().isEmpty()) {
        failure = QStringLiteral("the reply is empty");
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        failure = QStringLiteral("the reply is not JSON (%1)").arg(error.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        failure = QStringLiteral("the reply is not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

// A member that is absent or null reads as nothing; one of another type than
// asked for makes the reply unreadable.
struct Reader {
    // Empty as long as everything read was acceptable. The first failure stays, so the message
    // names the earliest fault and not one that follows from it.
    QString failure;

    bool present(const QJsonObject& o, const QString& key) const {
        return o.contains(key) && !o.value(key).isNull() && !o.value(key).isUndefined();
    }
    void wrongType(const QString& path, const char* expected) {
        if (failure.isEmpty())
            failure = QStringLiteral("\"%1\" is not %2").arg(path, QLatin1String(expected));
    }
    // The key finds the member; the path serves only to name it in the failure.
    std::optional<QString> text(const QJsonObject& o, const QString& key, const QString& path) {
        if (!present(o, key))
            return std::nullopt;
        if (!o.value(key).isString()) {
            wrongType(path, "a text");
            return std::nullopt;
        }
        return o.value(key).toString();
    }
    std::optional<QJsonObject> object(const QJsonObject& o, const QString& key, const QString& path) {
        if (!present(o, key))
            return std::nullopt;
        if (!o.value(key).isObject()) {
            wrongType(path, "an object");
            return std::nullopt;
        }
        return o.value(key).toObject();
    }
    std::optional<double> number(const QJsonObject& o, const QString& key, const QString& path) {
        if (!present(o, key))
            return std::nullopt;
        if (!o.value(key).isDouble()) {
            wrongType(path, "a number");
            return std::nullopt;
        }
        return o.value(key).toDouble();
    }
    // An absent time returns nothing and sets no failure: the caller decides whether it was
    // required. A text of the wrong form does set one.
    std::optional<QDateTime> time(const QJsonObject& o, const QString& key, const QString& path) {
        const std::optional<QString> t = text(o, key, path);
        if (!t)
            return std::nullopt;
        const std::optional<QDateTime> at = parseDeviceTime(*t);
        if (!at && failure.isEmpty())
            failure = QStringLiteral("\"%1\" is not a date and time with its UTC offset").arg(path);
        return at;
    }
};

} // namespace

// Exactly 16 ASCII hex digits in either case; separators, spaces and digits of other scripts are
// refused.
bool isGatewayEuiFormat(const QString& text) {
    if (text.size() != 16)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

std::optional<QDateTime> parseDeviceTime(const QString& text) {
    const QRegularExpressionMatch m = deviceTimeForm().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int offset = 0;
    // No "Z" matched, so the pattern guarantees a signed offset.
    if (m.capturedRef(8).isEmpty()) {
        const int hours = m.capturedRef(10).toInt();
        const int minutes = m.capturedRef(11).toInt();
        // The pattern would let "+99:99" through.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
        offset = (hours * 3600 + minutes * 60) * (m.capturedRef(9) == QLatin1String("-") ? -1 : 1);
    }
    return buildTime(m, offset);
}

std::optional<QDateTime> parseGatewayTime(const QString& text) {
    const QRegularExpressionMatch m = gatewayTimeForm().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The form ends in "Z", so the offset is 0 and marking the time as UTC does not move it.
    std::optional<QDateTime> at = buildTime(m, 0);
    if (at)
        at->setTimeSpec(Qt::UTC);
    return at;
}

DeviceReply readDeviceReply(const QByteArray& body) {
    DeviceReply reply;
    const std::optional<QJsonObject> root = bodyObject(body, reply.failure);
    if (!root)
        return reply;
    Reader read;
    const std::optional<QJsonObject> result =
        read.object(*root, QStringLiteral("result"), QStringLiteral("result"));
    if (!result) {
        // Tells a result that is absent or null from one of the wrong type: noResult is set only
        // for the former, while both fill the failure.
        reply.noResult = read.failure.isEmpty();
        reply.failure = read.failure.isEmpty() ? QStringLiteral("the reply has no result") : read.failure;
        return reply;
    }

    DeviceInfoStruct info;
    const std::optional<QJsonObject> device =
        read.object(*result, QStringLiteral("deviceInfo"), QStringLiteral("result.deviceInfo"));
    const std::optional<QDateTime> lastSeen =
        device
            ? read.time(*device, QStringLiteral("lastSeenAt"), QStringLiteral("result.deviceInfo.lastSeenAt"))
            : std::nullopt;
    // The one required member of this part. A missing deviceInfo ends here too, but a more precise
    // failure already noted is left alone.
    if (!lastSeen && read.failure.isEmpty())
        read.failure = QStringLiteral("the reply has no \"result.deviceInfo.lastSeenAt\"");
    if (lastSeen)
        info.lastSeen = *lastSeen;
    if (device) {
        // The test is for presence, not for a non-zero number, so an rssi of 0 is kept. The number
        // read only proves the type; the JSON value itself is stored as a variant.
        if (read.number(*device, QStringLiteral("rssi"), QStringLiteral("result.deviceInfo.rssi")))
            info.rssi = device->value(QStringLiteral("rssi")).toVariant();
        info.snr = read.number(*device, QStringLiteral("snr"), QStringLiteral("result.deviceInfo.snr"));
    }

    // Optional as a whole: without it the names stay unset and the list of values empty, and the
    // reply is still good.
    const std::optional<QJsonObject> merivane =
        read.object(*result, QStringLiteral("merivaneInfo"), QStringLiteral("result.merivaneInfo"));
    if (merivane) {
        info.projectName = read.text(*merivane, QStringLiteral("projectName"),
                                     QStringLiteral("result.merivaneInfo.projectName"));
        info.siteName =
            read.text(*merivane, QStringLiteral("siteName"), QStringLiteral("result.merivaneInfo.siteName"));
        info.sensorType = read.text(*merivane, QStringLiteral("sensorType"),
                                    QStringLiteral("result.merivaneInfo.sensorType"));
        const QJsonValue values = merivane->value(QStringLiteral("lastValues"));
        if (values.isArray()) {
            const QJsonArray list = values.toArray();
            // Stops at the first unreadable item, since the reply is then refused anyway.
            for (int i = 0; i < list.size() && read.failure.isEmpty(); ++i) {
                const QString path = QStringLiteral("result.merivaneInfo.lastValues[%1]").arg(i);
                if (!list.at(i).isObject()) {
                    read.wrongType(path, "an object");
                    break;
                }
                const QJsonObject item = list.at(i).toObject();
                DeviceValueStruct value;
                const std::optional<QDateTime> at =
                    read.time(item, QStringLiteral("timestamp"), path + QStringLiteral(".timestamp"));
                // Each item needs its timestamp, whereas a missing value becomes NaN and a missing
                // alias an empty name.
                if (!at && read.failure.isEmpty())
                    read.failure = QStringLiteral("\"%1.timestamp\" is missing").arg(path);
                // The empty time is only a filler: whenever it is used a failure is set, and the
                // item goes no further.
                value.timestamp = at.value_or(QDateTime());
                const std::optional<double> v =
                    read.number(item, QStringLiteral("value"), path + QStringLiteral(".value"));
                value.value = v.value_or(qQNaN());
                value.name = read.text(item, QStringLiteral("alias"), path + QStringLiteral(".alias"))
                                 .value_or(QString());
                info.lastValues.append(value);
            }
        } else if (!values.isNull() && !values.isUndefined()) {
            // Absent or null means no values; any other type that is not an array makes the reply
            // unreadable.
            read.wrongType(QStringLiteral("result.merivaneInfo.lastValues"), "an array");
        }
    }

    // All or nothing: what was read before a failure is dropped, so a caller never gets a
    // half-filled info.
    if (!read.failure.isEmpty()) {
        reply.failure = read.failure;
        return reply;
    }
    reply.info = std::move(info);
    return reply;
}

GatewayReply readGatewayReply(const QByteArray& body) {
    GatewayReply reply;
    const std::optional<QJsonObject> root = bodyObject(body, reply.failure);
    if (!root)
        return reply;
    // Two shapes are accepted. {"result": {"gatewaysInfo": X}} gives X, while a result that is not
    // an object, or is an empty one, is taken as the value itself. An object with other members
    // only gives undefined, thus no lastSeen.
    const QJsonValue result = root->value(QStringLiteral("result"));
    const QJsonValue lastSeen = result.isObject() && !result.toObject().isEmpty()
                                    ? result.toObject().value(QStringLiteral("gatewaysInfo"))
                                    : result;
    // Any JSON object is a good reply here: a missing or null value only leaves lastSeen as it
    // was.
    reply.ok = true;
    if (!lastSeen.isUndefined() && !lastSeen.isNull())
        reply.lastSeen = lastSeen.toVariant();
    return reply;
}

} // namespace RazaRarizivReplies
