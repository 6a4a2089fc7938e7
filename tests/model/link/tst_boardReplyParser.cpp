/*
 * Feeds literal reply texts to the parsers for the board's serial replies and compares the fields
 * they return, then checks the command lines built in the other direction. Good replies are tested
 * parser by parser. Bad ones share one table: each row carries a parser number, a reply and a
 * piece of the expected message, and parse() picks the parser. A bad reply must end in a
 * ProtocolError that names the field, so that a wrong number is not taken over silently. No port
 * or board is involved, and the tests pass no state to one another.
 */
#include "model/link/BoardReplyParser.h"
#include "model/link/Crc16.h"
#include "model/link/SerialErrors.h"

#include <QtTest>
#include <cmath>

using namespace BoardReply;

namespace {
// A complete, valid reply that other rows alter by replacing exact pieces of it. A changed
// revision, DevEUI or wakeup text must be changed in those calls as well, because
// QByteArray::replace() does nothing when it finds no match. One line uses "=" and the others ":",
// so both separators are covered.
const QByteArray kDebugReply = "PCB revision = 3.7\n"
                               "Software revision: v1.2-5-ab12cd-dirty\n"
                               "DevEUI: 70B3D57ED0041A2B\n"
                               "External flash size: 8 MB\n"
                               "External flash occupied space: 12 %\n"
                               "Wakeup period: 1h 30m 0s\n";

// Works on a copy of the good reply, so that the replaced value is the only thing that can make
// the parser fail. The default wakeup text equals the one already there and changes nothing.
QByteArray debugWith(const QByteArray& software, const QByteArray& wakeup = "1h 30m 0s") {
    QByteArray r = kDebugReply;
    r.replace("v1.2-5-ab12cd-dirty", software);
    r.replace("1h 30m 0s", wakeup);
    return r;
}

// The order is fixed: malformedReplies_data() writes some of these as plain 0 to 3.
enum Command { READ_DEBUG, READ_CONFIG, SENDING_INFO, MEASURES };

// The parsed result is dropped, since the callers wait for the exception alone. The default branch
// takes MEASURES.
void parse(int command, const QByteArray& reply) {
    switch (command) {
    case READ_DEBUG:
        parseReadDebug(reply);
        break;
    case READ_CONFIG:
        parseBoardConfig(reply);
        break;
    case SENDING_INFO:
        parseSendingInfo(reply);
        break;
    default:
        parseMeasures(reply);
    }
}
} // namespace

