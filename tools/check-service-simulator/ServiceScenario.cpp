/*
 * Keeps the state of a simulated check service and turns each request into a ready answer. Control
 * lines go through `apply`, which changes the stored devices, gateways, names, fault and switches;
 * `answer` only reads that state and builds status, body, delay and delivery from it. Nothing is
 * sent from here: the caller has to honour the delay, the cut and the hold switch. The current
 * time is passed in, so every time in a body is reckoned from the moment of the request.
 */
#include "ServiceScenario.h"

#include "text/StrictNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {
const QString CHECK_PATH = QStringLiteral("/prod/iot/checkRoad");

// The network server writes its times with an offset, the platform in UTC.
QString withOffset(const QDateTime& at) {
    // A fixed two-hour offset, so the text does not depend on the time zone of the machine:
    // 10:00:00.123 UTC becomes 12:00:00.123456+02:00.
    const QDateTime local = at.toOffsetFromUtc(2 * 3600);
    // QDateTime stops at milliseconds; the literal 456 supplies the microsecond digits.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("456+02:00");
}
// The same instant with three decimals only. Next to `withOffset` of the same time it therefore
// reads 456 microseconds earlier.
QString inUtc(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}
// UTC with six decimals, the last three being zeros.
QString gatewayForm(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000Z");
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

// Each verb is matched together with its word count, so a known verb with too few words usually
// falls through to "unknown control line". A blank line is accepted. State is written only after a
// line has passed its checks, so a refused line changes nothing, and `why` is set only on refusal.
bool ServiceScenario::apply(const QString& line, QString& why) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return true;
    const QString verb = w.at(0);
    // Text from the given word to the end, with empty pieces skipped so that the numbering agrees
    // with `w`. For "project Pier 4 East", `rest(1)` is "Pier 4 East".
    auto rest = [&](int words) {
        return line.section(QLatin1Char(' '), words, -1, QString::SectionSkipEmpty);
    };
    if (verb == QLatin1String("device") && w.size() == 3) {
        static const QMap<QString, Device> kinds = {{QStringLiteral("on-time"), Device::ON_TIME},
                                                    {QStringLiteral("late"), Device::LATE},
                                                    {QStringLiteral("no-values"), Device::NO_VALUES},
                                                    {QStringLiteral("no-merivane"), Device::NO_MERIVANE},
                                                    {QStringLiteral("null"), Device::NULL_RESULT}};
        // The check has to come before `value()`, which would quietly turn an unknown word into
        // the enum's zero value, ON_TIME.
        if (!kinds.contains(w.at(2))) {
            why = QStringLiteral("device EUI on-time|late|no-values|no-merivane|null");
            return false;
        }
        // Naming a device again replaces its earlier kind.
        devices_[w.at(1)] = kinds.value(w.at(2));
        return true;
    }
    if (verb == QLatin1String("project") && w.size() >= 2) {
        projectName_ = rest(1);
        return true;
    }
    if (verb == QLatin1String("site") && w.size() >= 2) {
        siteName_ = rest(1);
        return true;
    }
    if (verb == QLatin1String("gateway") && w.size() >= 3) {
        Gateway g;
        if (w.at(2) == QLatin1String("null")) {
            g.kind = Gateway::Kind::NULL_RESULT;
        } else if (w.at(2) == QLatin1String("no-time")) {
            g.kind = Gateway::Kind::NO_TIME;
        } else if (w.at(2) == QLatin1String("text") && w.size() >= 4) {
            g.kind = Gateway::Kind::TEXT;
            g.text = rest(3);
        } else if (const auto age = StrictNumbers::toReal(w.at(2).toStdString()); age && w.size() == 3) {
            // The kind stays at its default, AGE. A negative number is kept and puts the contact
            // ahead of the request.
            g.ageSeconds = *age;
        } else {
            why = QStringLiteral("gateway EUI SECONDS|null|no-time|text TEXT");
            return false;
        }
        gateways_[w.at(1)] = g;
        return true;
    }
    if (verb == QLatin1String("fault") && w.size() >= 2) {
        static const QMap<QString, Fault> kinds = {
            {QStringLiteral("none"), Fault::NONE},    {QStringLiteral("slow"), Fault::SLOW},
            {QStringLiteral("drop"), Fault::DROP},    {QStringLiteral("not-json"), Fault::NOT_JSON},
            {QStringLiteral("empty"), Fault::EMPTY},  {QStringLiteral("oversize"), Fault::OVERSIZE},
            {QStringLiteral("status"), Fault::STATUS}};
        // Only these two faults carry a number. "fault slow" without one and "fault drop 5" are
        // both refused below.
        const bool needsValue = w.at(1) == QLatin1String("slow") || w.at(1) == QLatin1String("status");
        std::optional<int> value;
        if (needsValue && w.size() == 3)
            value = StrictNumbers::toInt(w.at(2).toStdString());
        if (!kinds.contains(w.at(1)) || (needsValue && !value) || (!needsValue && w.size() != 2)) {
            why = QStringLiteral("fault none|slow MS|drop|not-json|empty|oversize|status CODE");
            return false;
        }
        fault_ = kinds.value(w.at(1));
        // A fault without a number resets the value to 0, so nothing is left over from an earlier
        // "slow" or "status".
        faultValue_ = value.value_or(0);
        return true;
    }
    if (verb == QLatin1String("hold") && w.size() == 2 &&
        (w.at(1) == QLatin1String("on") || w.at(1) == QLatin1String("off"))) {
        // Only flips the switch; answers already kept are not touched here.
        holding_ = w.at(1) == QLatin1String("on");
        return true;
    }
    if (verb == QLatin1String("probe") && w.size() == 2 &&
        (w.at(1) == QLatin1String("on") || w.at(1) == QLatin1String("off"))) {
        probeOn_ = w.at(1) == QLatin1String("on");
        return true;
    }
    why = QStringLiteral("unknown control line");
    return false;
}

