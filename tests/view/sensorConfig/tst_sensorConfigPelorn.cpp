// The Pelorn editor in the real main window: what clicking and typing sends,
// what a read shows, and round trips of what a board holds.
#include "tst_sensorConfigFixture.h"

#include "view/sensorConfig/PelornView.h"
#include "viewModel/sensorConfig/PelornViewModel.h"

#include <QLocale>

namespace {
using Coefficients = std::array<QLineEdit*, 4>;

// Gathers the four fields into one list so that a single QCOMPARE checks the whole row. The order
// is that of the array: coefficient c is index 2 and d is index 3 in the tests below.
QStringList texts(const Coefficients& fields) {
    QStringList t;
    for (const QLineEdit* f : fields)
        t.append(f->text());
    return t;
}

// True when the four fields share the given state, so `allEnabled(fields, false)` means that not
// one is enabled. It is not the negation of `allEnabled(fields, true)`: a mixed row makes both
// calls false.
bool allEnabled(const Coefficients& fields, bool enabled) {
    for (const QLineEdit* f : fields)
        if (f->isEnabled() != enabled)
            return false;
    return true;
}

// Returns 1-based line numbers, matching the channel numbers in the records, while the widget
// arrays are 0-based. A line counts only if both of its widgets are visible, and isVisible() is
// also false when a parent is hidden, so the window must be shown with the Pelorn tab in front.
QStringList shownLines(const UiPelornConfigZone& zone) {
    QStringList shown;
    for (size_t line = 0; line < CHANNEL_LINES; ++line)
        if (zone.widget_channelLine[line]->isVisible() && zone.widget_channelLine2[line]->isVisible())
            shown.append(QString::number(line + 1));
    return shown;
}

// Lists the choices in display order, so the tests fail on a reordered list as well as on a
// missing or an extra entry.
QStringList items(const QComboBox* combo) {
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t.append(combo->itemText(i));
    return t;
}
} // namespace

// Each test builds its own ConfigBench, so no widget or board state passes from one test to the
// next. The usual path is: give the simulated board some records, connect so that the editor loads
// them, act on the widgets through the user helpers, then compare what Send Config wrote. Records
// are compared as text, field by field: in "1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0" the first field is the
// channel, 6 goes with mA, 4 with 12 V, 5 with the mm conversion, 9 with its converted unit, and
// the last four are coefficients a to d.
class TestSensorConfigPelorn : public QObject {
    Q_OBJECT
    QLocale systemLocale_;

private slots:
    // A default-constructed QLocale is a copy of the current default, so this must run before a
    // test calls setDefault().
    void initTestCase() { systemLocale_ = QLocale(); }
    // Qt Test runs this after each test function and each data row, even when a failed QCOMPARE
    // returned early. Without it, a failing locale test would leave its locale to the tests that
    // follow.
    void cleanup() { QLocale::setDefault(systemLocale_); }

    void beforeAnyRead() {
        // The bench is deliberately not connected: the choices, tooltips and disabled coefficient
        // fields must be in place from construction, without a board having been read.
        ConfigBench bench("PELORN", "3.7");
        UiPelornConfigZone& z = bench.pelorn();
        for (size_t line = 0; line < CHANNEL_LINES; ++line) {
            QCOMPARE(items(z.comboBox_RawUnitChannelArray[line]),
                     (QStringList{"None", "mA", QStringLiteral("mΩ 3W")}));
            QCOMPARE(items(z.comboBox_PowerSupplyChannelArray[line]), (QStringList{"None", "12 V", "24 V"}));
            QCOMPARE(items(z.comboBox_ConversionUnitChannelArray[line]),
                     (QStringList{"None", QStringLiteral("°C (PT100)"), QStringLiteral("°C (CTN)"), "mm"}));
            QVERIFY(allEnabled(z.lineEdit_EquationParametersChannelArray[line], false));
            QCOMPARE(z.checkBox_EnableChannelArray[line]->toolTip(), PelornView::CHANNEL_TOOLTIP);
            QCOMPARE(z.comboBox_PowerSupplyChannelArray[line]->toolTip(),
                     QStringLiteral("To enable provided power supply. MAX: 25mA"));
            QCOMPARE(z.comboBox_RawUnitChannelArray[line]->toolTip(),
                     QStringLiteral("The physical quantity to be measured"));
            QCOMPARE(z.comboBox_ConversionUnitChannelArray[line]->toolTip(),
                     QStringLiteral("The conversion to apply if you have a common conversion"));
            QCOMPARE(z.lineEdit_EquationParametersChannelArray[line][0]->toolTip(),
                     QStringLiteral("Only numbers and max 20 digits after the comma"));
        }
        // The loop compares with the view's own constant, which would follow a change of wording.
        // This literal pins the text itself.
        QCOMPARE(z.checkBox_EnableChannelArray[0]->toolTip(), QStringLiteral("To enable the channel"));
        QCOMPARE(z.checkBox_InternalTemperature->toolTip(),
                 QStringLiteral("Add a indicative temperature of the internal acquisition box"));
    }

