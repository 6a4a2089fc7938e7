// Carvet records <-> editor entries, without widgets.
#include "tst_sensorConfigMappingSupport.h"
#include "viewModel/sensorConfig/CarvetMapping.h"
#include "viewModel/sensorConfig/CarvetViewModel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace CarvetMapping;

namespace {
// Checks the path of a Carvet record in both directions: board records are merged into one editor
// entry per channel, save operations change that entry, and the entry is split again into the
// records to send. The first checks cover the plain mapping between codes and display texts. The
// later ones drive a view model, which is loaded first, then edited through the calls the editor
// makes, then asked for a problem text and for its records. Those two questions are separate calls
// on the same state.
const QString NO_TEXT; // null: a code without display text

// Loading an empty list is useful too: a channel without a record still gets an entry, a disabled
// one, which a test can then switch on and fill.
void load(CarvetViewModel& vm, const QStringList& entries = {}) {
    vm.convertGenericParamsToCarvetParams(boardRecords(entries));
}

// Sets just the two fields the display text is chosen from, the conversion type and b; the rest of
// the record keeps its defaults.
GenericParameters equationRecord(double b) {
    GenericParameters r;
    r.conversionType = conversionTypeEnum::EQUATION;
    r.equation.b = NumberValue::real(b);
    return r;
}
} // namespace

// Rows write a record as numbers separated by blanks. In "1 2 22 0 0 5 9 0 25 0.5 20.0 1650 2700",
// 1 is the channel, 22 the raw unit (Hz), the first 5 the conversion type and 9 the converted
// unit. Then come a, b, c and d of the equation, where b is the range, c is K and d is T, and last
// the frequency window. A record without an equation has no coefficients, so its window follows
// the converted unit directly.
class TestCarvetMapping : public QObject {
    Q_OBJECT
private slots:
    // Code 4 is the raw unit of the temperature record, which has a mapping of its own, so it
    // gives no frequency text.
    void frequencyText() {
        QCOMPARE(getFrequencyUnitText(22), QStringLiteral("Hz"));
        QVERIFY(getFrequencyUnitText(4).isNull());
        QVERIFY(getFrequencyUnitText(1).isNull());
    }

    void temperatureText_data() {
        QTest::addColumn<int>("conversionType");
        QTest::addColumn<QString>("text");
        // Without a conversion the value is shown as measured, so type 0 has a text of its own and
        // is not treated as missing.
        QTest::newRow("no conversion") << 0 << QStringLiteral("mΩ");
        QTest::newRow("CTN") << 3 << QStringLiteral("°C (CTN)");
        QTest::newRow("PT100") << 2 << QStringLiteral("°C (PT100)");
        QTest::newRow("equation") << 5 << NO_TEXT;
        QTest::newRow("auto") << 1 << NO_TEXT;
    }
    void temperatureText() {
        QFETCH(int, conversionType);
        QFETCH(QString, text);
        // A null QString compares equal to an empty one, so the comparison below could not tell
        // "no text" from an empty text; the null state is compared separately.
        QCOMPARE(getTemperatureUnitText(conversionType).isNull(), text.isNull());
        QCOMPARE(getTemperatureUnitText(conversionType), text);
    }

    void conversionText_data() {
        QTest::addColumn<GenericParameters>("record");
        QTest::addColumn<QString>("text");
        // The range is recognised by the value of b alone: 25, 50 and 100 each have their own
        // text.
        QTest::newRow("b 25") << equationRecord(25) << "mm (25mm)";
        QTest::newRow("b 50") << equationRecord(50) << "mm (50mm)";
        QTest::newRow("b 100") << equationRecord(100) << "mm (100mm)";
        // A b that is not one of the three ranges still shows as an equation, by the bare "mm".
        // The number itself stays in the entry and is sent back unchanged.
        QTest::newRow("b 30") << equationRecord(30) << "mm";
        QTest::newRow("b 0") << equationRecord(0) << "mm";
        // A default record has no conversion, and that is a choice with a text, "None"; PT100
        // below has no text here because it belongs to the temperature side.
        QTest::newRow("no conversion") << GenericParameters() << "None";
        GenericParameters pt100;
        pt100.conversionType = conversionTypeEnum::PT100;
        QTest::newRow("PT100") << pt100 << NO_TEXT;
    }
    void conversionText() {
        QFETCH(GenericParameters, record);
        QFETCH(QString, text);
        QCOMPARE(getConversionUnitText(record).isNull(), text.isNull());
        QCOMPARE(getConversionUnitText(record), text);
    }

