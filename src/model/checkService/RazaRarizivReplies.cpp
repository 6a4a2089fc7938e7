/*
 * Turns reply bodies and time texts into typed values, or into a sentence that says why they
 * cannot be read. Both reply readers first pass the body through bodyObject(), which checks size,
 * emptiness and JSON form. readDeviceReply() then takes each member through one Reader, which
 * keeps the first failure, and hands out the record only if there was none. Its two radio numbers
 * are looked up a second time in the raw bytes by LiteralScanner, so that they stay integers or
 * reals as written. readGatewayReply() passes its value on without checking its type.
 */
#include "model/checkService/RazaRarizivReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>
#include <cstring>
#include <utility>

namespace RazaRarizivReplies {

namespace {

// Fields of one matched date-time: date, time, fraction, then the zone part.
std::optional<ServiceTime> buildTime(const QRegularExpressionMatch& m, int offsetSeconds) {
    // Groups 1 to 7 are read by number, so both patterns below must keep date, time and fraction
    // in these places.
    const QDate date(m.capturedRef(1).toInt(), m.capturedRef(2).toInt(), m.capturedRef(3).toInt());
    const QTime time(m.capturedRef(4).toInt(), m.capturedRef(5).toInt(), m.capturedRef(6).toInt());
    // The patterns check only the digits, so 30 February or a second of 60 gets as far as this and
    // is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime at(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!at.isValid())
        return std::nullopt;
    ServiceTime t;
    // The offset is already taken into account: 12:00:00+02:00 and 10:00:00Z on the same day give
    // the same number of seconds. The offset itself is kept separately below.
    t.epochSeconds = at.toSecsSinceEpoch();
    // The fraction stays text, so nanoseconds and finer digits are not rounded. Trailing zeros go:
    // "120" becomes "12" and "000" becomes empty, so equal fractions have equal texts.
    QString fraction = m.captured(7);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    t.fraction = fraction;
    t.offsetSeconds = offsetSeconds;
    t.valid = true;
    return t;
}

// Group 8 is the "Z"; groups 9 to 11 are the sign, hours and minutes of a numeric offset. Only one
// of the two sets is filled. The pattern is static, so it is built once.
const QRegularExpression& deviceTimeForm() {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    return form;
}

const QRegularExpression& gatewayTimeForm() {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)Z$)"));
    return form;
}