    // Choices made with the mouse and the keyboard on line 1 of an empty board.
    void recordsProduced_data() {
        QTest::addColumn<bool>("internalTemperature");
        QTest::addColumn<QString>("rawUnit");
        QTest::addColumn<QString>("powerSupply");
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QStringList>("coefficients");
        QTest::addColumn<QString>("record");
        // Reading the record: channel 1, raw unit 6 for mA, supply 5 for 24 V, conversion 0 for
        // None. With no conversion the last field repeats the raw unit, 6. The next row shows 12 V
        // as supply 4.
        QTest::newRow("mA 24 V") << false << "mA"
                                 << "24 V"
                                 << "None" << QStringList() << "1 2 6 0 5 0 6";
        QTest::newRow("mA 12 V mm") << false << "mA"
                                    << "12 V"
                                    << "mm" << QStringList{"0", "0", "1.25", "-3"}
                                    << "1 2 6 0 4 5 9 0.0 0.0 1.25 -3.0";
        // For a resistance the raw unit is 4 and the field after it tells the wiring, 14 for 3W.
        // PT100 and CTN differ in the conversion field, 2 against 3, and share converted unit 7.
        QTest::newRow("PT100") << false << QStringLiteral("mΩ 3W") << "None" << QStringLiteral("°C (PT100)")
                               << QStringList() << "1 2 4 14 0 2 7";
        QTest::newRow("CTN") << false << QStringLiteral("mΩ 3W") << "None" << QStringLiteral("°C (CTN)")
                             << QStringList() << "1 2 4 14 0 3 7";
        QTest::newRow("all None") << false << "None"
                                  << "None"
                                  << "None" << QStringList() << "1 2 1 0 0 0 1";
        // The internal temperature has no line of its own in the editor: its checkbox alone yields
        // a record on channel 0.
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
        ConfigBench bench("PELORN", "3.7");
        bench.connectBoard();
        UiPelornConfigZone& z = bench.pelorn();
        if (internalTemperature) {
            user::click(z.checkBox_InternalTemperature);
        } else {
            // The line must be enabled first, because choose() returns false on a disabled combo
            // box. The conversion comes before the coefficients for the same kind of reason: their
            // fields accept typing only once "mm" is selected.
            user::click(z.checkBox_EnableChannelArray[0]);
            QVERIFY(user::choose(z.comboBox_RawUnitChannelArray[0], rawUnit));
            QVERIFY(user::choose(z.comboBox_PowerSupplyChannelArray[0], powerSupply));
            QVERIFY(user::choose(z.comboBox_ConversionUnitChannelArray[0], conversion));
            for (int i = 0; i < coefficients.size(); ++i) {
                QLineEdit* field = z.lineEdit_EquationParametersChannelArray[0][static_cast<size_t>(i)];
                user::type(field, coefficients[i]);
                // Equality here shows that the validator let each key through. The field keeps the
                // text as typed, "0", while the record below carries it as "0.0".
                QCOMPARE(field->text(), coefficients[i]);
            }
        }
        // sentRecords() has already dropped the first two commands, the period update and the
        // erase, so what is left must be exactly one write line.
        QCOMPARE(bench.sentRecords(), writeCommands({record}));
        QCOMPARE(bench.messageTexts(), QStringList{SensorConfigViewModel::WRITE_DONE_TEXT});
    }

