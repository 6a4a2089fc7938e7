// The check service's replies and the texts the checks take from outside,
// read strictly: what is kept, and what makes a reply fail.

#include "model/checkService/RazaRarizivReplies.h"

#include <QtTest>

using namespace RazaRarizivReplies;

namespace {
// Joins text instead of building a QJsonObject, so literals such as 7.0 or 1e1 reach the reader
// exactly as written. deviceBody("{}") gives {"result":{"deviceInfo":{}}}.
QByteArray deviceBody(const QByteArray& deviceInfo, const QByteArray& merivaneInfo = QByteArray()) {
    QByteArray result = "{\"deviceInfo\":" + deviceInfo;
    // An empty argument leaves the member out altogether, whereas "null" writes a JSON null. The
    // optional parts test needs both.
    if (!merivaneInfo.isEmpty())
        result += ",\"merivaneInfo\":" + merivaneInfo;
    return "{\"result\":" + result + "}}";
}
// A sound device part for tests about something else. Its time, 12:00 at +02:00, is 10:00 in UTC.
const QByteArray DEVICE = R"({"lastSeenAt":"2024-05-01T12:00:00.123456+02:00","rssi":-97,"snr":7.25})";
} // namespace

// Calls the reading functions directly on texts and bytes, with no service or network. The time
// parsers and the device reader answer with an optional that stays empty on refusal, and the
// device reader adds a failure text and a noResult flag. The device reader checks the times it
// finds; the gateway reader hands its value on unchecked, which leaves the format to
// parseGatewayTime.
class TstRazaRarizivReplies : public QObject {
    Q_OBJECT

private slots:
    void gatewayEuiFormat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper case") << "0123456789ABCDEF" << true;
        QTest::newRow("lower case") << "a1b2c3d4e5f60718" << true;
        QTest::newRow("15 digits") << "0123456789ABCDE" << false;
        QTest::newRow("17 digits") << "0123456789ABCDEF0" << false;
        QTest::newRow("one letter beyond F") << "0123456789ABCDEG" << false;
        // Still 16 characters long, so it is refused for the space and not for its length.
        // Trimming is left to the caller.
        QTest::newRow("leading space") << " 123456789ABCDEF" << false;
        QTest::newRow("empty") << "" << false;
        // Unicode counts the full-width zero as a digit, so a check with QChar::isDigit would let
        // it pass. Only the ASCII digits are wanted.
        QTest::newRow("full-width digit") << QString::fromUtf8("０123456789ABCDEF") << false;
    }
    void gatewayEuiFormat() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isGatewayEuiFormat(text), accepted);
    }

    // Every fraction digit is kept: utc is the moment written back in UTC.
    void deviceTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: refused
        QTest::newRow("Z, no fraction") << "2024-05-01T10:00:00Z"
                                        << "2024-05-01T10:00:00Z";
        QTest::newRow("offset") << "2024-05-01T12:00:00+02:00"
                                << "2024-05-01T10:00:00Z";
        // A negative offset is added to reach UTC: 05:30 plus 4:30 is 10:00.
        QTest::newRow("negative offset, 1 digit") << "2024-05-01T05:30:00.5-04:30"
                                                  << "2024-05-01T10:00:00.5Z";
        QTest::newRow("6 digits") << "2024-05-01T10:00:00.123456Z"
                                  << "2024-05-01T10:00:00.123456Z";
        // QDateTime holds milliseconds, so digits beyond the third have to be kept apart from it.
        QTest::newRow("7 digits") << "2024-05-01T10:00:00.1234567Z"
                                  << "2024-05-01T10:00:00.1234567Z";
        QTest::newRow("9 digits, offset") << "2026-12-16T12:00:00.123456789+02:00"
                                          << "2026-12-16T10:00:00.123456789Z";
        // Zeros at the end of the fraction carry no value and are dropped, so equal moments give
        // equal texts.
        QTest::newRow("trailing zeros") << "2024-05-01T10:00:00.500000000Z"
                                        << "2024-05-01T10:00:00.5Z";
        // Without a zone the text does not fix a moment, so no local time is assumed.
        QTest::newRow("no zone") << "2024-05-01T10:00:00"
                                 << "";
        QTest::newRow("empty fraction") << "2024-05-01T10:00:00.Z"
                                        << "";
        QTest::newRow("month 13") << "2024-13-01T10:00:00Z"
                                  << "";
        // ISO 8601 has used 24:00 for the end of a day; it is refused here like any hour above 23.
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z"
                                 << "";
        QTest::newRow("offset hour 24") << "2024-05-01T10:00:00+24:00"
                                        << "";
        QTest::newRow("space separator") << "2024-05-01 10:00:00Z"
                                         << "";
        QTest::newRow("trailing text") << "2024-05-01T10:00:00Zx"
                                       << "";
    }
    void deviceTime() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<ServiceTime> at = parseDeviceTime(text);
        // An empty utc column stands for refusal, so one comparison covers accepted and refused
        // rows.
        QCOMPARE(at.has_value(), !utc.isEmpty());
        // Guards the dereference: a refused row has nothing to write back.
        if (at)
            QCOMPARE(at->utcText(), utc);
    }

    // Stricter than the device times: a fraction is required and the zone must be the letter Z.
    void gatewayTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("6 digits") << "2024-05-01T10:00:00.654321Z"
                                  << "2024-05-01T10:00:00.654321Z";
        QTest::newRow("1 digit") << "2024-05-01T10:00:00.5Z"
                                 << "2024-05-01T10:00:00.5Z";
        QTest::newRow("9 digits") << "2026-12-16T10:00:00.123456789Z"
                                  << "2026-12-16T10:00:00.123456789Z";
        // The count of digits is not capped at nine; all twelve come back.
        QTest::newRow("12 digits") << "2026-12-16T10:00:00.123456789012Z"
                                   << "2026-12-16T10:00:00.123456789012Z";
        QTest::newRow("no fraction") << "2024-05-01T10:00:00Z"
                                     << "";
        // Means the same moment as Z, but the form is refused. parseDeviceTime accepts such an
        // offset.
        QTest::newRow("offset") << "2024-05-01T10:00:00.5+00:00"
                                << "";
        // Every field is in its usual range, so it takes a calendar check to see that April has 30
        // days.
        QTest::newRow("day 31 of April") << "2024-04-31T10:00:00.5Z"
                                         << "";
    }
    void gatewayTime() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<ServiceTime> at = parseGatewayTime(text);
        QCOMPARE(at.has_value(), !utc.isEmpty());
        if (at)
            QCOMPARE(at->utcText(), utc);
    }

    // The moment a display shows: cut to the millisecond, in its offset.
    void timeToDateTime() {
        // The fourth digit is a 9, so rounding would give .124; cutting gives .123. The hour stays
        // 12 because the received offset is kept instead of converting to UTC.
        const std::optional<ServiceTime> at = parseDeviceTime("2026-12-16T12:00:00.123956789+02:00");
        QVERIFY(at);
        QCOMPARE(at->toDateTime().toString(Qt::ISODateWithMs), "2026-12-16T12:00:00.123+02:00");
    }

    void deviceReply_whole() {
        // The device part and the merivaneInfo part end up in one DeviceInfoStruct. One value has
        // a fraction and the other none, and their times use both zone forms.
        const DeviceReply r = readDeviceReply(deviceBody(
            DEVICE, R"({"projectName":"<b>x</b>","siteName":"Pier 3","sensorType":"PELORN","lastValues":[
                {"timestamp":"2024-05-01T10:00:00Z","value":21.5,"alias":"temperature"},
                {"timestamp":"2024-05-01T10:05:00.5+00:00","value":3,"alias":"battery"}]})"));
        // Checked before the dereference below; if it fails, the reader's own reason is printed.
        QVERIFY2(r.info, qPrintable(r.failure));
        const DeviceInfoStruct& info = *r.info;
        // Nothing in the body says this: the reader fills it in itself.
        QCOMPARE(info.gatewayProvider, QStringLiteral("Chirpstack"));
        QCOMPARE(info.lastSeen.utcText(), QStringLiteral("2024-05-01T10:00:00.123456Z"));
        QCOMPARE(info.rssi, QVariant(qlonglong(-97)));
        QCOMPARE(info.snr, QVariant(7.25));
        // Markup in a name is kept character for character, so whoever displays it has to treat it
        // as plain text.
        QCOMPARE(info.projectName, std::optional<QString>(QStringLiteral("<b>x</b>")));
        QCOMPARE(info.siteName, std::optional<QString>(QStringLiteral("Pier 3")));
        QCOMPARE(info.sensorType, std::optional<QString>(QStringLiteral("PELORN")));
        QCOMPARE(info.lastValues.size(), 2);
        // The name comes from the reply's "alias" member.
        QCOMPARE(info.lastValues.at(0).name, QStringLiteral("temperature"));
        QCOMPARE(info.lastValues.at(0).value, 21.5);
        QCOMPARE(info.lastValues.at(1).timestamp.utcText(), QStringLiteral("2024-05-01T10:05:00.5Z"));
    }

    // RSSI and SNR as written: a number without a fraction stays an
    // integer, one with a fraction or an exponent a real.
    void deviceReply_numbersAsReceived_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QVariant>("kept");
        QTest::newRow("integer") << QByteArray("7") << QVariant(qlonglong(7));
        QTest::newRow("negative integer") << QByteArray("-97") << QVariant(qlonglong(-97));
        QTest::newRow("real") << QByteArray("7.25") << QVariant(7.25);
        // As numbers 7 and 7.0 are equal, so the type can be decided only from the literal in the
        // bytes, not from the parsed value.
        QTest::newRow("real with a zero fraction") << QByteArray("7.0") << QVariant(7.0);
        QTest::newRow("exponent") << QByteArray("1e1") << QVariant(10.0);
    }
    // The literal is looked for where the reader found the value: not in a
    // text, another object or a member of the same name elsewhere.
    void deviceReply_numbersAsReceived_amongOthers() {
        // (Plain literals: moc misreads backslashes inside raw strings.)
        const DeviceReply r = readDeviceReply(
            "{\"snr\":1.5,\"result\":{\"x\":{\"snr\":2.5},\"deviceInfo\":{\"note\":\"\\\"snr\\\":3.5,\","
            "\"list\":[{\"snr\":4.5}],\"lastSeenAt\":\"2024-05-01T10:00:00Z\", \"rssi\" : -97 ,"
            "\"sn\\u0072\":7.0}}}");
        QVERIFY2(r.info, qPrintable(r.failure));
        QCOMPARE(r.info->snr, QVariant(7.0));
        // Compared apart from the value because a QVariant holding the integer 7 can compare equal
        // to one holding 7.0.
        QCOMPARE(r.info->snr.userType(), int(QMetaType::Double));
        // Spaces before and after the colon must not hide the literal.
        QCOMPARE(r.info->rssi, QVariant(qlonglong(-97)));
    }
    void deviceReply_numbersAsReceived() {
        QFETCH(QByteArray, written);
        QFETCH(QVariant, kept);
        // The same literal goes into both members, so one row checks RSSI and SNR together.
        const DeviceReply r = readDeviceReply(deviceBody(R"({"lastSeenAt":"2024-05-01T10:00:00Z","rssi":)" +
                                                         written + R"(,"snr":)" + written + "}"));
        QVERIFY2(r.info, qPrintable(r.failure));
        // The type is compared first, since the value comparison that follows may convert between
        // integer and real.
        QCOMPARE(r.info->snr.userType(), kept.userType());
        QCOMPARE(r.info->snr, kept);
        QCOMPARE(r.info->rssi, kept);
    }

    // Parts the reply may lack: the query still succeeds.
    void deviceReply_optionalParts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no merivaneInfo") << deviceBody(DEVICE);
        QTest::newRow("null merivaneInfo") << deviceBody(DEVICE, "null");
        QTest::newRow("empty lastValues") << deviceBody(DEVICE, R"({"projectName":"P","lastValues":[]})");
        // The time is the one part of deviceInfo that cannot be missing; deviceReply_refused has
        // the row without it.
        QTest::newRow("no rssi, no snr") << deviceBody(R"({"lastSeenAt":"2024-05-01T10:00:00Z"})", "{}");
    }
    void deviceReply_optionalParts() {
        QFETCH(QByteArray, body);
        const DeviceReply r = readDeviceReply(body);
        QVERIFY2(r.info, qPrintable(r.failure));
        // These checks hold for all four rows. The project name is left out because one row does
        // supply it.
        QVERIFY(r.info->lastValues.isEmpty());
        QVERIFY(!r.info->siteName);
        QVERIFY(!r.info->sensorType);
    }

    // noResult separates a proper reply that has no record, with result null or missing, from one
    // that is malformed. A failure text is expected in both cases.
    void deviceReply_refused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("noResult");
        QTest::newRow("result null") << QByteArray(R"({"result":null})") << true;
        QTest::newRow("no result") << QByteArray(R"({"message":"x"})") << true;
        QTest::newRow("empty body") << QByteArray("") << false;
        QTest::newRow("not JSON") << QByteArray("<html></html>") << false;
        QTest::newRow("array") << QByteArray("[1]") << false;
        // The gateway reader accepts this same body and hands the text on.
        QTest::newRow("result not an object") << QByteArray(R"({"result":"x"})") << false;
        QTest::newRow("no lastSeenAt") << deviceBody(R"({"rssi":-97})") << false;
        QTest::newRow("lastSeenAt without zone")
            << deviceBody(R"({"lastSeenAt":"2024-05-01T10:00:00"})") << false;
        // A number in quotes is not converted: a member may be missing, but if present it must
        // have the right type.
        QTest::newRow("rssi as text")
            << deviceBody(R"({"lastSeenAt":"2024-05-01T10:00:00Z","rssi":"-97"})") << false;
        QTest::newRow("project as number") << deviceBody(DEVICE, R"({"projectName":5})") << false;
        // A single faulty entry refuses the whole reply, instead of being skipped.
        QTest::newRow("value without timestamp")
            << deviceBody(DEVICE, R"({"lastValues":[{"value":1}]})") << false;
        QTest::newRow("lastValues not an array") << deviceBody(DEVICE, R"({"lastValues":{}})") << false;
        // The body is valid JSON and 22 bytes over the cap. Its result is null, so a reader that
        // looked inside would set noResult; false shows that the size decides first.
        QTest::newRow("over the cap")
            << QByteArray("{\"result\":null,\"p\":\"") + QByteArray(MAX_REPLY_BYTES, 'x') + QByteArray("\"}")
            << false;
    }
    void deviceReply_refused() {
        QFETCH(QByteArray, body);
        QFETCH(bool, noResult);
        const DeviceReply r = readDeviceReply(body);
        QVERIFY(!r.info);
        QVERIFY(!r.failure.isEmpty());
        QCOMPARE(r.noResult, noResult);
    }

    // Looser than the device reader: whatever stands in gatewaysInfo comes back in its own type,
    // and a missing or null part still counts as success with an invalid value.
    void gatewayReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("lastSeen");
        const QString at = QStringLiteral("2024-05-01T10:00:00.123456Z");
        QTest::newRow("time") << QByteArray(R"({"result":{"gatewaysInfo":"2024-05-01T10:00:00.123456Z"}})")
                              << true << QVariant(at);
        QTest::newRow("result null") << QByteArray(R"({"result":null})") << true << QVariant();
        QTest::newRow("no gatewaysInfo") << QByteArray(R"({"result":{"gwEui":"x"}})") << true << QVariant();
        // A result that is itself a text is returned as the value, without looking for a member in
        // it.
        QTest::newRow("result a text")
            << QByteArray(R"({"result":"x"})") << true << QVariant(QStringLiteral("x"));
        // Kept as the integer received, neither refused nor turned into text.
        QTest::newRow("time a number")
            << QByteArray(R"({"result":{"gatewaysInfo":5}})") << true << QVariant(qlonglong(5));
        // This row and the next fail because there is no JSON to read.
        QTest::newRow("not JSON") << QByteArray("nope") << false << QVariant();
        QTest::newRow("empty") << QByteArray() << false << QVariant();
    }
    void gatewayReply() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QVariant, lastSeen);
        const GatewayReply r = readGatewayReply(body);
        QCOMPARE(r.ok, ok);
        // Two invalid QVariants compare equal, so rows without a time need no branch of their own.
        QCOMPARE(r.lastSeen, lastSeen);
    }
};

QTEST_GUILESS_MAIN(TstRazaRarizivReplies)
#include "tst_razaRarizivReplies.moc"
