// Configuration files and their comparison with what a board holds: a file
// gives back the same lines to the board, a bad file is refused saying why,
// and each difference is named by channel and field.
#include "model/configFiles/ConfigComparison.h"
#include "model/configFiles/SavedConfigurationFile.h"
#include "model/link/BoardReplyParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fields not passed here keep the defaults of GenericParameters. Channel, raw unit and conversion
// type are plain ints side by side, so two swapped arguments still compile and show up only as odd
// expectations further down.
GenericParameters record(int channel, int rawUnit, int conversionType, std::optional<int> conversionUnit) {
    GenericParameters r;
    r.channel = channel;
    r.rawUnit = rawUnit;
    r.conversionType = conversionType;
    r.conversionUnit = conversionUnit;
    return r;
}

// One record for each of channels 0, 1 and 2, in that order, so here the index equals the channel.
// Rows below rely on it: index 1 is "channel record 2" in messages, which count from one. Raw unit
// 6 and coefficient 1.25 are also searched for as text by refused_data, so they must stay unique
// among these records.
GenericParametersList pelornRecords() {
    GenericParameters internal = record(0, 5, conversionTypeEnum::INTERNAL_TEMPERATURE, 7);
    GenericParameters loop = record(1, 6, conversionTypeEnum::EQUATION, 9);
    loop.powerSupply = PowerSupplyEnum::POWER_24V;
    // The order is a, b, c, d: 1.25 is the "equation c" of the messages. 1e-05 makes the round
    // trip cover a coefficient with an exponent.
    loop.equation = {NumberValue::whole(0), NumberValue::real(1e-05), NumberValue::real(1.25),
                     NumberValue::real(-3.0)};
    GenericParameters pt100 = record(2, 4, conversionTypeEnum::PT100, 7);
    pt100.category = channelCategoryEnum::RTD_3_WIRES;
    return {internal, loop, pt100};
}

// Both records are on channel 1, so a channel number alone does not identify a record here. The
// comparison then has to add the record's place, as in "channel 1 (record 1)".
GenericParametersList carvetRecords() {
    GenericParameters frequency = record(1, 22, conversionTypeEnum::EQUATION, 9);
    // A range choice sets b as a whole number; typed windows go as typed.
    frequency.equation = {NumberValue::whole(0), NumberValue::whole(25), NumberValue::real(0.0125),
                          NumberValue::real(21.5)};
    // Kept as text because a number would lose the two zeros of "1650.00", and the file has to
    // give back exactly what was typed.
    frequency.extraParameters = {NumberValue::text("1650.00"), NumberValue::text("2700")};
    GenericParameters temperature = record(1, 4, conversionTypeEnum::CTN, 7);
    temperature.configNumber = 3;
    return {frequency, temperature};
}

// Comparing the commands as text is stricter than comparing values: 25 and 25.0 are equal as
// numbers but give different lines. The order of the records counts too, since the lists are
// compared item by item.
QStringList wireLines(const GenericParametersList& records) {
    QStringList lines;
    for (const GenericParameters& r : records)
        lines.append(QString::fromUtf8(BoardReply::writeConfigCommand(r)));
    return lines;
}

// The result is still well-formed JSON, so a refusal comes from the changed value and not from
// parsing. A misspelt key would add a field and leave the good one in place.
QByteArray withField(const QByteArray& json, const QString& key, const QJsonValue& value) {
    QJsonObject root = QJsonDocument::fromJson(json).object();
    root.insert(key, value);
    return QJsonDocument(root).toJson();
}