    // A read followed by Send Config writes back what the board held.
    void roundTrip_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("usual lines") << QStringList{"0 2 5 0 0 4 7", "1 2 6 0 5 0 6", "2 2 4 14 0 2 7"}
                                     << QStringList{"0 2 5 0 0 4 7", "1 2 6 0 5 0 6", "2 2 4 14 0 2 7"};
        // The first record read for a channel wins; a later one for the same channel is dropped
        // rather than overwriting it.
        QTest::newRow("second record of a channel not written back")
            << QStringList{"1 2 6 0 5 0 6", "1 2 5 0 0 0 5"} << QStringList{"1 2 6 0 5 0 6"};
        QTest::newRow("channel outside 0 to 4 not written back")
            << QStringList{"7 2 6 0 0 0 6", "2 2 6 0 4 0 6"} << QStringList{"2 2 6 0 4 0 6"};
        // Raw units 5 and 22 are not in the combo box's list, yet they must survive a round trip
        // in which the user touches nothing. The next row asks the same of wirings 13 and 15, of
        // which the list offers neither.
        QTest::newRow("mV and Hz kept") << QStringList{"1 2 5 0 0 0 5", "2 2 22 0 0 0 22"}
                                        << QStringList{"1 2 5 0 0 0 5", "2 2 22 0 0 0 22"};
        QTest::newRow("2 and 4 wires kept") << QStringList{"1 2 4 13 0 2 7", "2 2 4 15 0 3 7"}
                                            << QStringList{"1 2 4 13 0 2 7", "2 2 4 15 0 3 7"};
        // Raw unit 4 is kept with wirings 13, 14 and 15. With 2 in that field the whole choice
        // falls back to the all-None record, so the converted unit changes from 4 to 1 too.
        QTest::newRow("mOhm with another category")
            << QStringList{"1 2 4 2 0 0 4"} << QStringList{"1 2 1 0 0 0 1"};
        // Conversion 4 on an ordinary line keeps its channel, but its raw unit is written as 5
        // whatever was read: 6 becomes 5 here.
        QTest::newRow("internal temperature on a line")
            << QStringList{"2 2 6 0 0 4 7"} << QStringList{"2 2 5 0 0 4 7"};
        // Conversion 1 is read as no conversion and written back as 0, while supply 4 and
        // converted unit 6 stay.
        QTest::newRow("auto conversion") << QStringList{"1 2 6 0 4 1 6"} << QStringList{"1 2 6 0 4 0 6"};
        QTest::newRow("equation") << QStringList{"2 2 6 0 5 5 9 0.001 0.0 1.25 -3.0"}
                                  << QStringList{"2 2 6 0 5 5 9 0.001 0.0 1.25 -3.0"};
        // The list offers supplies 0, 4 and 5. Values 3 and 1 cannot be shown, so they have to be
        // carried beside the widgets to come back unchanged.
        QTest::newRow("supply not offered")
            << QStringList{"1 2 6 0 3 0 6", "2 2 6 0 1 0 6"} << QStringList{"1 2 6 0 3 0 6", "2 2 6 0 1 0 6"};
        // PCB 3.7 shows two lines, so channel 4 is out of sight. Hiding is a matter of layout and
        // must not drop the record from what is sent.
        QTest::newRow("line hidden by the line count")
            << QStringList{"4 2 6 0 4 0 6"} << QStringList{"4 2 6 0 4 0 6"};
    }
    void roundTrip() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, written);
        ConfigBench bench("PELORN", "3.7", held);
        bench.connectBoard();
        QCOMPARE(bench.sentRecords(), writeCommands(written));
    }

    // A supply read as 5 V stays until the user picks one, even when the
    // line's choice list shows another supply from an earlier read.
    void supplyNotOfferedUntilPicked() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 5 0 6"});
        bench.connectBoard();
        // This changes the board behind the editor's back; the editor learns of it at the next
        // readConfig().
        bench.setConfig({"1 2 6 0 3 0 6"});
        bench.readConfig();
        QCOMPARE(bench.pelorn().comboBox_PowerSupplyChannelArray[0]->currentText(), QStringLiteral("24 V"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 3 0 6"}));
        // choose() presses Home and then Down, so the selection really changes, from 24 V to None
        // to 12 V. That change is what replaces the carried supply 3 by 4.
        QVERIFY(user::choose(bench.pelorn().comboBox_PowerSupplyChannelArray[0], "12 V"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 4 0 6"}));
    }

    void unofferedRawUnitKeepsPreviousSelection() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 0 0 6"});
        bench.connectBoard();
        bench.setConfig({"1 2 5 0 0 0 5"});
        bench.readConfig();
        // Raw unit 5 has no entry, so the combo box still shows mA from the first read. The text
        // on display is therefore no proof of what will be sent, and the record is checked
        // separately.
        QCOMPARE(bench.pelorn().comboBox_RawUnitChannelArray[0]->currentText(), QStringLiteral("mA"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 5 0 0 0 5"}));
        QVERIFY(user::choose(bench.pelorn().comboBox_RawUnitChannelArray[0], QStringLiteral("mΩ 3W")));
        // The pick replaces both raw unit and wiring, 4 and 14. The converted unit follows the raw
        // unit, from 5 to 4, because no conversion is selected.
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 4 14 0 0 4"}));
    }

    void lineCountAndAdvancedMode() {
        ConfigBench bench("PELORN", "3.7", {"3 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"});
        bench.connectBoard();
        UiPelornConfigZone& z = bench.pelorn();
        QCOMPARE(shownLines(z), (QStringList{"1", "2"}));
        user::click(z.checkbox_AdvancedMode);
        QCOMPARE(shownLines(z), (QStringList{"1", "2", "3", "4"}));
        // The fields still show what will be sent.
        QCOMPARE(texts(z.lineEdit_EquationParametersChannelArray[2]),
                 (QStringList{"0.0", "0.0", "2.5", "-1.0"}));
        user::type(z.lineEdit_EquationParametersChannelArray[2][0], "4");
        user::click(z.checkbox_AdvancedMode);
        QCOMPARE(shownLines(z), (QStringList{"1", "2"}));
        user::click(z.checkbox_AdvancedMode);
        QCOMPARE(texts(z.lineEdit_EquationParametersChannelArray[2]),
                 (QStringList{"4", "0.0", "2.5", "-1.0"}));
        // A read lays the lines out by the board's count again.
        bench.readConfig();
        // The checkbox and the layout part ways after a read: the box stays checked although two
        // lines are shown. Code that needs the number of visible lines cannot infer it from the
        // box.
        QVERIFY(z.checkbox_AdvancedMode->isChecked());
        QCOMPARE(shownLines(z), (QStringList{"1", "2"}));
        // The typed 4 is gone, since the read replaced it with the board's 0.0.
        QCOMPARE(bench.sentRecords(), writeCommands({"3 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"}));
    }

    void internalTemperatureFollowsTheBoard() {
        ConfigBench bench("PELORN", "3.7", {"0 2 5 0 0 4 7"});
        bench.connectBoard();
        QVERIFY(bench.pelorn().checkBox_InternalTemperature->isChecked());
        // The new configuration has no channel 0 record, so the read has to clear the checkbox
        // actively; otherwise the next send would add a record the board did not hold.
        bench.setConfig({"1 2 6 0 0 0 6"});
        bench.readConfig();
        QVERIFY(!bench.pelorn().checkBox_InternalTemperature->isChecked());
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 0 0 6"}));
    }

    void uncheckedInternalTemperatureNotSent() {
        ConfigBench bench("PELORN", "3.7", {"0 2 5 0 0 4 7", "1 2 6 0 0 0 6"});
        bench.connectBoard();
        user::click(bench.pelorn().checkBox_InternalTemperature);
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 0 0 6"}));
        user::click(bench.pelorn().checkBox_InternalTemperature);
        // Checking the box again brings the channel 0 record back, ahead of channel 1.
        QCOMPARE(bench.sentRecords(), writeCommands({"0 2 5 0 0 4 7", "1 2 6 0 0 0 6"}));
    }

    void coefficientFieldsAfterLoad_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("equation") << "1 2 6 0 4 5 9 0 0 2.5 -1" << QStringList{"0.0", "0.0", "2.5", "-1.0"}
                                  << true;
        // The fields stay enabled although each coefficient is 0: conversion 5 decides that, not
        // the values.
        QTest::newRow("equation all 0") << "1 2 6 0 4 5 9 0 0 0 0" << QStringList{"", "", "", ""} << true;
        QTest::newRow("no equation") << "1 2 6 0 4 0 6" << QStringList{"", "", "", ""} << false;
    }
    void coefficientFieldsAfterLoad() {
        QFETCH(QString, held);
        QFETCH(QStringList, shown);
        QFETCH(bool, enabled);
        // Loading 7 into each coefficient first makes leftovers visible: a second read that failed
        // to refresh a field would still show the old number.
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 7 7 7 7"});
        bench.connectBoard();
        bench.setConfig({held});
        bench.readConfig();
        const Coefficients& fields = bench.pelorn().lineEdit_EquationParametersChannelArray[0];
        QCOMPARE(texts(fields), shown);
        QVERIFY(allEnabled(fields, enabled));
        QVERIFY(bench.pelorn().comboBox_RawUnitChannelArray[0]->isEnabled());
    }

    void checkboxTogglesTheLine() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0", "2 2 6 0 4 0 6"});
        bench.connectBoard();
        UiPelornConfigZone& z = bench.pelorn();
        user::click(z.checkBox_EnableChannelArray[0]);
        QVERIFY(!z.comboBox_RawUnitChannelArray[0]->isEnabled());
        QVERIFY(!z.comboBox_ConversionUnitChannelArray[0]->isEnabled());
        QVERIFY(allEnabled(z.lineEdit_EquationParametersChannelArray[0], false));
        QCOMPARE(bench.sentRecords(), writeCommands({"2 2 6 0 4 0 6"}));
        user::click(z.checkBox_EnableChannelArray[0]);
        QVERIFY(allEnabled(z.lineEdit_EquationParametersChannelArray[0], true));
        QVERIFY(z.comboBox_PowerSupplyChannelArray[0]->isEnabled());
        // Checked without "mm": choices editable, coefficients not.
        QVERIFY(allEnabled(z.lineEdit_EquationParametersChannelArray[1], false));
        QVERIFY(user::choose(z.comboBox_ConversionUnitChannelArray[1], "mm"));
        QVERIFY(allEnabled(z.lineEdit_EquationParametersChannelArray[1], true));
    }

    void emptiedCoefficientKeepsItsValue() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"});
        bench.connectBoard();
        // type() first clears the field with Ctrl+A and Backspace. The 2.5 that was loaded is
        // still what goes to the board.
        user::type(bench.pelorn().lineEdit_EquationParametersChannelArray[0][2], "");
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"}));
    }

    void unfinishedCoefficientRefused() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"});
        bench.connectBoard();
        QLineEdit* d = bench.pelorn().lineEdit_EquationParametersChannelArray[0][3];
        // A lone minus is the start of a valid number, so the validator has to allow it while
        // typing. The refusal comes at Send Config instead, before the period update or the erase,
        // so the board keeps its configuration.
        user::type(d, "-");
        QCOMPARE(d->text(), QStringLiteral("-"));
        QVERIFY(bench.sendConfigSendsNothing());
        QCOMPARE(bench.messageTexts(),
                 QStringList{PelornViewModel::INVALID_COEFFICIENT_TEXT.arg(1).arg("d", "-")});
        QCOMPARE(bench.failures->count(), 1);
        user::type(d, "-2");
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 4 5 9 0.0 0.0 2.5 -2.0"}));
    }

    // Keys typed into coefficient c under the system's locale: the field shows
    // what is sent, a point and a comma are both the decimal mark, and keys
    // that would group digits are refused.
    void typedCoefficientInLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        // The same seven rows run under each of the three locales with identical expectations, so
        // the result must not depend on the system's decimal mark.
        for (const QLocale& locale : typingLocales()) {
            const QString name = locale.name();
            QTest::addRow("%s point", qPrintable(name)) << locale << "1.5"
                                                        << "1.5"
                                                        << "1.5";
            QTest::addRow("%s comma", qPrintable(name)) << locale << "1,5"
                                                        << "1,5"
                                                        << "1.5";
            // The first comma becomes the decimal mark, the later point is refused and the last 5
            // is appended: "1,500.5" ends as "1,5005" and is sent as 1.5005, not as 1500.5.
            QTest::addRow("%s English grouping", qPrintable(name)) << locale << "1,500.5"
                                                                   << "1,5005"
                                                                   << "1.5005";
            QTest::addRow("%s German grouping", qPrintable(name)) << locale << "1.500,5"
                                                                  << "1.5005"
                                                                  << "1.5005";
            QTest::addRow("%s space grouping", qPrintable(name)) << locale << "1 500"
                                                                 << "1500"
                                                                 << "1500.0";
            // The exponent is accepted in the field but not sent as such: -2.5e-3 is written out
            // as -0.0025.
            QTest::addRow("%s exponent with comma", qPrintable(name)) << locale << "-2,5e-3"
                                                                      << "-2,5e-3"
                                                                      << "-0.0025";
            // The letters are refused and the minus stays, which leaves an unfinished number.
            QTest::addRow("%s inf", qPrintable(name)) << locale << "-inf"
                                                      << "-"
                                                      << "";
        }
    }
    void typedCoefficientInLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        // Set before the bench is built, so that the window is created, loaded and typed into
        // under the same locale.
        QLocale::setDefault(locale);
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"});
        bench.connectBoard();
        QLineEdit* c = bench.pelorn().lineEdit_EquationParametersChannelArray[0][2];
        user::type(c, keys);
        QCOMPARE(c->text(), shown);
        // An empty `sent` marks a row whose text must be refused; the message then quotes the
        // field as shown, not the keys pressed.
        if (sent.isEmpty()) {
            QVERIFY(bench.sendConfigSendsNothing());
            QCOMPARE(bench.messageTexts(),
                     QStringList{PelornViewModel::INVALID_COEFFICIENT_TEXT.arg(1).arg("c", shown)});
        } else {
            QCOMPARE(bench.sentRecords(),
                     writeCommands({QStringLiteral("1 2 6 0 4 5 9 0.0 0.0 %1 -1.0").arg(sent)}));
        }
        QLocale::setDefault(QLocale::c());
    }

    // With a decimal comma in the system's locale, the comma is typed.
    void decimalCommaLocale() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        {
            ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0"});
            bench.connectBoard();
            QLineEdit* c = bench.pelorn().lineEdit_EquationParametersChannelArray[0][2];
            user::type(c, "1,5");
            QCOMPARE(c->text(), QStringLiteral("1,5"));
            // The inner block ends after this check, so the window is destroyed before the
            // previous locale is put back.
            QCOMPARE(bench.sentRecords(), writeCommands({"1 2 6 0 4 5 9 0.0 0.0 1.5 -1.0"}));
        }
        QLocale::setDefault(previous);
    }
};

// QTEST_MAIN supplies main() with a QApplication. The class is declared in a .cpp, so its moc
// output has to be included below it.
QTEST_MAIN(TestSensorConfigPelorn)
#include "tst_sensorConfigPelorn.moc"