// The JSON object of a body, or why there is none.
std::optional<QJsonObject> bodyObject(const QByteArray& body, QString& failure) {
    // Size is checked before parsing, so an oversized body costs no parsing work. A body of
    // exactly MAX_REPLY_BYTES is still read.
    if (body.size() > MAX_REPLY_BYTES) {
        failure = QStringLiteral("the reply is larger than %1 bytes").arg(MAX_REPLY_BYTES);
        return std::nullopt;
    }
    // Caught here so that a body of nothing but white space is called empty and not reported as a
    // JSON error.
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

// Qt's reader gives a number's value, not how it was written: 7 and 7.0 both
// come back as an integer. The few numbers shown as received are looked up
// again in the body, which QJsonDocument has accepted already, for their
// literal. Only the members on the path are entered; the rest is skipped.
class LiteralScanner {
public:
    explicit LiteralScanner(const QByteArray& body) : b_(body) {}

    // The literal of the number at `path` (member names from the root), or
    // nothing. Of repeated names the last one counts, as for Qt's reader.
    QByteArray numberAt(const QStringList& path) {
        // Each call starts again from the first byte, so one scanner can serve several paths in
        // any order.
        i_ = 0;
        for (const QString& name : path) {
            skipSpace();
            if (!at('{'))
                return {};
            ++i_;
            // Offset of the value of the wanted member, or -1 while it has not been seen.
            int found = -1;
            for (;;) {
                skipSpace();
                if (at('}') || !at('"'))
                    break;
                const QString key = stringToken();
                skipSpace();
                if (!at(':'))
                    return {};
                ++i_;
                skipSpace();
                // The walk goes on after a match, so a later member of the same name overwrites
                // the offset: {"rssi":-71,"rssi":-80} yields -80.
                if (key == name)
                    found = i_;
                skipValue();
                skipSpace();
                if (!at(','))
                    break;
                ++i_;
            }
            if (found < 0)
                return {};
            // Goes back to the value found. The next name is then looked for inside it, or, after
            // the last name, its number is read.
            i_ = found;
        }
        skipSpace();
        const int start = i_;
        // strchr() also finds the terminating zero of its list, so a zero byte in the body has to
        // be ruled out separately. If the value is not a number, nothing is consumed and the
        // result is empty.
        while (i_ < b_.size() && std::strchr("+-0123456789.eE", b_.at(i_)) && b_.at(i_) != '\0')
            ++i_;
        return b_.mid(start, i_ - start);
    }

private:
    bool at(char c) const { return i_ < b_.size() && b_.at(i_) == c; }
    void skipSpace() {
        while (i_ < b_.size() && std::strchr(" \t\r\n", b_.at(i_)) && b_.at(i_) != '\0')
            ++i_;
    }
    // From the opening quote to past the closing one; the text, decoded.
    QString stringToken() {
        const int start = i_++;
        bool escaped = false;
        while (i_ < b_.size() && b_.at(i_) != '"') {
            // Steps over the backslash here and the escaped character below, so that an escaped
            // quote does not end the string.
            if (b_.at(i_) == '\\') {
                escaped = true;
                ++i_;
            }
            ++i_;
        }
        ++i_;
        const QByteArray token = b_.mid(start, i_ - start);
        // Without escapes the bytes between the quotes are the text itself, and no parser is
        // needed.
        if (!escaped)
            return QString::fromUtf8(token.mid(1, token.size() - 2));
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }
    // Moves past one value of any kind by counting brackets. For {"a":[1,2]} the depth runs 1, 2,
    // 1, 0 and the scan stops right after the last brace. A plain value such as 12 ends at the
    // comma, bracket or space that follows it.
    void skipValue() {
        int depth = 0;
        do {
            if (i_ >= b_.size())
                return;
            const char c = b_.at(i_);
            // Strings are skipped whole, so brackets and commas inside them do not count. The
            // continue goes to the loop condition, which ends the scan when the string was itself
            // the value.
            if (c == '"') {
                stringToken();
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'))
                return;
            ++i_;
        } while (depth > 0 || (i_ < b_.size() && !std::strchr(",}] \t\r\n", b_.at(i_))));
    }

    // Held by reference: the body must outlive the scanner.
    const QByteArray& b_;
    int i_ = 0;
};

// A number as written: a literal without a fraction or an exponent that
// fits stays an integer, any other is a real.
QVariant numberAsWritten(const QJsonValue& value, const QByteArray& literal) {
    // 7 gives the integer 7, while 7.0 and 7e0 give a real. An empty literal, when the scanner
    // found none, also gives a real.
    const bool whole =
        !literal.isEmpty() && !literal.contains('.') && !literal.contains('e') && !literal.contains('E');
    bool fits = false;
    // toLongLong() clears fits when the literal exceeds 64 bits, and such a number is then
    // returned as a real.
    const qlonglong integer = whole ? literal.toLongLong(&fits) : 0;
    // The literal found must be the value read (it always is for a body
    // the reader accepted; anything else falls back to the value alone).
    if (fits && double(integer) == value.toDouble())
        return integer;
    return value.toDouble();
}

// A member that is absent or null reads as nothing; one of another type than
// asked for makes the reply unreadable.
struct Reader {
    // Only the first failure is kept. Nothing returned from a method below can mean absent or
    // unreadable, so a caller must look here to tell them apart.
    QString failure;

    bool present(const QJsonObject& o, const QString& key) const {
        return o.contains(key) && !o.value(key).isNull() && !o.value(key).isUndefined();
    }
    void wrongType(const QString& path, const char* expected) {
        if (failure.isEmpty())
            failure = QStringLiteral("\"%1\" is not %2").arg(path, QLatin1String(expected));
    }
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
    // A member that is not a text already has its failure from text(), so the message about the
    // date is set only for a text that does not parse.
    std::optional<ServiceTime> time(const QJsonObject& o, const QString& key, const QString& path) {
        const std::optional<QString> t = text(o, key, path);
        if (!t)
            return std::nullopt;
        const std::optional<ServiceTime> at = parseDeviceTime(*t);
        if (!at && failure.isEmpty())
            failure = QStringLiteral("\"%1\" is not a date and time with its UTC offset").arg(path);
        return at;
    }
};

} // namespace

bool isGatewayEuiFormat(const QString& text) {
    if (text.size() != 16)
        return false;
    for (const QChar c : text) {
        // The ranges are spelled out in ASCII because QChar's own digit test would also accept
        // digits of other scripts.
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

std::optional<ServiceTime> parseDeviceTime(const QString& text) {
    const QRegularExpressionMatch m = deviceTimeForm().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int offset = 0;
    // No "Z" matched, so the offset is numeric. "-03:30" gives -(3 * 3600 + 30 * 60) = -12600
    // seconds; "+24:00" is refused. With "Z" the offset stays 0.
    if (m.capturedRef(8).isEmpty()) {
        const int hours = m.capturedRef(10).toInt();
        const int minutes = m.capturedRef(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.capturedRef(9) == QLatin1String("-") ? -1 : 1);
    }
    return buildTime(m, offset);
}

std::optional<ServiceTime> parseGatewayTime(const QString& text) {
    const QRegularExpressionMatch m = gatewayTimeForm().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return buildTime(m, 0);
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
        // An absent or null result leaves no failure in the reader and sets noResult. A result of
        // another type, such as an array, is an unreadable reply and leaves it false.
        reply.noResult = read.failure.isEmpty();
        reply.failure = read.failure.isEmpty() ? QStringLiteral("the reply has no result") : read.failure;
        return reply;
    }

    DeviceInfoStruct info;
    const std::optional<QJsonObject> device =
        read.object(*result, QStringLiteral("deviceInfo"), QStringLiteral("result.deviceInfo"));
    const std::optional<ServiceTime> lastSeen =
        device
            ? read.time(*device, QStringLiteral("lastSeenAt"), QStringLiteral("result.deviceInfo.lastSeenAt"))
            : std::nullopt;
    // lastSeenAt is the one member of deviceInfo that must be there. A missing deviceInfo ends
    // here too, with the same message, while an earlier type failure keeps its own.
    if (!lastSeen && read.failure.isEmpty())
        read.failure = QStringLiteral("the reply has no \"result.deviceInfo.lastSeenAt\"");
    if (lastSeen)
        info.lastSeen = *lastSeen;
    if (device) {
        LiteralScanner scanner(body);
        // Both numbers are optional: one that is absent or null leaves its field as it was
        // created.
        for (const auto& [key, field] :
             {std::pair{QStringLiteral("rssi"), &info.rssi}, std::pair{QStringLiteral("snr"), &info.snr}}) {
            // The reader checks the type first; only then is the body scanned again for the
            // literal.
            if (read.number(*device, key, QStringLiteral("result.deviceInfo.") + key))
                *field = numberAsWritten(
                    device->value(key),
                    scanner.numberAt({QStringLiteral("result"), QStringLiteral("deviceInfo"), key}));
        }
    }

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
            // Stops at the first unreadable entry, since one failure already discards the whole
            // record.
            for (int i = 0; i < list.size() && read.failure.isEmpty(); ++i) {
                const QString path = QStringLiteral("result.merivaneInfo.lastValues[%1]").arg(i);
                if (!list.at(i).isObject()) {
                    read.wrongType(path, "an object");
                    break;
                }
                const QJsonObject item = list.at(i).toObject();
                DeviceValueStruct value;
                const std::optional<ServiceTime> at =
                    read.time(item, QStringLiteral("timestamp"), path + QStringLiteral(".timestamp"));
                // Each entry needs a timestamp. A missing value becomes NaN and a missing alias an
                // empty text, and the entry is kept.
                if (!at && read.failure.isEmpty())
                    read.failure = QStringLiteral("\"%1.timestamp\" is missing").arg(path);
                value.timestamp = at.value_or(ServiceTime());
                const std::optional<double> v =
                    read.number(item, QStringLiteral("value"), path + QStringLiteral(".value"));
                value.value = v.value_or(qQNaN());
                value.name = read.text(item, QStringLiteral("alias"), path + QStringLiteral(".alias"))
                                 .value_or(QString());
                info.lastValues.append(value);
            }
        } else if (!values.isNull() && !values.isUndefined()) {
            read.wrongType(QStringLiteral("result.merivaneInfo.lastValues"), "an array");
        }
    }

    // All or nothing: a failure anywhere above drops the partly filled record, so info is set only
    // when failure is empty.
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
    const QJsonValue result = root->value(QStringLiteral("result"));
    // Two shapes are accepted: {"result":{"gatewaysInfo":X}} and {"result":X} both give X. An
    // object with members but no gatewaysInfo gives no value, and an empty object is handed on as
    // it is.
    const QJsonValue lastSeen = result.isObject() && !result.toObject().isEmpty()
                                    ? result.toObject().value(QStringLiteral("gatewaysInfo"))
                                    : result;
    // An absent or null value still counts as a reply that was read; lastSeen then stays invalid.
    reply.ok = true;
    if (!lastSeen.isUndefined() && !lastSeen.isNull())
        reply.lastSeen = lastSeen.toVariant();
    return reply;
}

} // namespace RazaRarizivReplies
