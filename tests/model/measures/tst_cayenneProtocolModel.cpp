/*
 * Checks the decoding of Cayenne payloads, from the facts kept for each unit up to whole payloads.
 * The lower tests look up units and turn raw bytes into integers; the upper two walk a payload
 * item by item, each a channel byte, a type byte and as many value bytes as the type calls for.
 * Both payload tests compare records as text through describe(). Warnings are either announced
 * word for word before the call or muted by a logging rule. That rule holds for the whole process,
 * so it is lifted again before the next check can leave the function.
 */
#include "model/CayenneProtocolModel.h"
#include "text/NumberText.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace CayenneProtocolModel;

namespace {

// "channel,unit,value" with the value in the number text form, so a NaN, a
// sign or a lost digit shows in the failure message.
QStringList describe(const QList<CayenneFormat>& records) {
    // As text, two NaN values compare equal, which the numbers themselves would not.
    QStringList out;
    // Unit and value go into one arg() call and are filled in together, so a percent sign in the
    // unit could not be taken for a placeholder.
    for (const CayenneFormat& r : records)
        out << QStringLiteral("%1,%2,%3").arg(r.channel).arg(r.unit, numberQText(r.data));
    return out;
}

// ignoreMessage() compares a plain string with the whole warning, so these texts must match the
// model's to the character. This one is expected when a single byte is left where a channel and a
// type are due.
const char* const SIZE_1 = "Cayenne: Error frame has incorrect size - 1";
// Expected when the channel and type are there but fewer value bytes follow than the unit needs.
const char* const SIZE_2 = "Cayenne: Error frame has incorrect size - 2";
const char* const NO_MASK = "getUnitByteSize : Error Mask does not exist, please add it";
const char* const NO_SCALE = "getScalingFactor : Error Scaling factor does not exist, please add it";
const char* const NO_NAME = "getUnitName : Error unit name does not exist, please add it";
const char* const NO_SIGN = "getUnitSign : Error unit sign does not exist, please add it";

} // namespace

// Qt Test calls the slot ending in _data first and then runs its partner once for each row, so the
// two names must be changed together.
class TestCayenneProtocolModel : public QObject {
    Q_OBJECT
private slots:
    void knownUnits_data();
    void knownUnits();
    void unknownUnits_data();
    void unknownUnits();
    void convertArrayIntoInt_data();
    void convertArrayIntoInt();
    void decode_data();
    void decode();
    void bulkWalkMatchesRecords_data();
    void bulkWalkMatchesRecords();
};

