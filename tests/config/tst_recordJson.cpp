// The board records as JSON: every field under its record name, numbers as
// the record holds them, and null where a value is absent or not finite.
#include "config/RecordJson.h"

#include <QJsonDocument>
#include <QtTest>
#include <limits>

namespace {
// Both constants stand for a measurement that did not come out as a number. JSON has no notation
// for either, so the rows below expect null wherever one of them goes in.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Anything that is not an array goes through toObject(), which gives an empty object for a text, a
// number or null. Such a value would therefore print as {}, so only records and lists of records
// belong here.
QByteArray compact(const QJsonValue& v) {
    return (v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
        .toJson(QJsonDocument::Compact);
}

DefaultParameters identity() {
    DefaultParameters p;
    p.PCB_revision = "4.2";
    p.Software_revision = "1.2";
    p.Software_hash = "a1b2c3";
    p.DevEUI = "0011223344556677";
    p.RtcTime = 15;
    p.ExternalFlashSize = "8 MB";
    p.ExternalFlashOccupiedSpace = "3 %";
    return p;
}

// A vibrating-wire channel as read from a board.
GenericParameters boardChannel() {
    GenericParameters p;
    p.configNumber = 253;
    p.channel = 1;
    p.type = channelTypeEnum::UART;
    p.rawUnit = measurementUnitEnum::HERTZ;
    p.category = 0;
    p.powerSupply = PowerSupplyEnum::POWER_5V;
    p.conversionType = conversionTypeEnum::EQUATION;
    p.conversionUnit = measurementUnitEnum::DEGREES_CELSIUS;
    // The four values come out under the keys a to d in list order. 0.0 must equal a plain 0 in
    // the expected JSON, and 1e-05 and 1e+16 must stay numbers at both ends of the scale.
    p.equation = {NumberValue::real(0.0), NumberValue::real(1e-05), NumberValue::real(-2.5),
                  NumberValue::real(1e+16)};
    p.extraParameters = {NumberValue::real(1650.0), NumberValue::real(2700.5)};
    return p;
}

// An edited channel: whole defaults, typed texts, values that are not finite.
GenericParameters editedChannel() {
    // Fields not set here keep the defaults of GenericParameters, and the "edited channel" row
    // pins them: configNumber -1, type 2, rawUnit 1, and null for the conversionUnit that has no
    // value.
    GenericParameters p;
    p.channel = 2;
    // One value of each kind: a whole number gives 25, NaN and minus infinity give null, and the
    // typed "1,5" stays a JSON string with its comma instead of being turned into 1.5.
    p.equation = {NumberValue::whole(25), NumberValue::real(notANumber), NumberValue::text("1,5"),
                  NumberValue::real(-infinity)};
    p.extraParameters = {NumberValue::text("1650"), NumberValue::whole(2700)};
    return p;
}

// The mode is the only optional field. With std::nullopt the key sendingMode must still be present
// and hold null, since an object without the key would not equal the expected one.
SendingParameters sending(std::optional<int> mode) {
    SendingParameters p;
    p.sendingMode = mode;
    p.devEui = "0011223344556677";
    p.appEui = "70B3D57ED0000000";
    p.appKey = "00112233445566778899AABBCCDDEEFF";
    p.activationMode = "OTAA";
    p.serverIp = "10.0.0.1";
    p.serverPort = "1700";
    return p;
}

DoMeasureType measure(double raw, double converted) {
    DoMeasureType m;
    m.channel = 1;
    m.category = 14;
    m.rawData = raw;
    m.rawUnit = measurementUnitEnum::MILLI_OHM;
    m.convetedData = converted;
    m.conversionUnit = measurementUnitEnum::DEGREES_CELSIUS;
    return m;
}
} // namespace

class TestRecordJson : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs the JSON a writer made with the text it should equal. The line breaks and
    // indentation inside the raw strings fall between JSON tokens, where the parser ignores them,
    // so they can be laid out freely. Enum fields are expected as their integers, for example UART
    // as 4 and HERTZ as 22.
    void writers_data() {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("identity") << QJsonValue(toJson(identity()))
                                  << QByteArray(R"({"PCB_revision":"4.2","Software_revision":"1.2",
                                     "Software_hash":"a1b2c3","DevEUI":"0011223344556677","RtcTime":15,
                                     "ExternalFlashSize":"8 MB","ExternalFlashOccupiedSpace":"3 %"})");
        QTest::newRow("channel from the board")
            << QJsonValue(toJson(boardChannel()))
            << QByteArray(
                   R"({"configNumber":253,"channel":1,"type":4,"rawUnit":22,"category":0,"powerSupply":3,
                 "conversionType":5,"conversionUnit":7,"equation":{"a":0,"b":1e-05,"c":-2.5,"d":1e+16},
                 "extraParameters":[1650,2700.5]})");
        QTest::newRow("edited channel")
            << QJsonValue(toJson(editedChannel()))
            << QByteArray(R"({"configNumber":-1,"channel":2,"type":2,"rawUnit":1,"category":0,"powerSupply":0,
                 "conversionType":0,"conversionUnit":null,"equation":{"a":25,"b":null,"c":"1,5","d":null},
                 "extraParameters":["1650",2700]})");
        // The expected text is put together from the single-record output, so this row checks only
        // the wrapping and the order. The two rows above check the fields themselves.
        QTest::newRow("channel list")
            << QJsonValue(toJson(QList<GenericParameters>{boardChannel(), editedChannel()}))
            << "[" + compact(toJson(boardChannel())) + "," + compact(toJson(editedChannel())) + "]";
        QTest::newRow("no channels") << QJsonValue(toJson(QList<GenericParameters>{})) << QByteArray("[]");
        QTest::newRow("sending over 4G")
            << QJsonValue(toJson(sending(1)))
            << QByteArray(R"({"sendingMode":1,"devEui":"0011223344556677","appEui":"70B3D57ED0000000",
                 "appKey":"00112233445566778899AABBCCDDEEFF","activationMode":"OTAA","serverIp":"10.0.0.1",
                 "serverPort":"1700"})");
        QTest::newRow("sending without a mode")
            << QJsonValue(toJson(sending(std::nullopt)))
            << QByteArray(R"({"sendingMode":null,"devEui":"0011223344556677","appEui":"70B3D57ED0000000",
                 "appKey":"00112233445566778899AABBCCDDEEFF","activationMode":"OTAA","serverIp":"10.0.0.1",
                 "serverPort":"1700"})");
        QTest::newRow("measure")
            << QJsonValue(toJson(measure(109124.1172, 23.699)))
            << QByteArray(
                   R"({"channel":1,"category":14,"rawData":109124.1172,"rawUnit":4,"convetedData":23.699,
                 "conversionUnit":7})");
        // The second measure has an infinite raw value beside a finite 1.0: only rawData may
        // become null, and the converted value must survive as 1.
        QTest::newRow("overflowed measure")
            << QJsonValue(
                   toJson(QList<DoMeasureType>{measure(notANumber, notANumber), measure(infinity, 1.0)}))
            << QByteArray(R"([{"channel":1,"category":14,"rawData":null,"rawUnit":4,"convetedData":null,
                 "conversionUnit":7},{"channel":1,"category":14,"rawData":null,"rawUnit":4,"convetedData":1,
                 "conversionUnit":7}])");
    }
    void writers() {
        QFETCH(QJsonValue, json);
        QFETCH(QByteArray, expected);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(expected, &error);
        // A typing error in an expected text would otherwise leave an empty document, and the
        // comparison below would blame the writer for it.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // Compared as values: a NaN kept as a number would print as null too.
        const QJsonValue wanted = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        // Objects compare by key and value, so the order in which a writer inserts its fields does
        // not matter. The compact text is there for the failure message only.
        QVERIFY2(json == wanted, compact(json).constData());
    }
};

// Nothing here draws or opens a window, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestRecordJson)
#include "tst_recordJson.moc"