    void conversionToSend_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("conversionUnit");
        QTest::addColumn<int>("conversionType");
        // The three ranges give the same pair, unit 9 and type 5. What tells them apart on the
        // wire is b, which is set when the choice is saved.
        QTest::newRow("25") << "mm (25mm)" << 9 << 5;
        QTest::newRow("50") << "mm (50mm)" << 9 << 5;
        QTest::newRow("100") << "mm (100mm)" << 9 << 5;
        // "mm" is the text a loaded record gets when its b is not 25, 50 or 100. It has to map to
        // the equation, or such a line would go out without its conversion.
        QTest::newRow("mm after a load") << "mm" << 9 << 5;
        QTest::newRow("None") << "None" << 1 << 0;
        // A text from the temperature side is not an error here; it falls back to the pair for
        // "None".
        QTest::newRow("other") << QStringLiteral("°C (CTN)") << 1 << 0;
    }
    void conversionToSend() {
        QFETCH(QString, text);
        QFETCH(int, conversionUnit);
        QFETCH(int, conversionType);
        QCOMPARE(getConversionUnitAndTypeToSend(text),
                 (ConversionUnitAndType{conversionUnit, conversionType}));
    }

    void temperatureToSend() {
        QCOMPARE(getTemperatureUnitAndTypeToSend(QStringLiteral("°C (PT100)")),
                 (ConversionUnitAndType{7, 2}));
        QCOMPARE(getTemperatureUnitAndTypeToSend(QStringLiteral("°C (CTN)")), (ConversionUnitAndType{7, 3}));
        // Raw milliohms keep unit 4 as the converted unit, because type 0 converts nothing.
        QCOMPARE(getTemperatureUnitAndTypeToSend(QStringLiteral("mΩ")), (ConversionUnitAndType{4, 0}));
        // "None" means that no temperature record is sent at all, hence no pair. The frequency
        // side differs: its "None" still gives the pair 1 and 0, as the Hz record goes out without
        // a conversion.
        QCOMPARE(getTemperatureUnitAndTypeToSend("None"), std::nullopt);
    }

    // The editor's choices on channel 1, through the save operations.
    void recordsProduced_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QStringList>("linear"); // K, T
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QStringList>("records");
        // One editor line gives two records of the same channel, the frequency first. The choice
        // "mm (25mm)" supplies b = 25, K goes into c as 0.5 and T into d as 20.0.
        QTest::newRow("Hz mm 25 CTN")
            << "Hz" << QStringList{"1650", "2700"} << "mm (25mm)" << QStringList{"0.5", "20"}
            << QStringLiteral("°C (CTN)")
            << QStringList{"1 2 22 0 0 5 9 0 25 0.5 20.0 1650 2700", "1 2 4 0 0 3 7"};
        QTest::newRow("Hz only") << "Hz" << QStringList{"800", "1600"} << "None" << QStringList() << "None"
                                 << QStringList{"1 2 22 0 0 0 1 800 1600"};
        QTest::newRow("mOhm only") << "None" << QStringList() << "None" << QStringList()
                                   << QStringLiteral("mΩ") << QStringList{"1 2 4 0 0 0 4"};
        // The raw unit stays 4 whatever the temperature choice; PT100 shows only in the last two
        // numbers, type 2 and unit 7.
        QTest::newRow("PT100 only") << "None" << QStringList() << "None" << QStringList()
                                    << QStringLiteral("°C (PT100)") << QStringList{"1 2 4 0 0 2 7"};
        // An enabled channel with neither unit chosen sends no record, and that is not reported as
        // a problem.
        QTest::newRow("nothing chosen")
            << "None" << QStringList() << "None" << QStringList() << "None" << QStringList();
        // The comma is read as a decimal point, so 0,25 becomes 0.25. The empty T leaves d at its
        // initial 0.
        QTest::newRow("K with a comma")
            << "Hz" << QStringList{"1000", "2000"} << "mm (100mm)" << QStringList{"0,25", ""} << "None"
            << QStringList{"1 2 22 0 0 5 9 0 100 0.25 0 1000 2000"};
    }
    void recordsProduced() {
        QFETCH(QString, frequency);
        QFETCH(QStringList, window);
        QFETCH(QString, conversion);
        QFETCH(QStringList, linear);
        QFETCH(QString, temperature);
        QFETCH(QStringList, records);

        CarvetViewModel vm;
        load(vm);
        vm.saveEnableChannelBackend(Qt::Checked, 1);
        vm.saveFrequencyUnitBackend(frequency, 1);
        // An empty list in the row means the fields are not touched at all, which differs from
        // saving an empty text into them.
        if (!window.isEmpty()) {
            vm.saveFrequenciesBackend("min", window[0], 1);
            vm.saveFrequenciesBackend("max", window[1], 1);
        }
        vm.saveConversionUnitBackend(conversion, 1);
        if (!linear.isEmpty()) {
            vm.saveEquationBackend("K", linear[0], 1);
            vm.saveEquationBackend("T", linear[1], 1);
        }
        vm.saveTemperatureUnitBackend(temperature, 1);
        // Asked before the records are compared: the conversion below does not depend on this
        // answer, so a refused line would otherwise go unnoticed here.
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()), writeLines(records));
    }

    // Records read from a board, loaded and sent back untouched.
    void roundTrip_data() {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("written");
        // Shared by the first two rows, so that both orders of reading are held against the same
        // result.
        const QStringList mm50Ctn{"2 2 22 0 0 5 9 0.0 50.0 0.5 20.0 1650.0 2700.0", "2 2 4 0 0 3 7"};
        QTest::newRow("frequency then temperature") << mm50Ctn << mm50Ctn;
        // The order read is not kept: within a channel the frequency record is written before the
        // temperature record.
        QTest::newRow("temperature then frequency") << QStringList{mm50Ctn[1], mm50Ctn[0]} << mm50Ctn;
        QTest::newRow("frequency alone")
            << QStringList{"1 2 22 0 0 0 1 800.0 1600.0"} << QStringList{"1 2 22 0 0 0 1 800.0 1600.0"};
        QTest::newRow("mm 25 with raw temperature")
            << QStringList{"3 2 4 0 0 0 4", "3 2 22 0 0 5 9 0.0 25.0 0.125 18.5 900.0 1800.0"}
            << QStringList{"3 2 22 0 0 5 9 0.0 25.0 0.125 18.5 900.0 1800.0", "3 2 4 0 0 0 4"};
        // b is 30, which the editor can only show as "mm". Rebuilding b from the displayed text
        // would lose it.
        QTest::newRow("unusual range kept") << QStringList{"1 2 22 0 0 5 9 0.0 30.0 0.5 20.0 1650.0 2700.0"}
                                            << QStringList{"1 2 22 0 0 5 9 0.0 30.0 0.5 20.0 1650.0 2700.0"};
        // The editor has fields for K and T only, so an a read from the board must travel through
        // the entry unseen.
        QTest::newRow("coefficient a kept")
            << QStringList{"4 2 22 0 0 5 9 0.001 100.0 0.5 20.0 400.0 3500.0"}
            << QStringList{"4 2 22 0 0 5 9 0.001 100.0 0.5 20.0 400.0 3500.0"};
        // Sorting is by channel first, then frequency before temperature, so eight shuffled
        // records come back as four neat pairs.
        QTest::newRow("four channels in any order")
            << QStringList{"4 2 4 0 0 2 7",
                           "2 2 22 0 0 0 1 800.0 1600.0",
                           "1 2 4 0 0 3 7",
                           "3 2 22 0 0 0 1 900.0 1900.0",
                           "1 2 22 0 0 0 1 700.0 1500.0",
                           "3 2 4 0 0 0 4",
                           "2 2 4 0 0 2 7",
                           "4 2 22 0 0 0 1 600.0 1400.0"}
            << QStringList{"1 2 22 0 0 0 1 700.0 1500.0", "1 2 4 0 0 3 7",
                           "2 2 22 0 0 0 1 800.0 1600.0", "2 2 4 0 0 2 7",
                           "3 2 22 0 0 0 1 900.0 1900.0", "3 2 4 0 0 0 4",
                           "4 2 22 0 0 0 1 600.0 1400.0", "4 2 4 0 0 2 7"};
    }
    void roundTrip() {
        QFETCH(QStringList, read);
        QFETCH(QStringList, written);
        CarvetViewModel vm;
        // No save operation follows, so whatever differs between the two lists is the work of load
        // and conversion alone.
        load(vm, read);
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()), writeLines(written));
    }

    // Two records of channel 2, read in the "wrong" order, must end up in a single entry that
    // shows both the frequency and the temperature side.
    void mergedEntry() {
        CarvetViewModel vm;
        // The spy has to exist before the load, because the entries are announced while the load
        // runs.
        QSignalSpy spy(&vm, &CarvetViewModel::signal_updateBoardConfig);
        load(vm, {"2 2 4 0 0 3 7", "2 2 22 0 0 5 9 0.0 50.0 0.5 20.0 1650.0 2700.0"});
        // Five entries are announced though the records concern one channel. They come in channel
        // order, so index 2 below is channel 2.
        QCOMPARE(spy.count(), 5);
        const CarvetParameters entry = spy.at(2).at(0).value<CarvetParameters>();
        QCOMPARE(entry.channel, 2);
        QVERIFY(entry.isEnabled);
        QCOMPARE(entry.frequencyUnitText, QStringLiteral("Hz"));
        QCOMPARE(entry.conversionUnitText, QStringLiteral("mm (50mm)"));
        QCOMPARE(entry.temperatureUnitText, QStringLiteral("°C (CTN)"));
        QCOMPARE(entry.frequencies, (FrequencyWindow{NumberValue::real(1650), NumberValue::real(2700)}));
        // The K field of the editor is coefficient c of the equation.
        QCOMPARE(entry.equation.c, NumberValue::real(0.5));
        // Channel 1 has no record, yet its entry is announced, switched off, so the editor can
        // clear that line.
        QVERIFY(!spy.at(1).at(0).value<CarvetParameters>().isEnabled);
    }

    // Records the editor would not produce, read from a board and sent back
    // untouched: they go back as loaded (a missing window as 0 and 0).
    void oddRecordGoesBackAsLoaded_data() {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("written");
        // Even the missing window is not a reason to refuse an untouched record; two zeros are
        // written in its place.
        QTest::newRow("channel 0 without window")
            << QStringList{"0 2 22 0 0 0 1", "1 2 22 0 0 0 1 800.0 1600.0"}
            << QStringList{"0 2 22 0 0 0 1 0 0", "1 2 22 0 0 0 1 800.0 1600.0"};
        QTest::newRow("channel 0 with a window out of range")
            << QStringList{"0 2 22 0 0 0 1 20.0 9000.0"} << QStringList{"0 2 22 0 0 0 1 20.0 9000.0"};
        // A lone value does not make a window: 1650.0 is dropped and both numbers go out as 0.
        QTest::newRow("one window value")
            << QStringList{"1 2 22 0 0 0 1 1650.0"} << QStringList{"1 2 22 0 0 0 1 0 0"};
        QTest::newRow("no window") << QStringList{"2 2 22 0 0 0 1"} << QStringList{"2 2 22 0 0 0 1 0 0"};
        QTest::newRow("window out of range")
            << QStringList{"2 2 22 0 0 0 1 50.0 4000.0"} << QStringList{"2 2 22 0 0 0 1 50.0 4000.0"};
        // The order rule that refuses a typed 2700 to 1650 is not applied to a window that was
        // merely loaded.
        QTest::newRow("window upside down")
            << QStringList{"3 2 22 0 0 0 1 2700.0 1650.0"} << QStringList{"3 2 22 0 0 0 1 2700.0 1650.0"};
        // K is ten times the limit of 1e10 that holds for typed values, and still passes
        // untouched.
        QTest::newRow("K beyond the editor's limit")
            << QStringList{"4 2 22 0 0 5 9 0.0 25.0 100000000000.0 20.0 1650.0 2700.0"}
            << QStringList{"4 2 22 0 0 5 9 0.0 25.0 100000000000.0 20.0 1650.0 2700.0"};
    }
    void oddRecordGoesBackAsLoaded() {
        QFETCH(QStringList, read);
        QFETCH(QStringList, written);
        CarvetViewModel vm;
        load(vm, read);
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()), writeLines(written));
    }

    // The same records once the user changed something on their line: what
    // the line would send is checked.
    void editedOddLine_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("edits"); // "temperature TEXT", "T TEXT"
        QTest::addColumn<QString>("problem");
        // The window was not edited, but changing the temperature is enough to have the whole line
        // checked, including its missing window.
        QTest::newRow("no window") << "1 2 22 0 0 0 1" << QStringList{QStringLiteral("temperature °C (CTN)")}
                                   << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(1);
        QTest::newRow("one window value")
            << "1 2 22 0 0 0 1 1650.0" << QStringList{QStringLiteral("temperature mΩ")}
            << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(1);
        // Both ends are out of range, 50.0 and 4000.0. The message names the minimum, as it is
        // checked first.
        QTest::newRow("window out of range")
            << "1 2 22 0 0 0 1 50.0 4000.0" << QStringList{QStringLiteral("temperature °C (CTN)")}
            << CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT.arg(1).arg("50.0");
        // Typing a good T exposes the K that was loaded; the message is about K even though T was
        // edited.
        QTest::newRow("K beyond the limit, T typed")
            << "1 2 22 0 0 5 9 0.0 25.0 100000000000.0 20.0 1650.0 2700.0" << QStringList{"T 21"}
            << CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT.arg(1).arg("K", "100000000000.0");
        // What counts is the difference from the loaded line, not that a save took place. Once the
        // temperature is back at "None" the line matches what was read and is no longer checked.
        QTest::newRow("edit undone") << "1 2 22 0 0 0 1"
                                     << QStringList{QStringLiteral("temperature °C (CTN)"),
                                                    "temperature None"}
                                     << "";
    }
    void editedOddLine() {
        QFETCH(QString, read);
        QFETCH(QStringList, edits);
        QFETCH(QString, problem);
        CarvetViewModel vm;
        load(vm, {read});
        for (const QString& edit : edits) {
            // Takes what follows the first blank, so a value that contains a blank itself, such as
            // "°C (CTN)", stays whole.
            const QString value = edit.section(' ', 1);
            // The coefficient name "T" cannot be mistaken for this word, as the comparison is
            // case-sensitive.
            if (edit.startsWith("temperature"))
                vm.saveTemperatureUnitBackend(value, 1);
            else
                vm.saveEquationBackend(edit.section(' ', 0, 0), value, 1);
        }
        QCOMPARE(vm.sendConfigProblem(), problem);
    }

    // A minimum frequency typed on line 1 (maximum 2700): whether Send Config
    // takes it, and what the write line carries.
    void typedWindow_data() {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("sentMin");
        // Holds two placeholders: the first arg() fills in the channel, the second the refused
        // text exactly as typed.
        const QString range = CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT;
        QTest::newRow("whole") << "1650"
                               << ""
                               << "1650";
        // The decimal that was typed survives: "1650.0" goes out with its .0, while "1650" above
        // goes out without.
        QTest::newRow("with .0") << "1650.0"
                                 << ""
                                 << "1650.0";
        QTest::newRow("with ,0") << "1650,0"
                                 << ""
                                 << "1650.0";
        // Extra zeros after the point are reduced to one, so 1650.00 is sent as 1650.0.
        QTest::newRow("with .00") << "1650.00"
                                  << ""
                                  << "1650.0";
        // A point with nothing behind it is dropped, and the number goes out as a whole one.
        QTest::newRow("bare trailing point") << "1650."
                                             << ""
                                             << "1650";
        QTest::newRow("bare trailing comma") << "1650,"
                                             << ""
                                             << "1650";
        QTest::newRow("blanks") << " 1650 "
                                << ""
                                << "1650";
        // The decimal part may only consist of zeros. Such refusals share the range message, there
        // is no separate text for a bad number.
        QTest::newRow("fraction") << "1650.5" << range.arg(1).arg("1650.5") << "";
        // The value would be 1650 and in range; it is the way of writing it that a window field
        // does not accept, unlike a coefficient field.
        QTest::newRow("exponent") << "1.65e3" << range.arg(1).arg("1.65e3") << "";
        QTest::newRow("sign") << "+1650" << range.arg(1).arg("+1650") << "";
        // A comma is a decimal mark here, as in 1650,0, so this is not read as sixteen hundred and
        // fifty.
        QTest::newRow("group separator") << "1,650" << range.arg(1).arg("1,650") << "";
        QTest::newRow("two marks") << "1650.0.0" << range.arg(1).arg("1650.0.0") << "";
    }
    void typedWindow() {
        QFETCH(QString, min);
        QFETCH(QString, problem);
        QFETCH(QString, sentMin);
        CarvetViewModel vm;
        load(vm);
        vm.saveEnableChannelBackend(Qt::Checked, 1);
        vm.saveFrequencyUnitBackend("Hz", 1);
        vm.saveFrequenciesBackend("min", min, 1);
        vm.saveFrequenciesBackend("max", "2700", 1);
        QCOMPARE(vm.sendConfigProblem(), problem);
        // A refused row has no expected wire value, its third column is empty, so the records are
        // compared only for accepted ones.
        if (problem.isEmpty())
            QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()),
                     writeLines({QStringLiteral("1 2 22 0 0 0 1 %1 2700").arg(sentMin)}));
    }

    // Picking a conversion text writes its range into b. Each step checks that b follows the
    // latest choice and reaches the wire only with an equation.
    void rangeFollowsConversionChoice() {
        CarvetViewModel vm;
        load(vm, {"1 2 22 0 0 0 1 1000.0 2000.0"});
        vm.saveConversionUnitBackend("mm (25mm)", 1);
        vm.saveConversionUnitBackend("mm (100mm)", 1);
        QCOMPARE(vm.lastCarvetParameters.at(1).equation.b, NumberValue::whole(100));
        // "None" leaves b at 100 in the entry, but the record below carries no coefficients, so
        // the old range is not sent.
        vm.saveConversionUnitBackend("None", 1);
        QCOMPARE(vm.lastCarvetParameters.at(1).equation.b, NumberValue::whole(100));
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()),
                 writeLines({"1 2 22 0 0 0 1 1000.0 2000.0"}));
        // The new choice overwrites the 100 left behind. The record goes out with b = 50 and zeros
        // for K and T, which were neither loaded nor typed.
        vm.saveConversionUnitBackend("mm (50mm)", 1);
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()),
                 writeLines({"1 2 22 0 0 5 9 0 50 0 0 1000.0 2000.0"}));
    }

    // Clearing a field is not the same as typing 0: K stays 0.5 and T stays 20.0, and the empty
    // field is not refused.
    void emptiedLinearFieldKeepsTheValue() {
        CarvetViewModel vm;
        load(vm, {"1 2 22 0 0 5 9 0.0 25.0 0.5 20.0 1650.0 2700.0"});
        vm.saveEquationBackend("K", "", 1);
        vm.saveEquationBackend("T", "", 1);
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertCarvetParamsToGenericParams()),
                 writeLines({"1 2 22 0 0 5 9 0.0 25.0 0.5 20.0 1650.0 2700.0"}));
    }

    // What Send Config refuses on channel 3, by the window typed and the choices.
    void sendConfigProblem_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("typedK");
        QTest::addColumn<QString>("problem");
        const QString range = CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT;
        // Both limits belong to the range: 100 and 3500 are accepted, while 99 and 3501 are
        // refused in rows further down.
        QTest::newRow("good window") << true << "Hz"
                                     << "100"
                                     << "3500"
                                     << "None"
                                     << ""
                                     << "";
        QTest::newRow("window as loaded") << true << "Hz"
                                          << "1650.0"
                                          << "2700.0"
                                          << "None"
                                          << ""
                                          << "";
        QTest::newRow("empty min") << true << "Hz"
                                   << ""
                                   << "2700"
                                   << "None"
                                   << "" << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(3);
        // A field that holds just a blank counts as empty, so it gets the message for a missing
        // window and not the one for a bad number.
        QTest::newRow("empty max") << true << "Hz"
                                   << "1650"
                                   << " "
                                   << "None"
                                   << "" << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(3);
        QTest::newRow("min below 100") << true << "Hz"
                                       << "99"
                                       << "2700"
                                       << "None"
                                       << "" << range.arg(3).arg("99");
        QTest::newRow("max above 3500") << true << "Hz"
                                        << "1650"
                                        << "3501"
                                        << "None"
                                        << "" << range.arg(3).arg("3501");
        QTest::newRow("not whole") << true << "Hz"
                                   << "1650.5"
                                   << "2700"
                                   << "None"
                                   << "" << range.arg(3).arg("1650.5");
        QTest::newRow("not a number") << true << "Hz"
                                      << "16a"
                                      << "2700"
                                      << "None"
                                      << "" << range.arg(3).arg("16a");
        // Each number is in range here, so the order of the two is what is refused; the message
        // quotes the minimum, then the maximum.
        QTest::newRow("min above max") << true << "Hz"
                                       << "2700"
                                       << "1650"
                                       << "None"
                                       << "" << CarvetViewModel::WINDOW_ORDER_TEXT.arg(3).arg("2700", "1650");
        // The minimum must be strictly below the maximum; a window of zero width is refused like a
        // reversed one.
        QTest::newRow("min equal to max")
            << true << "Hz"
            << "1650"
            << "1650"
            << "None"
            << "" << CarvetViewModel::WINDOW_ORDER_TEXT.arg(3).arg("1650", "1650");
        // An empty minimum and a maximum of 5 would both be refused with Hz, but without it no
        // window is sent and nothing is checked.
        QTest::newRow("window not sent without Hz") << true << "None"
                                                    << ""
                                                    << "5"
                                                    << "None"
                                                    << ""
                                                    << "";
        QTest::newRow("disabled channel") << false << "Hz"
                                          << ""
                                          << ""
                                          << "None"
                                          << ""
                                          << "";
        // "-" cannot be read as a number, which has its own message; a readable number beyond the
        // limit gets the range message instead.
        QTest::newRow("K not a number")
            << true << "Hz"
            << "1650"
            << "2700"
            << "mm (25mm)"
            << "-" << CarvetViewModel::INVALID_COEFFICIENT_TEXT.arg(3).arg("K", "-");
        QTest::newRow("K beyond the limit")
            << true << "Hz"
            << "1650"
            << "2700"
            << "mm (25mm)"
            << "99999999999" << CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT.arg(3).arg("K", "99999999999");
        QTest::newRow("K below the limit")
            << true << "Hz"
            << "1650"
            << "2700"
            << "mm (25mm)"
            << "-1.5e10" << CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT.arg(3).arg("K", "-1.5e10");
        // The limit itself is allowed: -1e10 passes, -1.5e10 in the row above does not. The
        // exponent is a valid way to write a coefficient.
        QTest::newRow("K at the limit") << true << "Hz"
                                        << "1650"
                                        << "2700"
                                        << "mm (25mm)"
                                        << "-1e10"
                                        << "";
        // The same "-" as above does no harm here, as K is sent only along with a conversion.
        QTest::newRow("K not sent without conversion") << true << "Hz"
                                                       << "1650"
                                                       << "2700"
                                                       << "None"
                                                       << "-"
                                                       << "";
    }
    void sendConfigProblem() {
        QFETCH(bool, enabled);
        QFETCH(QString, frequency);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, conversion);
        QFETCH(QString, typedK);
        QFETCH(QString, problem);
        CarvetViewModel vm;
        load(vm);
        vm.saveEnableChannelBackend(enabled ? Qt::Checked : Qt::Unchecked, 3);
        vm.saveFrequencyUnitBackend(frequency, 3);
        vm.saveFrequenciesBackend("min", min, 3);
        vm.saveFrequenciesBackend("max", max, 3);
        vm.saveConversionUnitBackend(conversion, 3);
        // Gives K a good value first, so the typed text replaces something valid and a row with an
        // empty typedK runs with K = 0.5.
        vm.saveEquationBackend("K", "0.5", 3);
        if (!typedK.isEmpty())
            vm.saveEquationBackend("K", typedK, 3);
        QCOMPARE(vm.sendConfigProblem(), problem);
    }
};

QTEST_GUILESS_MAIN(TestCarvetMapping)
#include "tst_carvetMapping.moc"