void TestCayenneProtocolModel::knownUnits_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("scalingFactor");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sign");
    // A qint64, since the four-byte sentinel 0xFFFFFFFF does not fit an int.
    QTest::addColumn<qint64>("sentinel");

    // Plain ints, because a fetched value must have the very type its column was declared with.
    const int S = unitSignIndex::SIGNED;
    const int U = unitSignIndex::UNSIGNED;
    struct Row {
        int unit, bytes, factor;
        const char* name;
        int sign;
        qint64 sentinel;
    };
    // The sentinel follows from size and sign: all bits set for an unsigned unit, the largest
    // positive number for a signed one. Two bytes give 0xFFFF for MILLI_AMP and 0x7FFF for
    // DEGREES_CELSIUS. A new row has to keep to this.
    const Row rows[] = {
        {measureUnit::WATCHDOG_UNIT, 1, 1, "WATCHDOG_UNIT", U, 0xFF},
        {measureUnit::ERROR_CODE_UNIT, 1, 1, "ERROR_CODE_UNIT", U, 0xFF},
        {measureUnit::MILLI_OHM, 3, 1, "MILLI_OHM", U, 0xFFFFFF},
        {measureUnit::MILLI_VOLT, 3, 1000, "MILLI_VOLT", S, 0x7FFFFF},
        {measureUnit::MILLI_AMP, 2, 1000, "MILLI_AMP", U, 0xFFFF},
        {measureUnit::DEGREES_CELSIUS, 2, 10, "DEGREES_CELSIUS", S, 0x7FFF},
        {measureUnit::DEGREES, 3, 1000, "DEGREES", S, 0x7FFFFF},
        {measureUnit::MILLI_METER, 3, 10000, "MILLI_METER", U, 0xFFFFFF},
        {measureUnit::RELATIVE_HUMIDITY, 1, 2, "RELATIVE_HUMIDITY", U, 0xFF},
        {measureUnit::KILO_PASCALE, 3, 1000, "KILO_PASCALE", U, 0xFFFFFF},
        {measureUnit::PERCENT, 1, 1, "PERCENT", U, 0xFF},
        {measureUnit::HARD_FAULT, 1, 1, "HARD_FAULT", U, 0xFF},
        {measureUnit::FRAME_NUMBER, 4, 1, "FRAME_NUMBER", U, 0xFFFFFFFF},
        {measureUnit::DOWNLINK_STATUS, 1, 1, "DOWNLINK_STATUS", U, 0xFF},
        {measureUnit::MICRO_AMP_HOUR, 3, 1, "MICRO_AMP_HOUR", U, 0xFFFFFF},
        {measureUnit::DEGREES_X, 3, 1000, "DEGREES_X", S, 0x7FFFFF},
        {measureUnit::DEGREES_Y, 3, 1000, "DEGREES_Y", S, 0x7FFFFF},
        {measureUnit::DEGREES_Z, 3, 1000, "DEGREES_Z", S, 0x7FFFFF},
        {measureUnit::METER, 3, 10000, "METER", U, 0xFFFFFF},
        {measureUnit::HERTZ, 3, 1000, "HERTZ", U, 0xFFFFFF},
        {measureUnit::MILLI_VOLT_0_01, 3, 100, "MILLI_VOLT", S, 0x7FFFFF},
        {measureUnit::VOLUMETRIC_WATER_CONTENT, 2, 100, "VOLUMETRIC_WATER_CONTENT", U, 0xFFFF},
        {measureUnit::MILLI_SIEMENS_PER_CM, 2, 100, "MILLI_SIEMENS_PER_CM", U, 0xFFFF},
        {measureUnit::PERMITIVITY, 2, 100, "PERMITIVITY", U, 0xFFFF},
    };
    // The number is part of the row name because MILLI_VOLT and MILLI_VOLT_0_01 report the same
    // unit name.
    for (const Row& r : rows)
        QTest::addRow("%d %s", r.unit, r.name)
            << r.unit << r.bytes << r.factor << QString::fromLatin1(r.name) << r.sign << r.sentinel;
}

void TestCayenneProtocolModel::knownUnits() {
    QFETCH(int, unit);
    QFETCH(int, byteSize);
    QFETCH(int, scalingFactor);
    QFETCH(QString, name);
    QFETCH(int, sign);
    QFETCH(qint64, sentinel);

    QCOMPARE(getUnitByteSize(unit), byteSize);
    QCOMPARE(getScalingFactor(unit), scalingFactor);
    QCOMPARE(getUnitName(unit), name);
    QCOMPARE(getUnitSign(unit), sign);
    QCOMPARE(getMaximumByteValue(unit), sentinel);
}

void TestCayenneProtocolModel::unknownUnits_data() {
    QTest::addColumn<int>("unit");
    // 17 is the type 0x11 that the decode rows use as unknown, and 31 and 33 lie on either side of
    // PERMITIVITY (0x20). -1 and 256 do not fit a byte and must not be wrapped round to one.
    for (int unit : {0, 1, 17, 26, 31, 33, 255, -1, 256})
        QTest::addRow("%d", unit) << unit;
}

void TestCayenneProtocolModel::unknownUnits() {
    QFETCH(int, unit);

    // Each warning is announced just before the call that logs it. An announced message that never
    // comes fails the test, so this checks the warning as well as the returned fallback.
    QTest::ignoreMessage(QtWarningMsg, NO_MASK);
    QCOMPARE(getUnitByteSize(unit), 0);
    QTest::ignoreMessage(QtWarningMsg, NO_SCALE);
    QCOMPARE(getScalingFactor(unit), 0);
    QTest::ignoreMessage(QtWarningMsg, NO_NAME);
    QCOMPARE(getUnitName(unit), QStringLiteral("UNKNOWN"));
    QTest::ignoreMessage(QtWarningMsg, NO_SIGN);
    QCOMPARE(getUnitSign(unit), int(unitSignIndex::UNKNOWN_SIGN));

    // Muted here, so the test does not settle which warnings the sentinel lookup logs on its way
    // to 0.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.cayenne.warning=false"));
    const qint64 sentinel = getMaximumByteValue(unit);
    // The rules are cleared before the comparison: a failing QCOMPARE returns at once, and a rule
    // left behind would swallow the warnings that later rows wait for.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(sentinel, qint64(0));
}

