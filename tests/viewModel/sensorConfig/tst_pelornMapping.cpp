// Pelorn records <-> editor entries, without widgets.
#include "tst_sensorConfigMappingSupport.h"
#include "viewModel/sensorConfig/PelornMapping.h"
#include "viewModel/sensorConfig/PelornViewModel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace PelornMapping;

namespace {
// Checks how Pelorn board records become editor entries and go back. The first checks cover the
// free functions that map codes to display texts and texts to codes. The others load a view model,
// change its entries through the save operations and compare the problem text and the records that
// come out. The load must come first, since a save without loaded entries changes nothing. Several
// checks cover codes the editor has no text for, which are kept, replaced or dropped depending on
// the field.
const QString NO_TEXT; // null: a code without display text

// A view model loaded from `entries` (board records).
void load(PelornViewModel& vm, const QStringList& entries = {}) {
    GenericParametersList records = boardRecords(entries);
    vm.convertGenericParamsToPelornParams(records);
}
} // namespace

// In a record such as "1 2 4 14 0 2 7", 1 is the channel, 4 the raw unit, 14 its category, 0 the
// power supply, 2 the conversion type and 7 the converted unit. An equation adds a, b, c and d at
// the end. Channel 0 is the internal temperature; channels 1 to 4 are the editor's lines.
class TestPelornMapping : public QObject {
    Q_OBJECT
private slots:
    void rawUnitToSend_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("rawUnit");
        QTest::addColumn<int>("category");
        QTest::newRow("None") << "None" << true << 1 << 0;
        QTest::newRow("mV") << "mV" << true << 5 << 0;
        QTest::newRow("mA") << "mA" << true << 6 << 0;
        // The number of wires is not part of the unit: 2, 3 and 4 wires share unit 4 and differ by
        // category, 13, 14 and 15.
        QTest::newRow("2 wires") << QStringLiteral("mΩ 2W") << true << 4 << 13;
        QTest::newRow("3 wires") << QStringLiteral("mΩ 3W") << true << 4 << 14;
        QTest::newRow("4 wires") << QStringLiteral("mΩ 4W") << true << 4 << 15;
        QTest::newRow("Hz") << "Hz" << true << 22 << 0;
        // Without the number of wires there is no category to send, so the bare unit is unknown
        // here. The two zeros are fillers that are not compared.
        QTest::newRow("other text") << QStringLiteral("mΩ") << false << 0 << 0;
        QTest::newRow("no text") << NO_TEXT << false << 0 << 0;
    }
    void rawUnitToSend() {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QFETCH(int, rawUnit);
        QFETCH(int, category);
        const auto codes = getRawUnitAndCategoryToSend(text);
        // An unknown text gives an empty optional, which must not be dereferenced; the codes are
        // compared only where the row expects some.
        QCOMPARE(codes.has_value(), known);
        if (known)
            QCOMPARE(*codes, (RawUnitAndCategory{rawUnit, category}));
    }

    void rawUnitText_data() {
        QTest::addColumn<int>("rawUnit");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("text");
        QTest::newRow("mOhm 2 wires") << 4 << 13 << QStringLiteral("mΩ 2W");
        QTest::newRow("mOhm 3 wires") << 4 << 14 << QStringLiteral("mΩ 3W");
        QTest::newRow("mOhm 4 wires") << 4 << 15 << QStringLiteral("mΩ 4W");
        // Unit 4 can be shown only with a category that tells the wires; with another one it falls
        // back to "None".
        QTest::newRow("mOhm other category") << 4 << 1 << "None";
        QTest::newRow("mOhm no category") << 4 << 0 << "None";
        // The category matters for unit 4 alone: 14 does not turn unit 1 into a 3-wire line, and
        // 13 does not disturb mV below.
        QTest::newRow("no unit") << 1 << 14 << "None";
        QTest::newRow("mV") << 5 << 13 << "mV";
        QTest::newRow("mA") << 6 << 0 << "mA";
        QTest::newRow("Hz") << 22 << 0 << "Hz";
        QTest::newRow("other unit") << 9 << 0 << "None";
    }
    void rawUnitText() {
        QFETCH(int, rawUnit);
        QFETCH(int, category);
        QFETCH(QString, text);
        QCOMPARE(getRawUnitText(rawUnit, category), text);
    }

    void powerSupply_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "None";
        // Codes 1 to 3 are voltages the editor does not offer. They get a null text, not "None",
        // which would wrongly say that there is no supply.
        QTest::newRow("2.5 V") << 1 << NO_TEXT;
        QTest::newRow("3.3 V") << 2 << NO_TEXT;
        QTest::newRow("5 V") << 3 << NO_TEXT;
        QTest::newRow("12 V") << 4 << "12 V";
        QTest::newRow("24 V") << 5 << "24 V";
    }
    void powerSupply() {
        QFETCH(int, code);
        QFETCH(QString, text);
        // Checked apart from the text, as a null and an empty QString compare equal.
        QCOMPARE(getPowerSupplyText(code).isNull(), text.isNull());
        QCOMPARE(getPowerSupplyText(code), text);
        // The way back exists only for a text that is offered, so codes without one have nothing
        // to map back.
        if (!text.isNull())
            QCOMPARE(getPowerSupplyToSend(text), std::optional<int>(code));
    }

    // These texts give no code instead of 0, so an unknown supply cannot be confused with the
    // choice of no supply.
    void powerSupplyTextsNotOffered() {
        for (const QString& text :
             {QStringLiteral("2.5 V"), QStringLiteral("3.3 V"), QStringLiteral("5 V"), NO_TEXT})
            QCOMPARE(getPowerSupplyToSend(text), std::nullopt);
    }

    void conversionText_data() {
        QTest::addColumn<int>("conversionType");
        QTest::addColumn<QString>("text");
        QTest::newRow("no conversion") << 0 << "None";
        // Types 1 and 4 are valid in a record but are not choices of the editor, so they get no
        // text, just like the unknown 6.
        QTest::newRow("auto") << 1 << NO_TEXT;
        QTest::newRow("PT100") << 2 << QStringLiteral("°C (PT100)");
        QTest::newRow("CTN") << 3 << QStringLiteral("°C (CTN)");
        QTest::newRow("internal temperature") << 4 << NO_TEXT;
        // Unlike Carvet, the text does not depend on b: an equation is plain "mm", whatever its
        // coefficients.
        QTest::newRow("equation") << 5 << "mm";
        QTest::newRow("unknown") << 6 << NO_TEXT;
    }
    void conversionText() {
        QFETCH(int, conversionType);
        QFETCH(QString, text);
        QCOMPARE(getConversionUnitText(conversionType).isNull(), text.isNull());
        QCOMPARE(getConversionUnitText(conversionType), text);
    }

    void conversionToSend_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("conversionUnit");
        QTest::addColumn<int>("conversionType");
        QTest::newRow("mm") << "mm" << 9 << 5;
        QTest::newRow("PT100") << QStringLiteral("°C (PT100)") << 7 << 2;
        QTest::newRow("CTN") << QStringLiteral("°C (CTN)") << 7 << 3;
        QTest::newRow("None") << "None" << 1 << 0;
        // Carvet's texts with a range are not known here and fall back to the pair for no
        // conversion.
        QTest::newRow("Carvet range") << "mm (25mm)" << 1 << 0;
        QTest::newRow("no text") << NO_TEXT << 1 << 0;
    }
    void conversionToSend() {
        QFETCH(QString, text);
        QFETCH(int, conversionUnit);
        QFETCH(int, conversionType);
        QCOMPARE(getConversionUnitAndTypeToSend(text),
                 (ConversionUnitAndType{conversionUnit, conversionType}));
    }

    // The editor's choices on channel 1 (or the internal temperature), made
    // through the save operations the widgets call.
    void recordsProduced_data() {
        QTest::addColumn<bool>("internalTemperature");
        QTest::addColumn<QString>("rawUnit");
        QTest::addColumn<QString>("powerSupply");
        QTest::addColumn<QString>("conversion");
        // The list is either empty or has a text for each of the four coefficients; an empty text
        // within it means that this field is skipped.
        QTest::addColumn<QStringList>("coefficients"); // typed into a, b, c, d; empty: untouched
        QTest::addColumn<QString>("record");
        // Without a conversion the converted unit repeats the raw unit, so the record ends in 6
        // for mA and not in the 1 that the text "None" maps to.
        QTest::newRow("mA 24 V") << false << "mA"
                                 << "24 V"
                                 << "None" << QStringList() << "1 2 6 0 5 0 6";
        QTest::newRow("mA 12 V mm") << false << "mA"
                                    << "12 V"
                                    << "mm" << QStringList{"0", "0", "1.25", "-3"}
                                    << "1 2 6 0 4 5 9 0.0 0.0 1.25 -3.0";
        // Coefficients that were never typed are expected as a plain 0, a typed "0" in the row
        // above as 0.0.
        QTest::newRow("mm, a and b never typed")
            << false << "mA"
            << "12 V"
            << "mm" << QStringList{"", "", "1.25", "-3"} << "1 2 6 0 4 5 9 0 0 1.25 -3.0";
        // Comma and point both work as decimal mark. The expected record has the exponents in
        // their full form: 2.5e-5 as 2.5e-05 and 1e16 as 1e+16.
        QTest::newRow("mm, comma and exponent") << false << "mA"
                                                << "None"
                                                << "mm" << QStringList{"1,5", "2.5e-5", "1e16", "-0,125"}
                                                << "1 2 6 0 0 5 9 1.5 2.5e-05 1e+16 -0.125";
        QTest::newRow("PT100") << false << QStringLiteral("mΩ 3W") << "None" << QStringLiteral("°C (PT100)")
                               << QStringList() << "1 2 4 14 0 2 7";
        QTest::newRow("CTN") << false << QStringLiteral("mΩ 3W") << "None" << QStringLiteral("°C (CTN)")
                             << QStringList() << "1 2 4 14 0 3 7";
        // The four numbers were accepted into the entry, but a record without an equation ends at
        // the converted unit.
        QTest::newRow("coefficients not sent without mm")
            << false << "mA"
            << "None"
            << "None" << QStringList{"1", "2", "3", "4"} << "1 2 6 0 0 0 6";
        // An enabled line with nothing chosen still sends a record, with unit 1 for "none" both as
        // raw and as converted unit.
        QTest::newRow("all None") << false << "None"
                                  << "None"
                                  << "None" << QStringList() << "1 2 1 0 0 0 1";
        // Ticking channel 0 is enough. Its codes are fixed, raw unit 5, type 4 and converted unit
        // 7, so the other columns stay unused.
        QTest::newRow("internal temperature") << true << ""
                                              << ""
                                              << "" << QStringList() << "0 2 5 0 0 4 7";
    }
    void recordsProduced() {
        QFETCH(bool, internalTemperature);
        QFETCH(QString, rawUnit);
        QFETCH(QString, powerSupply);
        QFETCH(QString, conversion);
        QFETCH(QStringList, coefficients);
        QFETCH(QString, record);

        PelornViewModel vm;
        load(vm);
        // After an empty load no channel is enabled, so whatever is sent later comes from the
        // saves below.
        QVERIFY(vm.convertPelornParamsToGenericParams().isEmpty());
        if (internalTemperature) {
            vm.saveEnableChannelBackend(Qt::Checked, 0);
        } else {
            vm.saveEnableChannelBackend(Qt::Checked, 1);
            vm.saveRawUnitBackend(rawUnit, 1);
            vm.savePowerSupplyBackend(powerSupply, 1);
            vm.saveConversionUnitBackend(conversion, 1);
            const QString names[] = {"a", "b", "c", "d"};
            // Skipping empty texts keeps "never typed" apart from "typed and cleared", which would
            // be a save of its own.
            for (int i = 0; i < coefficients.size(); ++i)
                if (!coefficients[i].isEmpty())
                    vm.saveEquationBackend(names[i], coefficients[i], 1);
        }
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()), writeLines({record}));
    }

    // Records read from a board, loaded and sent back untouched.
    void roundTrip_data() {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("usual lines") << QStringList{"1 2 6 0 5 0 6", "2 2 4 14 0 2 7"}
                                     << QStringList{"1 2 6 0 5 0 6", "2 2 4 14 0 2 7"};
        // One entry holds one record, and the first one read for a channel wins.
        QTest::newRow("second record of a channel dropped")
            << QStringList{"1 2 6 0 5 0 6", "1 2 5 0 0 0 5"} << QStringList{"1 2 6 0 5 0 6"};
        // The editor has entries for channels 0 to 4 only, so records of 5 and 9 have no place to
        // be kept and are not sent back.
        QTest::newRow("channels outside 0 to 4 dropped")
            << QStringList{"5 2 6 0 0 0 6", "2 2 6 0 4 0 6", "9 2 6 0 0 0 6"} << QStringList{"2 2 6 0 4 0 6"};
        QTest::newRow("mV kept") << QStringList{"1 2 5 0 0 0 5"} << QStringList{"1 2 5 0 0 0 5"};
        QTest::newRow("Hz kept") << QStringList{"3 2 22 0 0 0 22"} << QStringList{"3 2 22 0 0 0 22"};
        QTest::newRow("2 and 4 wires kept") << QStringList{"1 2 4 13 0 2 7", "2 2 4 15 0 3 7"}
                                            << QStringList{"1 2 4 13 0 2 7", "2 2 4 15 0 3 7"};
        // Category 1 tells no number of wires, so the line is shown as "None" and goes back as
        // unit 1 with category 0.
        QTest::newRow("mOhm with another category")
            << QStringList{"1 2 4 1 0 0 4"} << QStringList{"1 2 1 0 0 0 1"};
        // Conversion type 4 outweighs the raw unit read: 6 is replaced by 5, the raw unit that
        // goes with internal temperature.
        QTest::newRow("internal temperature on a line")
            << QStringList{"2 2 6 0 0 4 7"} << QStringList{"2 2 5 0 0 4 7"};
        // Type 1 has no text in the editor and goes back as type 0, while the supply code 4 next
        // to it is kept.
        QTest::newRow("auto conversion") << QStringList{"1 2 6 0 4 1 6"} << QStringList{"1 2 6 0 4 0 6"};
        QTest::newRow("equation coefficients") << QStringList{"2 2 6 0 5 5 9 0.001 0.0 1.25 -3.0"}
                                               << QStringList{"2 2 6 0 5 5 9 0.001 0.0 1.25 -3.0"};
        // A converted unit of 1 is not kept: without a conversion it is taken anew from the raw
        // unit, here 6.
        QTest::newRow("converted unit follows raw unit")
            << QStringList{"1 2 6 0 0 0 1"} << QStringList{"1 2 6 0 0 0 6"};
        // The entry keeps the code itself beside the text, so supplies 1 to 3 survive although
        // their text is null.
        QTest::newRow("supply the editor does not offer kept")
            << QStringList{"1 2 6 0 2 0 6", "2 2 6 0 1 0 6", "3 2 6 0 3 0 6"}
            << QStringList{"1 2 6 0 2 0 6", "2 2 6 0 1 0 6", "3 2 6 0 3 0 6"};
        // Records are written by channel, not in the order read, so channel 0 moves to the front.
        QTest::newRow("internal temperature first")
            << QStringList{"2 2 6 0 0 0 6", "0 2 5 0 0 4 7"} << QStringList{"0 2 5 0 0 4 7", "2 2 6 0 0 0 6"};
    }
    void roundTrip() {
        QFETCH(QStringList, read);
        QFETCH(QStringList, written);
        PelornViewModel vm;
        load(vm, read);
        QCOMPARE(vm.sendConfigProblem(), QString());
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()), writeLines(written));
    }

    void loadEmitsFiveEntriesInOrder() {
        PelornViewModel vm;
        QList<int> listSizes;
        // Runs during each signal and notes how long the list is at that moment; reading it after
        // the load would only show the final length.
        connect(&vm, &PelornViewModel::signal_updateBoardConfig, this,
                [&](const PelornParameters&) { listSizes.append(vm.lastPelornParameters.size()); });
        QSignalSpy spy(&vm, &PelornViewModel::signal_updateBoardConfig);
        load(vm, {"3 2 4 14 4 5 9 0.0 0.0 2.5 -1.0", "1 2 6 0 2 0 6"});

        // Two records were read, of channels 3 and 1, yet each of the five channels gets its
        // signal.
        QCOMPARE(spy.count(), 5);
        // Each entry is in the list when it is shown.
        QCOMPARE(listSizes, (QList<int>{1, 2, 3, 4, 5}));
        for (int channel = 0; channel < 5; ++channel)
            QCOMPARE(spy.at(channel).at(0).value<PelornParameters>().channel, channel);

        const PelornParameters line3 = spy.at(3).at(0).value<PelornParameters>();
        QVERIFY(line3.isEnabled);
        QCOMPARE(line3.rawUnitText, QStringLiteral("mΩ 3W"));
        QCOMPARE(line3.powerSupplyText, QStringLiteral("12 V"));
        QCOMPARE(line3.conversionUnitText, QStringLiteral("mm"));
        QCOMPARE(line3.conversionType, 5);
        // c is the third number after the converted unit: 0.0, 0.0, 2.5, -1.0.
        QCOMPARE(line3.equation.c, NumberValue::real(2.5));

        const PelornParameters line1 = spy.at(1).at(0).value<PelornParameters>();
        // Supply code 2 has no text, so the entry has to say so by a null text and not by "None".
        QVERIFY(line1.powerSupplyText.isNull());
        const PelornParameters line2 = spy.at(2).at(0).value<PelornParameters>();
        // Channel 2 had no record: its entry is switched off and shows "None", so a line left from
        // an earlier load is cleared.
        QVERIFY(!line2.isEnabled);
        QCOMPARE(line2.rawUnitText, QStringLiteral("None"));
    }

    // The list the live graph gets after a load, in the order read.
    void recordsAsLoaded_data() {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("loaded");
        // Only the first record of a channel is adapted. Channel 1 gets its converted unit changed
        // from 1 to 6; its second record keeps the 1, but stays in the list, where the records to
        // send would lose it.
        QTest::newRow("unconverted takes its raw unit, second record of a channel untouched")
            << QStringList{"1 2 6 0 0 0 1", "2 2 4 14 0 2 7", "1 2 5 0 0 0 1"}
            << QStringList{"1 2 6 0 0 0 6", "2 2 4 14 0 2 7", "1 2 5 0 0 0 1"};
        QTest::newRow("order kept") << QStringList{"3 2 22 0 0 0 1", "0 2 5 0 0 4 7", "2 2 6 0 4 0 1"}
                                    << QStringList{"3 2 22 0 0 0 22", "0 2 5 0 0 4 7", "2 2 6 0 4 0 6"};
        // Records the editor cannot show still pass through, and keep a converted unit of 1
        // although nothing is converted.
        QTest::newRow("channel outside 0 to 4 untouched")
            << QStringList{"5 2 6 0 0 0 1", "9 2 6 0 0 0 1"} << QStringList{"5 2 6 0 0 0 1", "9 2 6 0 0 0 1"};
        // Only type 0 counts as unconverted; with type 1 the converted unit is left as read.
        QTest::newRow("auto conversion untouched")
            << QStringList{"1 2 6 0 4 1 1"} << QStringList{"1 2 6 0 4 1 1"};
        QTest::newRow("equation untouched") << QStringList{"2 2 6 0 5 5 9 0.0 0.0 1.25 -3.0"}
                                            << QStringList{"2 2 6 0 5 5 9 0.0 0.0 1.25 -3.0"};
        QTest::newRow("nothing read") << QStringList{} << QStringList{};
    }
    void recordsAsLoaded() {
        QFETCH(QStringList, read);
        QFETCH(QStringList, loaded);
        // The namespace is needed here: inside this method the plain name would find the test's
        // own recordsAsLoaded, which takes no argument.
        QCOMPARE(wireLines(PelornMapping::recordsAsLoaded(boardRecords(read))), writeLines(loaded));
    }

    // Texts typed one after the other into coefficient c of an "mm" line.
    void typedCoefficient_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("sent");    // coefficient c on the wire
        QTest::addColumn<QString>("refused"); // the field text that blocks Send Config
        QTest::newRow("point") << QStringList{"1.5"} << "1.5"
                               << "";
        QTest::newRow("comma") << QStringList{"1,5"} << "1.5"
                               << "";
        // Digits on one side of the mark are enough, which also lets -,5 through as -0.5.
        QTest::newRow("trailing point") << QStringList{"2."} << "2.0"
                                        << "";
        QTest::newRow("leading comma") << QStringList{"-,5"} << "-0.5"
                                       << "";
        QTest::newRow("exponent") << QStringList{"2,5E-3"} << "0.0025"
                                  << "";
        QTest::newRow("blanks") << QStringList{" 4 "} << "4.0"
                                << "";
        // An empty text is not a zero: the 2 typed before it stays, and nothing is refused.
        QTest::newRow("cleared keeps the last value") << QStringList{"2", ""} << "2.0"
                                                      << "";
        // The last readable value and the refused text are kept side by side: 2.0 remains in the
        // entry while "-" blocks Send Config.
        QTest::newRow("lone sign") << QStringList{"2", "-"} << "2.0"
                                   << "-";
        QTest::newRow("unfinished exponent") << QStringList{"2", "2e"} << "2.0"
                                             << "2e";
        // Some number parsers accept "nan" and "infinity" as numbers; here they are refused, and c
        // keeps the 0 it was loaded with.
        QTest::newRow("not a decimal") << QStringList{"nan"} << "0.0"
                                       << "nan";
        // Well formed, but beyond the largest double, about 1.8e308, so it is refused rather than
        // stored as infinity.
        QTest::newRow("too large") << QStringList{"1e400"} << "0.0"
                                   << "1e400";
        QTest::newRow("infinity") << QStringList{"-infinity"} << "0.0"
                                  << "-infinity";
        // With two marks it is unclear which is the decimal one, so the text is refused instead of
        // guessed at.
        QTest::newRow("grouped digits") << QStringList{"1.500,5"} << "0.0"
                                        << "1.500,5";
        // A single comma is the decimal mark even before three digits: 1.5, not fifteen hundred.
        QTest::newRow("comma before three digits") << QStringList{"1,500"} << "1.5"
                                                   << "";
        QTest::newRow("fixed after a bad text") << QStringList{"2", "-", "-3"} << "-3.0"
                                                << "";
        // Clearing the field also withdraws the refused text, so the line can be sent again with
        // the last good value, 2.0.
        QTest::newRow("cleared after a bad text") << QStringList{"2", "2e", ""} << "2.0"
                                                  << "";
    }
    void typedCoefficient() {
        QFETCH(QStringList, typed);
        QFETCH(QString, sent);
        QFETCH(QString, refused);
        PelornViewModel vm;
        load(vm, {"2 2 6 0 4 5 9 0 0 0 0"});
        for (const QString& text : typed)
            vm.saveEquationBackend("c", text, 2);
        // The message names the line, the coefficient and the text as it was typed, not the value
        // kept behind it.
        const QString expectedProblem =
            refused.isEmpty() ? QString()
                              : PelornViewModel::INVALID_COEFFICIENT_TEXT.arg(2).arg("c", refused);
        QCOMPARE(vm.sendConfigProblem(), expectedProblem);
        // Compared even for refused texts: the conversion does not look at the problem and uses
        // the last readable value. The caller has to ask for the problem first.
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()),
                 writeLines({QStringLiteral("2 2 6 0 4 5 9 0.0 0.0 %1 0.0").arg(sent)}));
    }

    // A bad text counts only while its coefficient would go out, which takes both an equation and
    // an enabled line. Each condition is taken away in turn.
    void unreadableCoefficientOnlyMattersWhenSent() {
        PelornViewModel vm;
        load(vm, {"2 2 6 0 4 5 9 0 0 0 0"});
        vm.saveEquationBackend("a", "-", 2);
        QVERIFY(!vm.sendConfigProblem().isEmpty());
        vm.saveConversionUnitBackend("None", 2);
        QCOMPARE(vm.sendConfigProblem(), QString());
        // Back to "mm", so that the unticked channel is the only thing left that can silence the
        // problem below.
        vm.saveConversionUnitBackend("mm", 2);
        vm.saveEnableChannelBackend(Qt::Unchecked, 2);
        QCOMPARE(vm.sendConfigProblem(), QString());
        // A new load starts from the board's values.
        vm.saveEnableChannelBackend(Qt::Checked, 2);
        // The line is loaded enabled and with an equation, so a "-" left over from before would be
        // reported again.
        load(vm, {"2 2 6 0 4 5 9 0 0 0 0"});
        QCOMPARE(vm.sendConfigProblem(), QString());
    }

    void uncheckedInternalTemperatureSendsNothing() {
        PelornViewModel vm;
        load(vm, {"0 2 5 0 0 4 7"});
        vm.saveEnableChannelBackend(Qt::Unchecked, 0);
        // Unticking leaves the conversion type in the entry, so the channel can be ticked again
        // without its codes being lost; the enabled state alone decides whether a record is sent.
        QCOMPARE(vm.lastPelornParameters.at(0).conversionType, 4);
        QVERIFY(vm.convertPelornParamsToGenericParams().isEmpty());
    }

    // Without a load there are no entries to change. The saves must neither create one nor
    // remember the "-" as a problem.
    void savesBeforeAnyLoadChangeNothing() {
        PelornViewModel vm;
        vm.saveEnableChannelBackend(Qt::Checked, 1);
        vm.saveRawUnitBackend("mA", 1);
        vm.saveEquationBackend("a", "-", 1);
        QVERIFY(vm.lastPelornParameters.isEmpty());
        QVERIFY(vm.convertPelornParamsToGenericParams().isEmpty());
        QCOMPARE(vm.sendConfigProblem(), QString());
    }

    // Code 2 is kept as long as the user leaves the supply alone. A pick overwrites it, and "None"
    // then writes 0 instead of bringing the 2 back.
    void pickedSupplyReplacesTheOneRead() {
        PelornViewModel vm;
        load(vm, {"1 2 6 0 2 0 6"});
        vm.savePowerSupplyBackend("12 V", 1);
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()), writeLines({"1 2 6 0 4 0 6"}));
        vm.savePowerSupplyBackend("None", 1);
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()), writeLines({"1 2 6 0 0 0 6"}));
    }

    // A line read as internal temperature follows the conversion the user picks.
    void pickedConversionReplacesTheOneRead() {
        PelornViewModel vm;
        load(vm, {"2 2 6 0 0 4 7"});
        vm.saveConversionUnitBackend("mm", 2);
        vm.saveEquationBackend("c", "2", 2);
        // The raw unit goes out as the 6 that was read, not as the 5 forced by type 4, because the
        // equation has replaced that type. Of the coefficients only c was typed.
        QCOMPARE(wireLines(vm.convertPelornParamsToGenericParams()), writeLines({"2 2 6 0 0 5 9 0 0 2.0 0"}));
    }
};

QTEST_GUILESS_MAIN(TestPelornMapping)
#include "tst_pelornMapping.moc"