// Numbers that a lenient reader would take: each makes the read fail.
static void numberFaultRows() {
    // The hours fit into 64 bits, but sixty times as many do not, so the range has to be checked
    // before or during the multiplication and not on its result.
    QTest::newRow("wakeup hours overflow the minutes")
        << int(READ_DEBUG) << debugWith("v1.2-5-ab", "9223372036854775000h 0m 0s")
        << "Wakeup period out of range";
    // Here the number itself cannot be held in 64 bits. The message is still about the range, not
    // about an unreadable value.
    QTest::newRow("wakeup hours beyond 64 bits")
        << int(READ_DEBUG) << debugWith("v1.2-5-ab", "999999999999999999999h 30m 0s")
        << "Wakeup period out of range";
    // 35791394 hours are 2147483640 minutes; 7 more reach the largest int and 8 go one beyond. The
    // row "largest" in wakeupPeriod_data() is the neighbour that must still pass.
    QTest::newRow("wakeup one minute beyond int")
        << int(READ_DEBUG) << debugWith("v1.2-5-ab", "35791394h 8m 0s") << "Wakeup period out of range";
    QTest::newRow("wakeup minutes beyond int")
        << int(READ_DEBUG) << debugWith("v1.2-5-ab", "0h 2147483648m 0s") << "Wakeup period out of range";
    // Seconds do not count towards the period but still have to be a readable number. The largest
    // 64-bit value passes in wakeupPeriod_data(), while this one does not fit.
    QTest::newRow("wakeup seconds beyond 64 bits")
        << int(READ_DEBUG) << debugWith("v1.2-5-ab", "1h 30m 99999999999999999999s")
        << "Wakeup period out of range";
    // A reader that drops a leading plus and then converts the rest would take this as -5.
    QTest::newRow("config plus minus")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nchannel = +-5\n") << "channel";
    QTest::newRow("config beyond int")
        << int(READ_CONFIG) << QByteArray("configNumber = 2147483648\n") << "configNumber";
    // With automatic detection of the base this would be read as 22, a unit that other rows use as
    // valid.
    QTest::newRow("config hexadecimal")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nrawUnit = 0x16\n") << "rawUnit";
    QTest::newRow("config real as integer")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\ntype = 2.0\n") << "type";
    // The usual C and C++ conversions accept "inf" and "nan" as real numbers, so they have to be
    // refused separately.
    QTest::newRow("parameter inf") << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter1 = inf\n")
                                   << "parameter1";
    QTest::newRow("parameter nan") << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter2 = nan\n")
                                   << "parameter2";
    QTest::newRow("parameter minus infinity")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter1 = -infinity\n") << "parameter1";
    QTest::newRow("parameter decimal comma")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter1 = 1650,5\n") << "parameter1";
    QTest::newRow("parameter digit separator")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter1 = 1_650\n") << "parameter1";
    // Too large for a double, so a conversion without a range check would give infinity.
    QTest::newRow("parameter overflow")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nparameter1 = 1e999\n") << "parameter1";
    // This differs from the equation in boardConfigEdges(), which does not fit the pattern and is
    // passed over. Here the doubled sign must make the whole read fail.
    QTest::newRow("equation coefficient with two signs")
        << int(READ_CONFIG) << QByteArray("configNumber = 0\nequation = 0*x^3 + 0*x^2 + --1*x + 0\n")
        << "equation";
    QTest::newRow("measure plus minus") << int(MEASURES) << QByteArray("1,0,+-4,6,4.5,6\n") << "rawData";
    QTest::newRow("measure channel plus minus")
        << int(MEASURES) << QByteArray("+-1,0,4.5,6,4.5,6\n") << "channel";
    QTest::newRow("measure inf") << int(MEASURES) << QByteArray("1,0,inf,6,4.5,6\n") << "rawData";
    // Both values are bad and the message names the first. A NaN in the result stands for "ovf",
    // so the word "nan" must not produce one too.
    QTest::newRow("measure nan") << int(MEASURES) << QByteArray("1,0,nan,6,nan,6\n") << "rawData";
    QTest::newRow("measure converted minus infinity")
        << int(MEASURES) << QByteArray("1,0,4.5,6,-infinity,6\n") << "convertedData";
    QTest::newRow("measure converted nan")
        << int(MEASURES) << QByteArray("1,0,4.5,6,nan,6\n") << "convertedData";
    // Just the lower-case "ovf" marks an overflow; in capitals it is an unreadable number.
    QTest::newRow("measure overflow in capitals")
        << int(MEASURES) << QByteArray("1,0,OVF,6,ovf,6\n") << "rawData";
    // Blanks around a field are allowed, as measures() shows, but not within the number.
    QTest::newRow("measure blank inside") << int(MEASURES) << QByteArray("1,0,4 .5,6,4.5,6\n") << "rawData";
    // 4294967302 is 2 to the power of 32 plus 6. Cut down to 32 bits it would turn into 6, a valid
    // unit.
    QTest::newRow("measure unit beyond int")
        << int(MEASURES) << QByteArray("1,0,4.5,4294967302,4.5,6\n") << "rawUnit";
}

class TestBoardReplyParser : public QObject {
    Q_OBJECT
private slots:
    void crc() {
        // 0x29B1 is the published check value of this CRC variant for the digits 1 to 9.
        QCOMPARE(crc16CcittFalse(QByteArray("123456789")), uint16_t(0x29B1));
        // The frame is the text, a blank and the CRC as four upper-case hexadecimal digits.
        QCOMPARE(frameCommand("read debug"), QByteArray("read debug 89CF"));
        // With no bytes to work on, the CRC keeps its starting value FFFF. The blank in front is
        // therefore not part of the sum.
        QCOMPARE(frameCommand(""), QByteArray(" FFFF"));
    }