void TestCayenneProtocolModel::convertArrayIntoInt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("expected");

    // The same two bytes FFFF are -1 here and 65535 for the unsigned MILLI_AMP below; the unit's
    // sign alone decides.
    QTest::newRow("signed -1") << QByteArray::fromHex("FFFF") << int(measureUnit::DEGREES_CELSIUS)
                               << qint64(-1);
    QTest::newRow("signed largest") << QByteArray::fromHex("7FFF") << int(measureUnit::DEGREES_CELSIUS)
                                    << qint64(32767);
    QTest::newRow("signed smallest") << QByteArray::fromHex("8000") << int(measureUnit::DEGREES_CELSIUS)
                                     << qint64(-32768);
    // Three bytes have to be sign-extended from bit 23: FFFFFE is 16777214 as read, less 16777216
    // gives -2.
    QTest::newRow("signed 3 bytes") << QByteArray::fromHex("FFFFFE") << int(measureUnit::MILLI_VOLT)
                                    << qint64(-2);
    // 0x01 * 65536 + 0xE2 * 256 + 0x40 = 123456; read from the other end the result would differ.
    QTest::newRow("signed 3 bytes, first byte most significant")
        << QByteArray::fromHex("01E240") << int(measureUnit::DEGREES_X) << qint64(123456);
    QTest::newRow("unsigned all ones")
        << QByteArray::fromHex("FFFF") << int(measureUnit::MILLI_AMP) << qint64(65535);
    QTest::newRow("unsigned 4 bytes")
        << QByteArray::fromHex("FFFFFFFF") << int(measureUnit::FRAME_NUMBER) << qint64(4294967295LL);
    // RADIAN is not among the known units above, so no sign applies and the bits are taken as
    // unsigned.
    QTest::newRow("unknown unit as read")
        << QByteArray::fromHex("FFFF") << int(measureUnit::RADIAN) << qint64(65535);
    QTest::newRow("no bytes") << QByteArray() << int(measureUnit::MILLI_AMP) << qint64(0);
}

void TestCayenneProtocolModel::convertArrayIntoInt() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, unit);
    QFETCH(qint64, expected);

    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.cayenne.warning=false"));
    // The namespace is spelled out because inside this slot the bare name would find the slot
    // itself.
    const qint64 value = CayenneProtocolModel::convertArrayIntoInt(bytes, unit);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(value, expected);
}