// Builds the JSON for a known device. With `now` at 10:00:42 the contact is 10:00:00, and the
// value times are set relative to that contact.
QByteArray ServiceScenario::deviceBody(const QString& devEui, Device device, const QDateTime& now) const {
    if (device == Device::NULL_RESULT)
        return QByteArrayLiteral("{\"result\":null}");
    // A contact a little while ago, at a moment that has microseconds.
    const QDateTime contact = now.addSecs(-42);
    QJsonObject deviceInfo{{QStringLiteral("devEui"), devEui},
                           {QStringLiteral("lastSeenAt"), withOffset(contact)},
                           {QStringLiteral("rssi"), -97},
                           {QStringLiteral("snr"), 7.25}};
    QJsonObject result{{QStringLiteral("deviceInfo"), deviceInfo}};
    // NO_MERIVANE leaves the whole object out, while NO_VALUES keeps it with an empty `lastValues`
    // array.
    if (device != Device::NO_MERIVANE) {
        QJsonArray values;
        auto value = [](const QDateTime& at, double v) {
            return QJsonObject{{QStringLiteral("timestamp"), inUtc(at)},
                               {QStringLiteral("value"), v},
                               {QStringLiteral("alias"), QStringLiteral("temperature")}};
        };
        // The platform's first value is the one the road is judged on; a
        // newer one after it must not save a late first one.
        if (device == Device::ON_TIME) {
            // With a contact at 10:00:00 the values are stamped 10:00:00 and 09:50:00, newest
            // first.
            values.append(value(contact, 21.5));
            values.append(value(contact.addSecs(-600), 21.25));
        } else if (device == Device::LATE) {
            // Here the first value is stamped 09:59:58.500 and the second 10:00:00, so a reader
            // that picks the newest instead of the first would see this device as on time.
            values.append(value(contact.addMSecs(-1500), 21.5));
            values.append(value(contact, 21.25));
        }
        result.insert(QStringLiteral("merivaneInfo"),
                      QJsonObject{{QStringLiteral("projectName"), projectName_},
                                  {QStringLiteral("siteName"), siteName_},
                                  {QStringLiteral("sensorType"), QStringLiteral("PELORN")},
                                  {QStringLiteral("lastValues"), values}});
    }
    return json(QJsonObject{{QStringLiteral("result"), result}});
}

