/*
 * Pins the fixed tables, default values and text formats of the configuration code, so that a
 * change to one of them shows up as a failed test. Slots ending in _data fill rows for the slot of
 * the same name, which Qt Test runs once per row; the others check tables and defaults directly.
 * The slots share no state and can run in any order.
 */
#include "config/BoardKinds.h"
#include "config/BoardSendingProtocol.h"
#include "config/configFileBoard.h"
#include "config/configFileUi.h"
#include "text/NumberText.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole doubles keep one decimal, so the text still shows a real number.
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("negative whole") << -3.0 << "-3.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("fraction") << 0.125 << "0.125";
        // The text has the fewest digits that read back to the same double. 0.1 needs one, but 0.1
        // + 0.2 is not the double nearest to 0.3 and needs seventeen.
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        QTest::newRow("sum not exact") << 0.1 + 0.2 << "0.30000000000000004";
        // These rows stand on both sides of the two switches to exponent form: below 1e-4 and from
        // 1e16 on. The exponent has at least two digits.
        QTest::newRow("below 1e-4") << 1e-05 << "1e-05";
        QTest::newRow("at 1e-4") << 0.0001 << "0.0001";
        QTest::newRow("small mantissa") << 1.5e-07 << "1.5e-07";
        QTest::newRow("at 1e16") << 1e16 << "1e+16";
        // The largest double below 1e16; doubles are 2 apart in this range.
        QTest::newRow("below 1e16") << 9999999999999998.0 << "9999999999999998.0";
        QTest::newRow("large") << 1.2345e+300 << "1.2345e+300";
        QTest::newRow("window") << 1650.0 << "1650.0";
        QTest::newRow("coefficient") << 1.25 << "1.25";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberQText(value), text);
    }

    void unitStrings() {
        // 27 entries cover codes 0 to 26, while the enum goes up to 32, so a valid enum value can
        // lie outside the table.
        QCOMPARE(measurementUnitString.size(), size_t(27));
        // Several codes share one text, so a code cannot be recovered from its text.
        for (int code : {13, 14, 15, 26})
            QCOMPARE(unitText(code), QStringLiteral("no unit"));
        for (int code : {8, 18, 19, 20})
            QCOMPARE(unitText(code), QStringLiteral("degrees"));
        QCOMPARE(unitText(7), QStringLiteral("Degrees Celsius"));
        QCOMPARE(int(measurementUnitEnum::PERMITIVITY), 32);
        // Codes past the table never index out of it.
        QCOMPARE(unitText(32), QStringLiteral("UNKNOWN"));
        QCOMPARE(unitText(-1), QStringLiteral("UNKNOWN"));
    }

    void recordDefaults() {
        const GenericParameters g;
        QCOMPARE(g.configNumber, -1);
        QCOMPARE(g.channel, -1);
        QCOMPARE(g.type, 2);
        QCOMPARE(g.rawUnit, 1);
        // The unit is optional and starts unset, which differs from holding a default code.
        QVERIFY(!g.conversionUnit.has_value());
        QVERIFY(g.equation.a.isWhole() && g.equation.a.wholeValue() == 0);
        QVERIFY(g.extraParameters.isEmpty());
        const DefaultParameters d;
        QCOMPARE(d.RtcTime, 20);
        QVERIFY(!SendingParameters().sendingMode.has_value());
        // NaN is unequal to itself, so the check needs isnan() and not a comparison.
        QVERIFY(std::isnan(CayenneFormat().data));
        QCOMPARE(ExternalFlashFormat().timestamp, QStringLiteral("1970-01-01 00:00:00"));
        QCOMPARE(PelornParameters().rawUnitText, QStringLiteral("None"));
    }

    void catalogue() {
        QCOMPARE(int(std::size(ACQUISITION_FREQ_POSSIBILITIES)), 13);
        // Index 12 is the last of the 13 entries, so this line relies on the size check before it.
        QCOMPARE(ACQUISITION_FREQ_POSSIBILITIES[12], 1440);
        QVERIFY(CHANNELS_NUMBER_FOR_BOARD().contains(boardRevisionKey(BoardName::PELORN, "3.7")));
        QVERIFY(!CHANNELS_NUMBER_FOR_BOARD().contains(boardRevisionKey(BoardName::PELORN, "3.8")));
        // The key is spelled out here, which also pins its form: kind, one blank, revision. A
        // missing key would give 0 and fail.
        QCOMPARE(CHANNELS_NUMBER_FOR_BOARD().value("CARVET 4.2"), 4);
        QVERIFY(BOARD_LIST_OF_4G_POSSIBILITY().contains("PELORN 3.7"));
        // Three raw-unit choices share code 4 and stay distinct by text.
        int withCode4 = 0, matches = 0;
        for (const UiChoice& c : RawUnitUiEnum::ALL) {
            // The comparison adds 1 or 0, so both counters come from one pass.
            withCode4 += c.code == 4;
            matches += c.text() == QStringLiteral("mΩ 3W");
        }
        QCOMPARE(withCode4, 3);
        QCOMPARE(matches, 1);
        // Position 2 in the PELORN list is pinned too, not just the presence of the choice.
        QCOMPARE(RAW_UNIT_UI().value(BoardName::PELORN).at(2).text(), QStringLiteral("mΩ 3W"));
        QVERIFY(!POWER_SUPPLY_UI().contains(BoardName::CARVET));
    }

    // The lookup tables other parts read are built from the kinds' rows.
    void tablesFromBoardKinds() {
        const UsbIdentityTable usb = {{"SUMBRA", "239A:800A"},
                                      {"PELORN", "239A:800C"},
                                      {"DWERIN", "239A:800D"},
                                      {"CARVET", "239A:800E"}};
        QCOMPARE(KDR_BOARD_VID_PID(), usb);
        // Whole maps are compared, so an added or a lost revision fails as well as a wrong count.
        // DWERIN has a USB identity above but no channel count here.
        const QMap<QString, int> channels = {{"PELORN 3.6", 2}, {"PELORN 3.7", 2}, {"CARVET 4.1", 4},
                                             {"CARVET 4.2", 4}, {"SUMBRA 5.0", 1}, {"SUMBRA 5.1", 1}};
        QCOMPARE(CHANNELS_NUMBER_FOR_BOARD(), channels);
        QCOMPARE(BOARD_LIST_OF_4G_POSSIBILITY(), QStringList{"PELORN 3.7"});
        // List comparison includes the order, which the "four" row of kindListTexts_data() depends
        // on.
        QCOMPARE(boardKindNames(), (QStringList{"SUMBRA", "PELORN", "DWERIN", "CARVET"}));
    }

    void boardKindRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("payload");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<int>("editor");
        // Adds a row for a known kind. The enums are stored as int to match the int columns, and
        // boardKindRows() converts the actual values the same way.
        auto row = [](const char* tag, const char* name, PayloadLayout payload, RecordMapping records,
                      bool calibration, EditorKind editor) {
            QTest::newRow(tag) << QString::fromLatin1(name) << true << int(payload) << int(records)
                               << calibration << int(editor);
        };
        row("pelorn", "PELORN", PayloadLayout::Typed, RecordMapping::Pelorn, true, EditorKind::Pelorn);
        row("carvet", "CARVET", PayloadLayout::Typed, RecordMapping::Carvet, true, EditorKind::Carvet);
        row("sumbra", "SUMBRA", PayloadLayout::SumbraFrame, RecordMapping::None, false, EditorKind::Sumbra);
        row("dwerin: USB only", "DWERIN", PayloadLayout::Typed, RecordMapping::None, false, EditorKind::None);
        // Kinds compare by their exact text; the bootloader is no board kind.
        QTest::newRow("lower case") << "pelorn" << false << 0 << 0 << false << 0;
        // Rows for unknown names must still fill all the columns; the zeros and false are fillers
        // that boardKindRows() never compares.
        QTest::newRow("empty") << "" << false << 0 << 0 << false << 0;
        QTest::newRow("bootloader") << "BOOTLOADER" << false << 0 << 0 << false << 0;
    }
    void boardKindRows() {
        QFETCH(QString, name);
        QFETCH(bool, known);
        const BoardKind* kind = findBoardKind(name);
        QCOMPARE(kind != nullptr, known);
        // An unknown name gives a null pointer, so the test has to stop before the fields are
        // read.
        if (!kind)
            return;
        QCOMPARE(kind->name, name);
        // QTEST fetches the named column of the current row and compares it with the value.
        QTEST(int(kind->payload), "payload");
        QTEST(int(kind->records), "records");
        QTEST(kind->calibrationImport, "calibration");
        QTEST(int(kind->editor), "editor");
    }

    void kindListTexts_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"SUMBRA"} << "SUMBRA";
        // The caller's separator stands before the last name and commas stand between the others,
        // so two names have no comma.
        QTest::newRow("two") << QStringList{"CARVET", "PELORN"} << "CARVET or PELORN";
        QTest::newRow("four") << boardKindNames() << "SUMBRA, PELORN, DWERIN or CARVET";
    }
    void kindListTexts() {
        QFETCH(QStringList, names);
        // The blanks around "or" belong to the separator passed in; kindListText() does not add
        // them.
        QTEST(kindListText(names, QStringLiteral(" or ")), "text");
    }

    void statusTexts() {
        QCOMPARE(statusText(StatusTextEnum::CLEAR), QString());
        // The markup is compared character by character, so a change of colour or font size fails
        // here.
        QCOMPARE(statusText(StatusTextEnum::SUCCESS),
                 QStringLiteral("<span style=\"color: green; font-size: 32px;\"><b>Success</b></span>"));
        QCOMPARE(statusText(StatusTextEnum::FAILED_GATEWAY_NOT_FOUND),
                 QStringLiteral(
                     "<span style=\"color: red; font-size: 32px;\"><b>Failed</b></span> <br>Gateway not "
                     "found. Please contact support"));
    }

    void numberValues_data() {
        QTest::addColumn<NumberValue>("value");
        QTest::addColumn<QString>("text");
        // A value remembers how it was made: whole 25 prints "25", real 25.0 prints "25.0", and
        // typed "1650" does not gain the ".0" that the double 1650.0 gets in numberText().
        QTest::newRow("whole stays plain") << NumberValue::whole(25) << "25";
        QTest::newRow("real keeps a decimal") << NumberValue::real(25.0) << "25.0";
        QTest::newRow("typed text as typed") << NumberValue::text("1650") << "1650";
    }
    void numberValues() {
        QFETCH(NumberValue, value);
        QFETCH(QString, text);
        QCOMPARE(value.toQText(), text);
    }

    void typedTextAsNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("number");
        // Comma and point both work as the decimal mark and give the same 1.25, but a text holding
        // both is refused further down.
        QTest::newRow("decimal comma") << "1,25" << true << 1.25;
        QTest::newRow("decimal point") << "1.25" << true << 1.25;
        QTest::newRow("blanks around") << " 1650 " << true << 1650.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("two signs") << "+-5" << false << 0.0;
        QTest::newRow("two decimal marks") << "1,5.0" << false << 0.0;
    }
    void typedTextAsNumber() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, number);
        bool ok = !reads;
        const double value = NumberValue::text(text).toDouble(&ok);
        QCOMPARE(ok, reads);
        // Refused text must give NaN, so the 0.0 in those rows is never compared.
        if (reads)
            QCOMPARE(value, number);
        else
            QVERIFY(std::isnan(value));
    }
};

// Runs the slots without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