void TestCayenneProtocolModel::decode_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("consoleLines");

    // A payload that decodes to its end; the console lines are the warnings it must log on the
    // way.
    auto row = [](const char* name, const char* hex, const QStringList& expected,
                  const QStringList& console = {}) {
        QTest::newRow(name) << QByteArray::fromHex(hex) << true << expected << console;
    };
    // A payload that breaks off. It yields no records at all, not even those complete before the
    // break, and logs one warning.
    auto cut = [](const char* name, const char* hex, const char* console) {
        QTest::newRow(name) << QByteArray::fromHex(hex) << false << QStringList()
                            << QStringList{QString::fromLatin1(console)};
    };

    // Channel 01, type 07, value 00FB: 251 / 10 = 25.1.
    row("celsius", "010700FB", {"1,DEGREES_CELSIUS,25.1"});
    row("celsius negative", "0107FF9C", {"1,DEGREES_CELSIUS,-10.0"});
    row("celsius -1 raw", "0107FFFF", {"1,DEGREES_CELSIUS,-0.1"});
    // The sentinel is matched on the raw number before scaling and gives NaN, not 3276.7. Its
    // neighbour 8000 is an ordinary value, -32768 / 10.
    row("celsius sentinel", "01077FFF", {"1,DEGREES_CELSIUS,nan"});
    row("celsius most negative", "01078000", {"1,DEGREES_CELSIUS,-3276.8"});
    row("milliamp", "02061000", {"2,MILLI_AMP,4.096"});
    row("milliamp sentinel", "0206FFFF", {"2,MILLI_AMP,nan"});
    row("frame number", "000E0000002A", {"0,FRAME_NUMBER,42.0"});
    row("frame number sentinel", "000EFFFFFFFF", {"0,FRAME_NUMBER,nan"});
    row("millivolt negative", "0305FFFFFE", {"3,MILLI_VOLT,-0.002"});
    row("millivolt sentinel", "03057FFFFF", {"3,MILLI_VOLT,nan"});
    row("millimetre", "04090186A0", {"4,MILLI_METER,10.0"});
    // 0x91 is 145, and a factor of 2 makes that 72.5.
    row("humidity halves", "010A91", {"1,RELATIVE_HUMIDITY,72.5"});
    row("humidity sentinel", "010AFF", {"1,RELATIVE_HUMIDITY,nan"});
    // FFFF9C is -100, divided by 100 and not by the 1000 of type 05, though both carry the same
    // name.
    row("millivolt 0.01 keeps the millivolt name", "0117FFFF9C", {"1,MILLI_VOLT,-1.0"});
    row("permittivity", "01201234", {"1,PERMITIVITY,46.6"});
    row("downlink status is a plain number", "090F02", {"9,DOWNLINK_STATUS,2.0"});
    row("channel 255", "FF0C64", {"255,PERCENT,100.0"});
    row("several items in payload order", "010700FB0206100003057FFFFF",
        {"1,DEGREES_CELSIUS,25.1", "2,MILLI_AMP,4.096", "3,MILLI_VOLT,nan"});
    // The size of an unknown type counts as 0, so the walk goes on right after its two header
    // bytes: 0111 gives NaN and 010700FB is read as the next item. Three warnings are expected,
    // and the one about the sign is not among them.
    row("unknown type takes its header only", "0111010700FB", {"1,UNKNOWN,nan", "1,DEGREES_CELSIUS,25.1"},
        {NO_MASK, NO_SCALE, NO_NAME});
    row("unknown type last", "0511", {"5,UNKNOWN,nan"}, {NO_MASK, NO_SCALE, NO_NAME});
    row("empty payload", "", {});
    cut("lone trailing byte", "010700FB02", SIZE_1);
    cut("single byte", "01", SIZE_1);
    // Type 05 needs three value bytes and only 00 01 are left.
    cut("value cut short", "01050001", SIZE_2);
    // The first item is whole, yet the payload as a whole is refused.
    cut("second value cut short", "010700FB020610", SIZE_2);
}

void TestCayenneProtocolModel::decode() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, complete);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, consoleLines);

    // Has to come before the decoding, as only messages logged after the announcement are matched.
    for (const QString& line : consoleLines)
        QTest::ignoreMessage(QtWarningMsg, line.toLatin1().constData());
    const auto records = process_cayenne_bytes(payload);
    // Also guards the dereference below: on a mismatch the function returns here.
    QCOMPARE(records.has_value(), complete);
    if (complete)
        QCOMPARE(describe(*records), expected);
}

void TestCayenneProtocolModel::bulkWalkMatchesRecords_data() {
    QTest::addColumn<QByteArray>("payload");
    // Four items, one fewer than the five leftovers put into the vector, so an entry that was not
    // cleared would show up as an extra record.
    QTest::newRow("values and sentinels") << QByteArray::fromHex("010700FB0206FFFF0117FFFF9C000E0000002A");
    QTest::newRow("unknown type") << QByteArray::fromHex("0111010700FB");
    QTest::newRow("cut short") << QByteArray::fromHex("010700FB01050001");
}

void TestCayenneProtocolModel::bulkWalkMatchesRecords() {
    QFETCH(QByteArray, payload);

    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.cayenne.warning=false"));
    const auto records = process_cayenne_bytes(payload);
    // Filled with leftovers to show that the walk starts afresh.
    std::vector<DecodedItem> items(5, DecodedItem{7, 7, 7, 7, true});
    // The same payload goes through the second entry point, which fills a vector owned by the
    // caller and reports completeness as a bool.
    const bool complete =
        decodePayload(reinterpret_cast<const uchar*>(payload.constData()), payload.size(), items);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(complete, records.has_value());
    // After a cut only the two verdicts are compared; what the vector then holds is left open.
    if (!complete)
        return;
    // Items are turned into records, so that name, scaling and NaN handling must agree too, not
    // just the raw numbers.
    QList<CayenneFormat> fromItems;
    for (const DecodedItem& item : items)
        fromItems.append(CayenneFormat{item.channel, QString(unitNameText(item.unit)), item.value()});
    QCOMPARE(describe(fromItems), describe(*records));
}

// Runs without an application object. The moc include after it is needed because the Q_OBJECT
// class lives in a .cpp file.
QTEST_APPLESS_MAIN(TestCayenneProtocolModel)
#include "tst_cayenneProtocolModel.moc"