// The order of the checks decides which answer wins: token first, then the fault, then path and
// query. A wrong token gives 403 even while a status fault is set.
ServiceAnswer ServiceScenario::answer(const QString& path, const QMap<QString, QString>& query,
                                      bool tokenMatched, const QDateTime& now) const {
    ServiceAnswer a;
    // Set before the token check, so that a refusal is delayed as well.
    if (fault_ == Fault::SLOW)
        a.delayMs = faultValue_;
    if (!tokenMatched) {
        a.status = 403;
        a.body = QByteArrayLiteral("{\"message\":\"Forbidden\"}");
        return a;
    }
    switch (fault_) {
    // Goes on to build the normal answer; only its delivery is marked, and the cut is made when it
    // is written.
    case Fault::DROP:
        a.delivery = ServiceAnswer::Delivery::DROPPED_MID_BODY;
        break;
    case Fault::NOT_JSON:
        a.body = QByteArrayLiteral("<html><body>Bad gateway</body></html>");
        return a;
    // Status 200 with a body of no bytes.
    case Fault::EMPTY:
        return a;
    case Fault::OVERSIZE:
        // 1536 * 1024 is 1,572,864 filler bytes, and the text around them adds 28. The result is
        // still valid JSON, so only its size is unusual.
        a.body = QByteArrayLiteral("{\"result\":null,\"padding\":\"") + QByteArray(1536 * 1024, 'x') +
                 QByteArrayLiteral("\"}");
        return a;
    case Fault::STATUS:
        // The number from the control line is used as it stands, with no range check.
        a.status = faultValue_;
        a.body = QByteArrayLiteral("{\"message\":\"failure\"}");
        return a;
    case Fault::NONE:
    case Fault::SLOW:
        break;
    }
    // Changes `a` in place, so a delay or a cut chosen earlier also applies to a 404.
    const auto notFound = [&a] {
        a.status = 404;
        a.body = QByteArrayLiteral("{\"message\":\"Not found\"}");
    };
    if (path != CHECK_PATH) {
        notFound();
    } else if (query.contains(QStringLiteral("devEui"))) {
        // `devEui` is looked for first, so a query holding both keys is answered for the device.
        // The lookup compares exact text, including upper and lower case.
        const QString devEui = query.value(QStringLiteral("devEui"));
        if (devices_.contains(devEui))
            a.body = deviceBody(devEui, devices_.value(devEui), now);
        else
            notFound();
    } else if (query.contains(QStringLiteral("gwEui"))) {
        const QString eui = query.value(QStringLiteral("gwEui"));
        if (!gateways_.contains(eui)) {
            notFound();
        } else {
            const Gateway g = gateways_.value(eui);
            switch (g.kind) {
            case Gateway::Kind::NULL_RESULT:
                a.body = QByteArrayLiteral("{\"result\":null}");
                break;
            // A result that names the gateway but has no `gatewaysInfo`.
            case Gateway::Kind::NO_TIME:
                a.body = json(
                    QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("gwEui"), eui}}}});
                break;
            case Gateway::Kind::TEXT:
                a.body = json(QJsonObject{
                    {QStringLiteral("result"), QJsonObject{{QStringLiteral("gatewaysInfo"), g.text}}}});
                break;
            case Gateway::Kind::AGE:
                // The age is subtracted in whole milliseconds: 2.5 gives 2500 ms before `now`, and
                // -30 gives 30 seconds after it.
                a.body = json(
                    QJsonObject{{QStringLiteral("result"),
                                 QJsonObject{{QStringLiteral("gatewaysInfo"),
                                              gatewayForm(now.addMSecs(qRound64(-g.ageSeconds * 1000)))}}}});
                break;
            }
        }
    } else {
        a.status = 400;
        a.body = QByteArrayLiteral("{\"message\":\"devEui or gwEui needed\"}");
    }
    // An empty body would announce length 0 and look complete even when cut. The 15 bytes of this
    // one leave 7 to send before the connection drops.
    if (a.delivery == ServiceAnswer::Delivery::DROPPED_MID_BODY && a.body.isEmpty())
        a.body = QByteArrayLiteral("{\"result\":null}");
    return a;
}