// The file of `config` with field `key` of record `index` set to `value`
// (`key` "equation/c" for a coefficient).
QByteArray withRecordField(const SavedConfiguration& config, int index, const QString& key,
                           const QJsonValue& value) {
    // The index counts from zero while messages count from one: index 1 is expected back as
    // "channel record 2".
    QJsonObject root = QJsonDocument::fromJson(SavedConfigurationFile::toJson(config)).object();
    QJsonArray channels = root.value("channels").toArray();
    // Qt's JSON objects and arrays are values, so this is a copy. Each changed level has to be put
    // back into the one above it, equation into record, record into channels, channels into root,
    // or the change is lost.
    QJsonObject record = channels.at(index).toObject();
    if (key.startsWith("equation/")) {
        QJsonObject equation = record.value("equation").toObject();
        // "equation/" is 9 characters long, so "equation/c" leaves the key "c".
        equation.insert(key.mid(9), value);
        record.insert("equation", equation);
    } else {
        record.insert(key, value);
    }
    channels[index] = record;
    root.insert("channels", channels);
    return QJsonDocument(root).toJson();
}

// The valid file from which most of the refused ones are made. Its kind and revision, PELORN 3.7,
// appear word for word in the expected messages.
SavedConfiguration pelornFile() {
    return {"PELORN", "3.7", 60, pelornRecords()};
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. The
// names and types given to QFETCH must match the columns, or the test fails when it runs, not when
// it is built.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    // The periods have to be ones the boards offer, because loading refuses others. The Sumbra row
    // has no records since that kind takes none, so it also covers an empty channel list.
    void roundTrip_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("period");
        QTest::addColumn<GenericParametersList>("records");
        QTest::newRow("pelorn") << "PELORN" << 60 << pelornRecords();
        QTest::newRow("carvet") << "CARVET" << 1440 << carvetRecords();
        QTest::newRow("sumbra") << "SUMBRA" << 2 << GenericParametersList{};
    }
    void roundTrip() {
        QFETCH(QString, kind);
        QFETCH(int, period);
        QFETCH(GenericParametersList, records);
        // The directory and the file in it are removed when this goes out of scope, so it has to
        // outlive the load, and no row finds a file left by another.
        QTemporaryDir dir;
        const QString path = dir.filePath("site.json");

        SavedConfigurationFile::save(path, {kind, "4.2", period, records});
        const SavedConfiguration back = SavedConfigurationFile::load(path);

        QCOMPARE(back.boardKind, kind);
        QCOMPARE(back.pcbRevision, QStringLiteral("4.2"));
        QCOMPARE(back.periodMinutes, period);
        // What matters is what the board is sent: the same lines, digit for digit.
        QCOMPARE(wireLines(back.channels), wireLines(records));
        // Writing the loaded configuration again must give the same bytes. This would also catch a
        // changed field that has no place in the lines sent to the board.
        QCOMPARE(SavedConfigurationFile::toJson(back),
                 SavedConfigurationFile::toJson({kind, "4.2", period, records}));
    }

    // Coefficients and window limits are JSON strings, which keeps their digits, while codes such
    // as conversionUnit are JSON numbers. A QJsonValue holding "25" does not equal one holding 25,
    // so these comparisons check the type as well.
    void numbersAreTheirWireText() {
        const QJsonObject root =
            QJsonDocument::fromJson(SavedConfigurationFile::toJson({"CARVET", "4.2", 60, carvetRecords()}))
                .object();
        const QJsonObject frequency = root.value("channels").toArray().at(0).toObject();
        QCOMPARE(frequency.value("equation").toObject().value("b"), QJsonValue("25"));
        QCOMPARE(frequency.value("equation").toObject().value("d"), QJsonValue("21.5"));
        // The parentheses around the array are needed: without them the macro would take the comma
        // between the braces as one between its own arguments.
        QCOMPARE(frequency.value("extraParameters").toArray(), (QJsonArray{"1650.00", "2700"}));
        QCOMPARE(frequency.value("conversionUnit"), QJsonValue(9));
        QCOMPARE(root.value("formatVersion"), QJsonValue(1));
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("why");
        // Each row built from this file spoils one thing, so the message can be tied to one check.
        const QByteArray good = SavedConfigurationFile::toJson(pelornFile());
        QTest::newRow("not JSON") << QByteArray("{\"format\":") << "not JSON";
        // This parses well, but its root is an array and not an object, so it must get a different
        // message from the row above.
        QTest::newRow("another JSON file")
            << QByteArray("[1, 2]") << "not a board configuration file of Ostrell";
        QTest::newRow("later format")
            << withField(good, "formatVersion", 2) << "format version 2 is not known (this release reads 1)";
        QTest::newRow("period not offered") << withField(good, "acquisitionPeriodMinutes", 7)
                                            << "the acquisition period 7 min is not one the boards offer";
        QTest::newRow("no board kind") << withField(good, "boardKind", "") << "boardKind must be a text";
        QByteArray textCode = good;
        // A replacement on the bytes, which depends on the writer putting one space after the
        // colon. If the layout changed, nothing would be replaced and the row would fail with
        // "accepted". Raw unit 6 is that of the second record, hence "channel record 2".
        textCode.replace("\"rawUnit\": 6", "\"rawUnit\": \"6\"");
        QTest::newRow("code as text") << textCode << "channel record 2: rawUnit must be a whole number";
        QByteArray comma = good;
        comma.replace("\"1.25\"", "\"1,25\"");
        QTest::newRow("decimal comma") << comma << "channel record 2: equation c is not a number: \"1,25\"";
        // Qt's own conversion from text to double accepts "inf", so a successful conversion is not
        // enough to take a coefficient.
        QByteArray infinite = good;
        infinite.replace("\"1.25\"", "\"inf\"");
        QTest::newRow("infinite coefficient") << infinite << "equation c is not a number";
        // One byte over the limit, all blanks. Parsed, it would be refused as "not JSON", so the
        // expected message shows that the size is checked first.
        QTest::newRow("too large") << QByteArray(SavedConfiguration::MAX_FILE_BYTES + 1, ' ')
                                   << "the file is larger than 1048576 bytes";
    }
    // The expected text may be just a part of the message, as for the infinite coefficient. The
    // rows of outsideTheCatalogue give the whole message instead.
    void refused() {
        QFETCH(QByteArray, json);
        QFETCH(QString, why);
        try {
            SavedConfigurationFile::fromJson(json);
            QFAIL("accepted");
        } catch (const SavedConfigurationError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(why), e.what());
        }
    }

    // Codes and numbers the board kind does not take: the file is refused
    // naming the field, before anything could reach a board.
    void outsideTheCatalogue_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("why");
        const SavedConfiguration carvet{"CARVET", "4.2", 60, carvetRecords()};
        const SavedConfiguration pelorn = pelornFile();
        QTest::newRow("channel -1")
            << withRecordField(carvet, 0, "channel", -1)
            << "channel record 1: channel -1 is not a channel of CARVET 4.2 boards (1 to 4)";
        QTest::newRow("channel 0 of a Carvet")
            << withRecordField(carvet, 1, "channel", 0)
            << "channel record 2: channel 0 is not a channel of CARVET 4.2 boards (1 to 4)";
        QTest::newRow("channel 9999")
            << withRecordField(pelorn, 1, "channel", 9999)
            << "channel record 2: channel 9999 is not a channel of PELORN 3.7 boards (0 to 2)";
        // The first number past the end: channels 0 to 2 exist on a 3.7 board, so 3 is the value a
        // limit wrong by one would let through.
        QTest::newRow("channel beyond the revision's count")
            << withRecordField(pelorn, 2, "channel", 3)
            << "channel record 3: channel 3 is not a channel of PELORN 3.7 boards (0 to 2)";
        QTest::newRow("type -5") << withRecordField(pelorn, 1, "type", -5)
                                 << "channel record 2: type -5 is not one PELORN boards take";
        // The largest 32-bit int, so it is still a whole number that fits, and it must be the list
        // of known codes that refuses it.
        QTest::newRow("raw unit 2147483647")
            << withRecordField(carvet, 0, "rawUnit", 2147483647)
            << "channel record 1: rawUnit 2147483647 is not one CARVET boards take";
        QTest::newRow("conversion type 99")
            << withRecordField(pelorn, 1, "conversionType", 99)
            << "channel record 2: conversionType 99 is not one PELORN boards take";
        QTest::newRow("conversion unit")
            << withRecordField(carvet, 1, "conversionUnit", 32)
            << "channel record 2: conversionUnit 32 is not one CARVET boards take";
        QTest::newRow("category") << withRecordField(pelorn, 1, "category", 3)
                                  << "channel record 2: category 3 is not one PELORN boards take";
        // Code 4 is the 12 V supply, as the power supply row of differences_data shows. It is a
        // real code, refused because of the board kind.
        QTest::newRow("power supply of a Carvet")
            << withRecordField(carvet, 0, "powerSupply", 4)
            << "channel record 1: powerSupply 4 is not one CARVET boards take";
        // Conversion type 4 is known to Pelorn boards, so the kind's list alone would let it pass.
        // This needs a second check that looks at the channel and the type together.
        QTest::newRow("internal temperature on a line")
            << withRecordField(pelorn, 2, "conversionType", 4)
            << "channel record 3: only channel 0 is the internal temperature (channel 2, conversionType 4)";
        // 900000 digits keep the file under the 1048576 byte limit, so the refusal has to come
        // from the length of the coefficient. The message leaves the value out, unlike the one for
        // "1,25".
        QTest::newRow("coefficient of 900000 digits")
            << withRecordField(pelorn, 1, "equation/c", QString(900000, QLatin1Char('1')))
            << "channel record 2: equation c is longer than 32 characters";
        // 42 characters for a value of exactly 1: the limit is on the length of the text, whatever
        // number it stands for.
        QTest::newRow("long but exact coefficient")
            << withRecordField(pelorn, 1, "equation/c", "1." + QString(40, QLatin1Char('0')))
            << "channel record 2: equation c is longer than 32 characters";
        QTest::newRow("window below 100 Hz")
            << withRecordField(carvet, 0, "extraParameters", QJsonArray{"50", "2700"})
            << "channel record 1: extra parameter 1 \"50\" is not a whole frequency from 100 to 3500 Hz";
        QTest::newRow("window without its maximum")
            << withRecordField(carvet, 0, "extraParameters", QJsonArray{"1650"})
            << "channel record 1: extraParameters must hold 2 numbers, it holds 1";
        QTest::newRow("extra parameter on a Pelorn")
            << withRecordField(pelorn, 1, "extraParameters", QJsonArray{"1"})
            << "channel record 2: extraParameters must hold 0 numbers, it holds 1";
        // mid(1, 1) keeps a single record, hence "the file has 1". The row needs toJson to write a
        // configuration that loading refuses; a check inside toJson would stop this function
        // before any row could run.
        QTest::newRow("records for a Sumbra")
            << SavedConfigurationFile::toJson({"SUMBRA", "5.1", 60, pelornRecords().mid(1, 1)})
            << "SUMBRA boards take no channel records, the file has 1";
    }
    void outsideTheCatalogue() {
        QFETCH(QByteArray, json);
        QFETCH(QString, why);
        try {
            SavedConfigurationFile::fromJson(json);
            QFAIL("accepted");
        } catch (const SavedConfigurationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), why);
        }
    }

    // What would be refused when loaded is not written.
    void saveRefusesWhatLoadWould() {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.json");
        GenericParametersList records = pelornRecords();
        // The same fault as the "type -5" row above, this time set in memory, and the same message
        // is expected, so saving and loading have to agree.
        records[1].type = -5;
        try {
            SavedConfigurationFile::save(path, {"PELORN", "3.7", 60, records});
            QFAIL("saved");
        } catch (const SavedConfigurationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("channel record 2: type -5 is not one PELORN boards take"));
        }
        // Opening the file before checking the records would leave an empty or partial site.json
        // behind, and this line would fail.
        QVERIFY(!QFile::exists(path));
    }

    // An empty answer means the file fits the board. A difference in either the kind or the
    // revision is enough to get a message, and the message gives both for each side.
    void mismatchNamesBoth_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QString>("why");
        QTest::newRow("same board") << "PELORN"
                                    << "3.7"
                                    << "";
        QTest::newRow("other kind") << "CARVET"
                                    << "3.7"
                                    << "the file is for PELORN 3.7 boards, this board is CARVET 3.7";
        QTest::newRow("other revision") << "PELORN"
                                        << "4.1"
                                        << "the file is for PELORN 3.7 boards, this board is PELORN 4.1";
    }
    void mismatchNamesBoth() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QString, why);
        QCOMPARE(SavedConfigurationFile::mismatch(pelornFile(), kind, pcb), why);
    }

    void differences_data() {
        QTest::addColumn<GenericParametersList>("written");
        QTest::addColumn<GenericParametersList>("read");
        QTest::addColumn<QStringList>("expected");
        const GenericParametersList pelorn = pelornRecords();
        // A copy, so the changes below leave the written records as they were. The rows that
        // follow start from it and should report nothing beyond their own change.
        GenericParametersList asRead = pelorn;
        for (int i = 0; i < asRead.size(); ++i) {
            // The board numbers its entries and reads coefficients as reals.
            asRead[i].configNumber = i;
            // In the equation record, a was written as the whole number 0 and comes back as the
            // real 0.0. The "as written" row expects no difference, so the comparison has to go by
            // value and not by text.
            asRead[i].equation.a = NumberValue::real(0.0);
        }
        QTest::newRow("as written") << pelorn << asRead << QStringList{};

        GenericParametersList unit = asRead;
        unit[2].conversionUnit = 1;
        unit[2].channel = 2;
        QTest::newRow("conversion unit")
            << pelorn << unit << QStringList{"channel 2: conversion unit 7 written, 1 read"};

        // Two changes in one record give two lines, the supply before the coefficient, and the
        // list comparison depends on that order. Supplies are shown by code: 5 for 24 V, 4 for 12
        // V.
        GenericParametersList coefficient = asRead;
        coefficient[1].equation.c = NumberValue::real(1.5);
        coefficient[1].powerSupply = PowerSupplyEnum::POWER_12V;
        QTest::newRow("supply and coefficient")
            << pelorn << coefficient
            << QStringList{"channel 1: power supply 5 written, 4 read",
                           "channel 1: equation c 1.25 written, 1.5 read"};

        // The third place holds channel 2 on one side and channel 3 on the other. Pairing by place
        // would report differing fields, so records have to be paired by channel, with the missing
        // ones listed before the extra ones.
        QTest::newRow("records missing and extra")
            << pelorn << GenericParametersList{asRead[0], asRead[1], record(3, 5, 0, 5)}
            << QStringList{"channel 2: written, not on the board", "channel 3: on the board, not written"};

        // The list of extra parameters is compared and shown as a whole, so two values against one
        // give a single line.
        GenericParametersList window = carvetRecords();
        window[0].extraParameters = {NumberValue::real(1650.5)};
        QTest::newRow("frequency window of a two-record channel")
            << carvetRecords() << window
            << QStringList{"channel 1 (record 1): extra parameters 1650.00 2700 written, 1650.5 read"};
    }
    void differences() {
        QFETCH(GenericParametersList, written);
        QFETCH(GenericParametersList, read);
        QFETCH(QStringList, expected);
        QCOMPARE(ConfigComparison::differences(written, read), expected);
    }

    // Equal periods give an empty text, which a caller can test for as with mismatch.
    void periodDifference() {
        QCOMPARE(ConfigComparison::periodDifference(60, 60), QString());
        QCOMPARE(ConfigComparison::periodDifference(60, 20),
                 QStringLiteral("period: 60 min written, 20 min read"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_savedConfigurationFile.moc"