    void resultCode_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("plain") << QByteArray("0\n") << 0;
        // Blanks and line ends around the code are dropped before it is read.
        QTest::newRow("crlf") << QByteArray(" 18\r\n") << 18;
        QTest::newRow("negative") << QByteArray("-1\n") << -1;
        QTest::newRow("plus") << QByteArray("+20\n") << 20;
    }
    void resultCode() {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QCOMPARE(parseResultCode(text.toStdString()), code);
    }

    void badResultCode_data() {
        QTest::addColumn<QByteArray>("text");
        // The whole text has to be one number. A reader that stopped at the first line would
        // report success here.
        QTest::newRow("text behind the code") << QByteArray("0\nunexpected text\n");
        QTest::newRow("empty") << QByteArray("\n");
        QTest::newRow("word") << QByteArray("ok\n");
        QTest::newRow("plus minus") << QByteArray("+-5\n");
        QTest::newRow("two signs") << QByteArray("--5\n");
        QTest::newRow("hexadecimal") << QByteArray("0x10\n");
        QTest::newRow("real") << QByteArray("0.0\n");
        QTest::newRow("inf") << QByteArray("inf\n");
        QTest::newRow("blank inside") << QByteArray("1 8\n");
        QTest::newRow("beyond int") << QByteArray("2147483648\n");
    }
    void badResultCode() {
        QFETCH(QByteArray, text);
        try {
            parseResultCode(text.toStdString());
            // QFAIL returns from the function and throws nothing, so the handler below does not
            // see it. An exception of another type passes the handler and fails the test.
            QFAIL("no failure");
        } catch (const ProtocolError& e) {
            QVERIFY(QString(e.what()).contains("Result code"));
        }
    }

    // Only a readable non-zero code is a failed erase; silence and garbage
    // are not, since a board slow to answer still erases.
    void eraseFlashReply_data() {
        QTest::addColumn<QByteArray>("reply");
        // -1 is a code that a row expects as a failure, so the mark for "no failure" has to be a
        // number outside the codes used.
        QTest::addColumn<int>("failure"); // -100: no failure
        QTest::newRow("success") << QByteArray("Flash erased\r\nerrorCode: 0\r\n") << -100;
        QTest::newRow("board error") << QByteArray("errorCode: 18\r\n") << 18;
        QTest::newRow("no reply") << QByteArray() << -100;
        QTest::newRow("no code line") << QByteArray("Flash erased\r\n") << -100;
        QTest::newRow("code without line end") << QByteArray("errorCode: 17") << 17;
        QTest::newRow("unreadable code") << QByteArray("errorCode: x1\n") << -100;
        // The search stops at the first code line, so the 19 behind it changes nothing.
        QTest::newRow("first code line counts") << QByteArray("errorCode: 0\nerrorCode: 19\n") << -100;
        QTest::newRow("no reply in time") << QByteArray("errorCode: -1\n") << -1;
    }
    void eraseFlashReply() {
        QFETCH(QByteArray, reply);
        QFETCH(int, failure);
        // The function returns an empty optional when there is no failure, which value_or() turns
        // into the table's mark.
        QCOMPARE(eraseFlashFailureCode(reply).value_or(-100), failure);
    }

    void readDebug() {
        const DefaultParameters p = parseReadDebug(kDebugReply);
        QCOMPARE(p.PCB_revision, QStringLiteral("3.7"));
        // "v1.2-5-ab12cd-dirty" is split at its hyphens: "1.2" without the "v" is the revision and
        // the third piece the hash. The 5 and "dirty" appear in neither field.
        QCOMPARE(p.Software_revision, QStringLiteral("1.2"));
        QCOMPARE(p.Software_hash, QStringLiteral("ab12cd"));
        QCOMPARE(p.DevEUI, QStringLiteral("70B3D57ED0041A2B"));
        QCOMPARE(p.ExternalFlashSize, QStringLiteral("8 MB"));
        QCOMPARE(p.ExternalFlashOccupiedSpace, QStringLiteral("12 %"));
        // The period is held in minutes: one hour and 30 minutes make 90.
        QCOMPARE(p.RtcTime, 90);
    }

    void softwareRevision_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("hash");
        QTest::newRow("described") << QByteArray("v1.2-5-ab12cd") << "1.2"
                                   << "ab12cd";
        // Dots work as separators too: the first two pieces form the revision and the third is the
        // hash.
        QTest::newRow("dotted hash") << QByteArray("2.0.1f3e") << "2.0"
                                     << "1f3e";
        QTest::newRow("plain version") << QByteArray("2.0") << "2.0"
                                       << "";
        // The pattern knows lower case only. A value that does not match is kept unchanged as the
        // revision, with no hash, and is no error.
        QTest::newRow("upper case kept whole") << QByteArray("V1.2-5-AB") << "V1.2-5-AB"
                                               << "";
    }
    void softwareRevision() {
        QFETCH(QByteArray, value);
        QFETCH(QString, revision);
        QFETCH(QString, hash);
        const DefaultParameters p = parseReadDebug(debugWith(value));
        QCOMPARE(p.Software_revision, revision);
        QCOMPARE(p.Software_hash, hash);
    }

    void malformedReplies_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("why");
        QTest::newRow("wakeup with two numbers") << 0 << debugWith("v1.2-5-ab", "1h 30m") << "Wakeup period";
        // Exactly three numbers are required, so a surplus one fails as a missing one does.
        QTest::newRow("wakeup with four numbers")
            << 0 << debugWith("v1.2-5-ab", "1h 30m 0s 4") << "Wakeup period";
        QTest::newRow("missing identity key") << 0 << QByteArray("PCB revision = 3.7\n") << "DevEUI";
        // The DevEUI goes into every line of a saved-measures file.
        const QByteArray devEuiRows[][2] = {{"comma", "70B3D57E,0041A2B"},
                                            {"carriage return", "70B3D57E\r0041A2B"},
                                            {"escape", "70B3D57E\x1b"
                                                       "0041A2B"},
                                            {"15 digits", "70B3D57ED0041A2"},
                                            {"17 digits", "70B3D57ED0041A2BC"},
                                            {"not hexadecimal", "70B3D57ED0041A2G"},
                                            {"empty", ""}};
        // The literal of the "escape" row is split in two because C++ would otherwise read the
        // digits behind \x1b as part of the escape.
        for (const auto& [name, devEui] : devEuiRows) {
            // Each row starts from a fresh copy; otherwise the second replacement would find no
            // DevEUI left to replace.
            QByteArray reply = kDebugReply;
            reply.replace("70B3D57ED0041A2B", devEui);
            QTest::newRow(("DevEUI " + name).constData())
                << 0 << reply << "DevEUI is not 16 hexadecimal digits";
        }
        // With two separators it is unclear where the value begins, so the line is refused and not
        // cut at the first one.
        QTest::newRow("separator twice") << 0 << QByteArray("PCB revision = 3.7 = 4\n") << "more than once";
        QTest::newRow("config integer") << 1 << QByteArray("configNumber = 0\nchannel = one\n") << "channel";
        QTest::newRow("config parameter")
            << 1 << QByteArray("configNumber = 0\nparameter1 = x\n") << "parameter1";
        // AppEUI is the first required key that this reply lacks, and the message names it.
        QTest::newRow("sending key missing")
            << 2 << QByteArray("Sending mode: LoRaWAN\nDevEUI: 00\n") << "AppEUI";
        QTest::newRow("measure field") << 3 << QByteArray("1,0,abc,6,4.5,6\n") << "rawData";
        QTest::newRow("measure converted") << 3 << QByteArray("1,0,4.5,6,--,6\n") << "convertedData";
        numberFaultRows();
    }
    void malformedReplies() {
        QFETCH(int, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, why);
        try {
            parse(command, reply);
            QFAIL("no failure");
        } catch (const ProtocolError& e) {
            // Comparing a piece of the message makes sure that the intended field failed. Showing
            // the full text helps when another one did.
            QVERIFY2(QString(e.what()).contains(why), e.what());
        }
    }

    void wakeupPeriod_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("minutes");
        QTest::newRow("hours and minutes") << QByteArray("1h 30m 0s") << 90;
        QTest::newRow("a day") << QByteArray("24h 0m 0s") << 1440;
        QTest::newRow("leading zeros") << QByteArray("0001h 05m 00s") << 65;
        // Leading zeros must not count towards the size: a limit on the number of digits would
        // refuse this 1.
        QTest::newRow("long run of zeros") << QByteArray("00000000000000000000000001h 0m 0s") << 60;
        QTest::newRow("largest") << QByteArray("35791394h 7m 0s") << std::numeric_limits<int>::max();
        // The seconds are read, then dropped without rounding, so just the 2 minutes remain.
        QTest::newRow("seconds ignored") << QByteArray("0h 2m 9223372036854775807s") << 2;
    }
    void wakeupPeriod() {
        QFETCH(QByteArray, value);
        QFETCH(int, minutes);
        QCOMPARE(parseReadDebug(debugWith("v1.2-5-ab", value)).RtcTime, minutes);
    }

    void boardConfig() {
        // A configNumber line opens an entry, and the lines behind it fill that entry until the
        // next one. The text mixes both line ends and closes with an unknown key, which is passed
        // over without an error.
        const QByteArray reply = "configNumber = 0\n"
                                 "channel = 1\n"
                                 "type = 2\n"
                                 "rawUnit = 22\n"
                                 "category = 0\n"
                                 "powerSupply = 0\n"
                                 "conversionType = 0\n"
                                 "parameter1 = 1650\n"
                                 "parameter2 = 2700\r\n"
                                 "configNumber = 1\n"
                                 "channel = 2\n"
                                 "rawUnit = 6\n"
                                 "conversionUnit = 9\n"
                                 "conversionType = 5\n"
                                 "equation = 0*x^3 + 0.5*x^2 + 1.25*x + -3 (mm)\n"
                                 "unknownKey = 4\n";
        const QList<GenericParameters> list = parseBoardConfig(reply);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].configNumber, 0);
        QCOMPARE(list[0].rawUnit, 22);
        QCOMPARE(list[0].conversionUnit, std::optional<int>(22)); // follows the raw unit
        // The parameters are stored as real numbers even when the board sends them without a
        // decimal point.
        QCOMPARE(list[0].extraParameters,
                 (QList<NumberValue>{NumberValue::real(1650), NumberValue::real(2700)}));
        QCOMPARE(list[1].conversionUnit, std::optional<int>(9));
        // The coefficients are read from the highest power down, and the sign belongs to the
        // number, so "+ -3" gives -3. The unit in brackets behind them is ignored.
        QCOMPARE(list[1].equation.b, NumberValue::real(0.5));
        QCOMPARE(list[1].equation.c, NumberValue::real(1.25));
        QCOMPARE(list[1].equation.d, NumberValue::real(-3));
    }

    void boardConfigEdges() {
        // Exponent form does not match the equation pattern: coefficients stay.
        auto list = parseBoardConfig("configNumber = 3\nequation = 1e-05*x^3 + 0*x^2 + 1*x + 0\n");
        QCOMPARE(list.size(), 1);
        // A coefficient that was read would be a real number, as in boardConfig(). The whole 0
        // shows that the default was left untouched.
        QCOMPARE(list[0].equation.a, NumberValue::whole(0));
        // Lines before the first configNumber belong to the first entry.
        list = parseBoardConfig("channel = 4\nconfigNumber = 0\n");
        QCOMPARE(list[0].channel, 4);
        // An entry that never got its configNumber is dropped.
        QVERIFY(parseBoardConfig("channel = 4\nrawUnit = 6\n").isEmpty());
        // conversionUnit before rawUnit: the later line decides.
        list = parseBoardConfig("configNumber = 0\nconversionUnit = 9\nrawUnit = 6\n");
        // A rawUnit line also sets the conversion unit, so the 9 read before it is overwritten. In
        // boardConfig() the order is reversed and the 9 stays.
        QCOMPARE(list[0].conversionUnit, std::optional<int>(6));
    }

    void sendingInfo() {
        SendingParameters p = parseSendingInfo("Sending mode: LoRaWAN\nDevEUI: 0011\nAppEUI: 22\nAppKEY: 33\n"
                                               "Activation Mode: OTAA\n");
        // LoRaWAN is mode 0, so the field is an optional: a plain number could not tell it from
        // "nothing configured".
        QCOMPARE(p.sendingMode, std::optional<int>(0));
        QCOMPARE(p.appKey, QStringLiteral("33"));
        p = parseSendingInfo(
            "Sending mode: LoRaWAN\nDevEUI: 0011\nAppEUI: 22\nAppKEY: 33\nActivation Mode: ABP\n"
            "Sending mode: 4G LTE\nServer IP: 192.0.2.1\nServer Port: 80\n");
        // With both blocks in the reply, the mode becomes 1 for 4G LTE, while the LoRaWAN keys
        // read before it keep their values.
        QCOMPARE(p.sendingMode, std::optional<int>(1));
        QCOMPARE(p.devEui, QStringLiteral("0011"));
        QCOMPARE(p.activationMode, QStringLiteral("ABP"));
        QCOMPARE(p.serverIp, QStringLiteral("192.0.2.1"));
        QCOMPARE(p.serverPort, QStringLiteral("80"));
        p = parseSendingInfo("Nothing configured\n");
        // A reply without a sending mode is valid and needs none of the keys, unlike one that
        // names LoRaWAN.
        QVERIFY(!p.sendingMode.has_value());
        QVERIFY(p.devEui.isEmpty());
    }

    void measures() {
        // Of the five lines, the one with three fields and the junk line are skipped without an
        // error. Contrast this with a line of six fields holding a bad number, which fails the
        // whole reply.
        const auto list = parseMeasures("1,0,ovf,6,ovf,6\n"
                                        "1,0,4.5\n"
                                        " 2 , 14 , 109000.5 , 4 , 23.5 , 7 \r\n"
                                        "3,0,12.0,6,ovf,6\n"
                                        "junk line\n");
        QCOMPARE(list.size(), 3);
        // NaN is unequal even to itself, so these values are tested with isnan() and not compared.
        QVERIFY(std::isnan(list[0].rawData) && std::isnan(list[0].convetedData));
        QCOMPARE(list[1].channel, 2);
        QCOMPARE(list[1].category, 14);
        QCOMPARE(list[1].rawData, 109000.5);
        QCOMPARE(list[1].convetedData, 23.5);
        QCOMPARE(list[1].conversionUnit, 7);
        QCOMPARE(list[2].rawData, 12.0);
        // The two values overflow independently: the raw 12.0 stays usable when the converted one
        // is lost.
        QVERIFY(std::isnan(list[2].convetedData));
    }

    void initOk() {
        QVERIFY(isInitOk("Join accepted\nInit OK\n"));
        QVERIFY(!isInitOk("Join failed\n"));
    }

    void writeCommand_data() {
        QTest::addColumn<GenericParameters>("params");
        QTest::addColumn<QByteArray>("line");
        GenericParameters current;
        current.channel = 1;
        current.rawUnit = 6;
        current.powerSupply = 4;
        current.conversionUnit = 6;
        // Behind 253 come the channel 1, a 2, the raw unit 6, a 0, the power supply 4, the
        // conversion type 0 and the conversion unit 6. The 2 and the 0 are not set by this row.
        QTest::newRow("4-20 mA at 12 V") << current << QByteArray("write config sensors: 253 1 2 6 0 4 0 6");

        GenericParameters equation = current;
        equation.channel = 2;
        equation.powerSupply = 5;
        equation.conversionType = 5;
        equation.conversionUnit = 9;
        // These four follow the conversion unit in the order a to d. Real numbers keep a decimal
        // point, so 0 is sent as "0.0" and -3 as "-3.0".
        equation.equation = {NumberValue::real(0), NumberValue::real(0), NumberValue::real(1.25),
                             NumberValue::real(-3)};
        QTest::newRow("equation") << equation
                                  << QByteArray("write config sensors: 253 2 2 6 0 5 5 9 0.0 0.0 1.25 -3.0");

        GenericParameters wire;
        wire.channel = 1;
        wire.rawUnit = 22;
        wire.conversionUnit = 1;
        // The extra parameters take the place that the coefficients have in the equation rows.
        wire.extraParameters = {NumberValue::real(1650), NumberValue::real(2700)};
        QTest::newRow("frequency window")
            << wire << QByteArray("write config sensors: 253 1 2 22 0 0 0 1 1650.0 2700.0");

        GenericParameters typed = wire;
        // A value held as text goes out as it was typed: "1650", where the same real number gives
        // "1650.0".
        typed.extraParameters = {NumberValue::text("1650"), NumberValue::text("2700")};
        QTest::newRow("typed window as typed")
            << typed << QByteArray("write config sensors: 253 1 2 22 0 0 0 1 1650 2700");

        GenericParameters range = equation;
        // Whole numbers are written without a point. Very small and very large real numbers switch
        // to exponent form, with two digits in the exponent and no ".0" added.
        range.equation = {NumberValue::whole(0), NumberValue::whole(25), NumberValue::real(1e-05),
                          NumberValue::real(1e16)};
        QTest::newRow("whole and exponent")
            << range << QByteArray("write config sensors: 253 2 2 6 0 5 5 9 0 25 1e-05 1e+16");
    }
    void writeCommand() {
        QFETCH(GenericParameters, params);
        QFETCH(QByteArray, line);
        QCOMPARE(writeConfigCommand(params), line);
    }

    void periodText() {
        // Goes from minutes back to hours, minutes and seconds: 90 is 1 times 60 plus 30. The
        // seconds are 0 because the period has no finer unit than minutes.
        QCOMPARE(sendingPeriodText(90), QStringLiteral("1 30 0"));
        // Hours are not carried over into days, so a full day stays 24.
        QCOMPARE(sendingPeriodText(1440), QStringLiteral("24 0 0"));
        QCOMPARE(sendingPeriodText(2), QStringLiteral("0 2 0"));
    }
};

QTEST_GUILESS_MAIN(TestBoardReplyParser)
#include "tst_boardReplyParser.moc"
