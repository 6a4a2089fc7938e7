/*
 * Turns the board's text replies into parameter structures and builds the text of a sensor
 * configuration command and a sending period. Replies are cut into lines; key lines are split at
 * "=" or ":" and either gathered in a table, from which the wanted keys are taken, or applied at
 * once to the entry being filled. A missing required key or a malformed integer throws
 * ProtocolError, so the caller gets no partial result; eraseFlashFailureCode instead returns
 * nothing for a code it cannot read. No reply affects the reading of the next.
 */
#include "model/link/BoardReplyParser.h"

#include "model/link/SerialErrors.h"
#include "text/StrictNumbers.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace BoardReply {
namespace {

using StrictNumbers::trimmed;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

int intField(std::string_view key, std::string_view value) {
    const auto v = StrictNumbers::toInt(trimmed(value));
    if (!v)
        throw ProtocolError("Value of " + quoted(key) + " is not an integer: " + quoted(trimmed(value)));
    return *v;
}

double realField(std::string_view key, std::string_view value) {
    const auto v = StrictNumbers::toReal(trimmed(value));
    if (!v)
        throw ProtocolError("Value of " + quoted(key) + " is not a number: " + quoted(trimmed(value)));
    return *v;
}

// Calls fn(line) for every line of the reply (split at line feeds).
template <class Fn> void forEachLine(const QByteArray& reply, Fn&& fn) {
    // The views handed to fn point into reply, so fn has to copy what it keeps.
    std::string_view text(reply.constData(), static_cast<size_t>(reply.size()));
    size_t start = 0;
    // With <= the text after the last line feed is handed over even when empty: "a\n" gives "a"
    // and "", and an empty reply gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}

// Splits "key<sep>value" into trimmed key and value; a second separator on
// the line is a malformed reply.
std::pair<std::string_view, std::string_view> splitKeyValue(std::string_view line, char sep) {
    // The caller must check that sep is present: without it pos + 1 wraps to 0, and key and value
    // both come out as the whole line.
    const size_t pos = line.find(sep);
    if (line.find(sep, pos + 1) != std::string_view::npos)
        throw ProtocolError(std::string("Reply line holds '") + sep +
                            "' more than once: " + quoted(trimmed(line)));
    return {trimmed(line.substr(0, pos)), trimmed(line.substr(pos + 1))};
}

using KeyValues = QHash<QString, QString>;

QString required(const KeyValues& values, const char* key) {
    auto it = values.constFind(QString::fromLatin1(key));
    if (it == values.constEnd())
        throw ProtocolError(std::string("Reply has no \"") + key + "\" line");
    return it.value();
}

// The DevEUI names saved files and goes into every line of them: 16
// hexadecimal digits and nothing else.
QString devEuiField(const QString& value) {
    static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    if (!hex16.match(value).hasMatch()) {
        // The message shows at most 40 characters of the value, with control characters spelled
        // out: a tab reads as \x09.
        QString shown;
        for (const QChar c : value.left(40))
            shown += c.unicode() < 0x20 || c.unicode() == 0x7f
                         ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                         : QString(c);
        throw ProtocolError("DevEUI is not 16 hexadecimal digits: " + quoted(shown.toStdString()));
    }
    return value;
}

} // namespace

// Collects runs of digits and ignores what stands between them, so "1 h 30 min 0 s" gives 1, 30
// and 0, hence 90 minutes. The third number must be present and in range but does not enter the
// result.
int wakeupPeriodMinutes(std::string_view value) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string_view runs[4];
    size_t count = 0;
    for (size_t i = 0; i < value.size() && count < 4;) {
        if (!isDigit(value[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < value.size() && isDigit(value[end]))
            ++end;
        runs[count++] = value.substr(i, end - i);
        i = end;
    }
    if (count != 3)
        throw ProtocolError("Wakeup period does not hold three numbers: " + quoted(value));
    qint64 numbers[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto n = StrictNumbers::toInt64(runs[i]);
        if (!n)
            throw ProtocolError("Wakeup period out of range: " + quoted(value));
        numbers[i] = *n;
    }
    // At the limit, 35791394 hours and 7 minutes give exactly 2147483647. With 8 minutes the bound
    // on the hours drops to 35791393, so the same hours are refused.
    const qint64 hours = numbers[0];
    const qint64 minutes = numbers[1];
    // Both are at least 0, so this bound keeps hours * 60 + minutes within int.
    if (minutes > std::numeric_limits<int>::max() || hours > (std::numeric_limits<int>::max() - minutes) / 60)
        throw ProtocolError("Wakeup period out of range: " + quoted(value));
    return static_cast<int>(hours * 60 + minutes);
}

int parseResultCode(std::string_view text) {
    const auto code = StrictNumbers::toInt(trimmed(text));
    if (!code)
        throw ProtocolError("Result code is not an integer: " + quoted(trimmed(text)));
    return *code;
}

// An empty result means that the marker is absent, the code is SUCCESS or the text after the
// marker is no integer; the caller cannot tell these apart. Only the first marker is looked at.
std::optional<int> eraseFlashFailureCode(const QByteArray& reply) {
    static const QByteArray marker = QByteArrayLiteral("errorCode: ");
    const int at = reply.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const int start = at + marker.size();
    int end = reply.indexOf('\n', start);
    if (end < 0)
        end = reply.size();
    try {
        const int code = parseResultCode(std::string_view(reply.constData() + start, size_t(end - start)));
        if (code == errorCodeReturnMessagesEnum::SUCCESS)
            return std::nullopt;
        return code;
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

DefaultParameters parseReadDebug(const QByteArray& reply) {
    KeyValues values;
    forEachLine(reply, [&](std::string_view line) {
        if (line.find('=') != std::string_view::npos) {
            auto [k, v] = splitKeyValue(line, '=');
            // A later line with the same key replaces the earlier value. A line with both
            // separators is entered twice: "a=1:2" stores "1:2" under "a" and "2" under "a=1".
            values.insert(qs(k), qs(v));
        }
        if (line.find(':') != std::string_view::npos) {
            auto [k, v] = splitKeyValue(line, ':');
            values.insert(qs(k), qs(v));
        }
    });

    DefaultParameters p;
    p.PCB_revision = required(values, "PCB revision");
    p.DevEUI = devEuiField(required(values, "DevEUI"));
    p.ExternalFlashSize = required(values, "External flash size");
    p.ExternalFlashOccupiedSpace = required(values, "External flash occupied space");

    // "v1.4-12-ab12cd-dirty" and "1.4.ab12cd" both give revision "1.4" and hash "ab12cd". Any
    // other text is kept whole as the revision, and the hash keeps its default.
    const QString software = required(values, "Software revision");
    static const QRegularExpression described(
        QStringLiteral("^v([0-9]+\\.[0-9]+)-[0-9]+-([0-9a-f]+)(-dirty)?$"));
    static const QRegularExpression dotted(QStringLiteral("^([0-9]+\\.[0-9]+)\\.([0-9a-f]+)$"));
    if (auto m = described.match(software); m.hasMatch()) {
        p.Software_revision = m.captured(1);
        p.Software_hash = m.captured(2);
    } else if (auto d = dotted.match(software); d.hasMatch()) {
        p.Software_revision = d.captured(1);
        p.Software_hash = d.captured(2);
    } else {
        p.Software_revision = software;
    }

    p.RtcTime = wakeupPeriodMinutes(required(values, "Wakeup period").toStdString());
    return p;
}

// A configNumber line closes the entry being filled and opens the next; the other keys go to
// whichever entry is open. Values ahead of the first configNumber stay with the first entry, since
// current is not reset then.
QList<GenericParameters> parseBoardConfig(const QByteArray& reply) {
    static const QRegularExpression equationPattern(QStringLiteral(
        "^([0-9.\\-]+)\\*x\\^3 \\+ ([0-9.\\-]+)\\*x\\^2 \\+ ([0-9.\\-]+)\\*x \\+ ([0-9.\\-]+)"));

    QList<GenericParameters> list;
    GenericParameters current;
    forEachLine(reply, [&](std::string_view line) {
        if (line.find('=') == std::string_view::npos)
            return;
        auto [key, value] = splitKeyValue(line, '=');
        if (key == "configNumber") {
            // -1 marks that no entry is open yet, so a new GenericParameters has to begin with
            // that value.
            if (current.configNumber != -1) {
                list.append(current);
                current = GenericParameters();
            }
            current.configNumber = intField(key, value);
        } else if (key == "channel") {
            current.channel = intField(key, value);
        } else if (key == "type") {
            current.type = intField(key, value);
        } else if (key == "category") {
            current.category = intField(key, value);
        } else if (key == "powerSupply") {
            current.powerSupply = intField(key, value);
        } else if (key == "conversionType") {
            current.conversionType = intField(key, value);
        } else if (key == "rawUnit") {
            current.rawUnit = intField(key, value);
            // The converted unit starts out equal to the raw one. A conversionUnit line has to
            // follow this one, or its value is overwritten here.
            current.conversionUnit = current.rawUnit;
        } else if (key == "conversionUnit") {
            current.conversionUnit = intField(key, value);
        } else if (key == "equation") {
            auto m = equationPattern.match(qs(value));
            // "0.5*x^3 + 0*x^2 + 2*x + 1" sets a to d to 0.5, 0, 2 and 1. An equation of another
            // shape leaves them unchanged without an error.
            if (m.hasMatch()) {
                NumberValue* coefficients[] = {&current.equation.a, &current.equation.b, &current.equation.c,
                                               &current.equation.d};
                for (int i = 0; i < 4; ++i) {
                    const std::string text = m.captured(i + 1).toStdString();
                    *coefficients[i] = NumberValue::real(realField("equation", text));
                }
            }
        }
        // The word may stand anywhere in the key. Values are appended in order of arrival, and a
        // number in the key is not used.
        if (key.find("parameter") != std::string_view::npos)
            current.extraParameters.append(NumberValue::real(realField(key, value)));
    });
    // No further configNumber line closes the last entry, so it is added here.
    if (current.configNumber != -1)
        list.append(current);
    return list;
}

SendingParameters parseSendingInfo(const QByteArray& reply) {
    KeyValues values;
    forEachLine(reply, [&](std::string_view line) {
        if (line.find(':') != std::string_view::npos) {
            auto [k, v] = splitKeyValue(line, ':');
            values.insert(qs(k), qs(v));
        }
    });
    SendingParameters p;
    // Each phrase, wherever it stands in the reply, makes its own keys required. If both occur,
    // both sets are needed and mode 1 wins; with neither, the defaults stay.
    if (reply.contains("LoRaWAN")) {
        p.sendingMode = 0;
        p.devEui = required(values, "DevEUI");
        p.appEui = required(values, "AppEUI");
        p.appKey = required(values, "AppKEY");
        p.activationMode = required(values, "Activation Mode");
    }
    if (reply.contains("4G LTE")) {
        p.sendingMode = 1;
        p.serverIp = required(values, "Server IP");
        p.serverPort = required(values, "Server Port");
    }
    return p;
}

// Only a line with exactly five commas is a measurement: channel, category, raw value, raw unit,
// converted value, converted unit. Other lines are skipped, but a bad number in a six-field line
// throws and gives up the whole reply.
QList<DoMeasureType> parseMeasures(const QByteArray& reply) {
    QList<DoMeasureType> list;
    forEachLine(reply, [&](std::string_view line) {
        std::string_view fields[6];
        size_t count = 0;
        size_t start = 0;
        while (true) {
            const size_t comma = line.find(',', start);
            if (count < 6)
                fields[count] =
                    line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
            ++count;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        if (count != 6)
            return;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        DoMeasureType m;
        m.channel = intField("channel", fields[0]);
        m.category = intField("category", fields[1]);
        m.rawUnit = intField("rawUnit", fields[3]);
        m.conversionUnit = intField("conversionUnit", fields[5]);
        // "1,2,ovf,3,7.5,4" gives NaN for both values: after a raw overflow the converted field is
        // not read at all.
        if (trimmed(fields[2]) == "ovf") {
            m.rawData = nan;
            m.convetedData = nan;
        } else {
            m.rawData = realField("rawData", fields[2]);
            // A converted overflow behind a valid raw reading has no value either.
            m.convetedData = trimmed(fields[4]) == "ovf" ? nan : realField("convertedData", fields[4]);
        }
        list.append(m);
    });
    return list;
}

bool isInitOk(const QByteArray& reply) {
    return reply.contains("Init OK");
}

// The values carry no names, so their order is their only meaning. Channel 1, type 2, rawUnit 3,
// category 4, powerSupply 5, conversionType 6 and no conversionUnit give "1 2 3 4 5 6 3" after the
// template number. No line end is added.
QByteArray writeConfigCommand(const GenericParameters& params) {
    std::string line = "write config sensors: ";
    line += std::to_string(configStringTypeEnum::NO_TEMPLATE);
    for (int v : {params.channel, params.type, params.rawUnit, params.category, params.powerSupply,
                  params.conversionType, params.conversionUnit.value_or(params.rawUnit)}) {
        line += ' ';
        line += std::to_string(v);
    }
    // The coefficients go ahead of the extra parameters and only for this type, which moves the
    // extras four places back.
    if (params.conversionType == conversionTypeEnum::EQUATION) {
        for (const NumberValue* c :
             {&params.equation.a, &params.equation.b, &params.equation.c, &params.equation.d}) {
            line += ' ';
            line += c->toText();
        }
    }
    for (const NumberValue& extra : params.extraParameters) {
        line += ' ';
        line += extra.toText();
    }
    return QByteArray::fromStdString(line);
}

// 90 gives "1 30 0", which wakeupPeriodMinutes reads back as 90. Hours are not turned into days:
// 1500 gives "25 0 0".
QString sendingPeriodText(int minutes) {
    return QStringLiteral("%1 %2 0").arg(minutes / 60).arg(minutes % 60);
}

} // namespace BoardReply
