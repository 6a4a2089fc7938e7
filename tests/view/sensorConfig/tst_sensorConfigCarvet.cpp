// The Carvet editor in the real main window: what clicking and typing sends,
// what a read shows, and round trips of what a board holds.
#include "tst_sensorConfigFixture.h"

#include "view/sensorConfig/CarvetView.h"
#include "viewModel/sensorConfig/CarvetViewModel.h"

#include <QLocale>

namespace {
// Collects the entries in display order, so comparing the result catches a missing, extra or moved
// choice.
QStringList items(const QComboBox* combo) {
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t.append(combo->itemText(i));
    return t;
}

// The fields of one line: min, max, K, T.
struct LineFields {
    // Pointers to the zone's own widgets, not copies: texts() and enabled() read the state at the
    // moment of the call, so one LineFields can be checked again after each user action.
    QLineEdit *min, *max, *k, *t;
    QStringList texts() const { return {min->text(), max->text(), k->text(), t->text()}; }
    // "1" for each enabled field, "0" otherwise: min max K T.
    QString enabled() const {
        // Built in the order min, max, K, T, so "1110" means that T alone is locked.
        QString e;
        for (const QLineEdit* f : {min, max, k, t})
            e += f->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return e;
    }
};

LineFields fieldsOf(UiCarvetConfigZone& z, size_t line) {
    return {z.lineEdit_FrequencyParametersChannelArray[line][0],
            z.lineEdit_FrequencyParametersChannelArray[line][1],
            z.lineEdit_LinearEquationParametersChannelArray[line][0],
            z.lineEdit_LinearEquationParametersChannelArray[line][1]};
}

// The last six values are a, b, K, T, min and max. Loaded, it shows as Hz, "mm (25mm)", K 0.5, T
// 20.0 and the window 1650.0 to 2700.0.
const QString LOADED_CHANNEL_1 = QStringLiteral("1 2 22 0 0 5 9 0.0 25.0 0.5 20.0 1650.0 2700.0");
// The temperature record of the same channel. It shares the line with LOADED_CHANNEL_1, where it
// selects "°C (CTN)" and, as a conversion is chosen there, unlocks T.
const QString CTN_CHANNEL_1 = QStringLiteral("1 2 4 0 0 3 7");
} // namespace

// The tests build their own ConfigBench from a board type, a revision and the records the board
// holds, then work the widgets as a user would. Results are read at the far end: the records sent,
// the messages shown, or the fields' text and enabled state. A new test should start from its own
// bench as well, since edits stay in the view.
class TestSensorConfigCarvet : public QObject {
    Q_OBJECT
    QLocale systemLocale_;

private slots:
    // Saves the default locale before a test replaces it; cleanup() puts it back after each test
    // or data row, even a failed one.
    void initTestCase() { systemLocale_ = QLocale(); }
    void cleanup() { QLocale::setDefault(systemLocale_); }

    // Looks at the view without connecting a board, so the choices, tooltips and locked fields
    // checked here are what the editor starts with. The other tests pick choices by these exact
    // texts.
    void beforeAnyRead() {
        ConfigBench bench("CARVET", "4.2");
        UiCarvetConfigZone& z = bench.carvet();
        for (size_t line = 0; line < CHANNEL_LINES; ++line) {
            QCOMPARE(items(z.comboBox_FrequencyUnitChannelArray[line]), (QStringList{"None", "Hz"}));
            QCOMPARE(items(z.comboBox_ConversionUnitChannelArray[line]),
                     (QStringList{"None", "mm (25mm)", "mm (50mm)", "mm (100mm)"}));
            QCOMPARE(items(z.comboBox_TemperatureUnitChannelArray[line]),
                     (QStringList{"None", QStringLiteral("°C (PT100)"), QStringLiteral("°C (CTN)"),
                                  QStringLiteral("mΩ")}));
            QCOMPARE(fieldsOf(z, line).enabled(), QStringLiteral("0000"));
            QCOMPARE(z.checkBox_EnableChannelArray[line]->toolTip(), QStringLiteral("To enable the channel"));
            QCOMPARE(z.comboBox_FrequencyUnitChannelArray[line]->toolTip(),
                     QStringLiteral("If you have a vibrating wire"));
            QCOMPARE(z.comboBox_TemperatureUnitChannelArray[line]->toolTip(),
                     QStringLiteral("Only for resistive temperature sensor"));
            QCOMPARE(z.comboBox_ConversionUnitChannelArray[line]->toolTip(),
                     QStringLiteral("Only for linear equation"));
            QCOMPARE(fieldsOf(z, line).min->toolTip(), QStringLiteral("Measuring range. MAX: 3500Hz"));
            QCOMPARE(fieldsOf(z, line).t->toolTip(), QStringLiteral("Only for linear equation"));
        }
    }

    // Choices made with the mouse and the keyboard on line 1 of an empty board.
    void recordsProduced_data() {
        // An empty window or linear list means that those fields are left alone, not that an empty
        // text is typed into them.
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QStringList>("linear"); // K, T
        QTest::addColumn<QStringList>("records");
        // Both a frequency and a temperature choice give two records, frequency first. The range
        // choice supplies a and b as 0 and 25, and the window goes out as typed, while T typed as
        // 20 goes out as 20.0.
        QTest::newRow("Hz mm 25 CTN") << "Hz" << QStringList{"1650", "2700"} << "mm (25mm)"
                                      << QStringLiteral("°C (CTN)") << QStringList{"0.5", "20"}
                                      << QStringList{"1 2 22 0 0 5 9 0 25 0.5 20.0 1650 2700", CTN_CHANNEL_1};
        // Without a conversion the record has no a, b, K and T: the window follows directly after
        // "0 0 1".
        QTest::newRow("Hz only") << "Hz" << QStringList{"800", "1600"} << "None"
                                 << "None" << QStringList() << QStringList{"1 2 22 0 0 0 1 800 1600"};
        QTest::newRow("mOhm only") << "None" << QStringList() << "None" << QStringLiteral("mΩ")
                                   << QStringList() << QStringList{"1 2 4 0 0 0 4"};
        QTest::newRow("PT100 only") << "None" << QStringList() << "None" << QStringLiteral("°C (PT100)")
                                    << QStringList() << QStringList{"1 2 4 0 0 2 7"};
        // A checked line with no choice made yields no record, yet the send still ends with the
        // write-done message.
        QTest::newRow("checked, nothing chosen") << "None" << QStringList() << "None"
                                                 << "None" << QStringList() << QStringList();
    }
    // The order of the steps follows what unlocks what: the check box frees the choices, Hz frees
    // min and max, a conversion frees K, and T needs both a conversion and a temperature. Typing K
    // or T before those choices would meet a locked field.
    void recordsProduced() {
        QFETCH(QString, frequency);
        QFETCH(QStringList, window);
        QFETCH(QString, conversion);
        QFETCH(QString, temperature);
        QFETCH(QStringList, linear);
        QFETCH(QStringList, records);
        ConfigBench bench("CARVET", "4.2");
        bench.connectBoard();
        UiCarvetConfigZone& z = bench.carvet();
        const LineFields fields = fieldsOf(z, 0);
        user::click(z.checkBox_EnableChannelArray[0]);
        QVERIFY(user::choose(z.comboBox_FrequencyUnitChannelArray[0], frequency));
        if (!window.isEmpty()) {
            user::type(fields.min, window[0]);
            user::type(fields.max, window[1]);
        }
        QVERIFY(user::choose(z.comboBox_ConversionUnitChannelArray[0], conversion));
        QVERIFY(user::choose(z.comboBox_TemperatureUnitChannelArray[0], temperature));
        if (!linear.isEmpty()) {
            user::type(fields.k, linear[0]);
            user::type(fields.t, linear[1]);
        }
        // Checks that the typed texts arrived unchanged and that untouched fields are still empty
        // before the records are judged.
        QCOMPARE(fields.texts(), (window.isEmpty() ? QStringList{"", ""} : window) +
                                     (linear.isEmpty() ? QStringList{"", ""} : linear));
        QCOMPARE(bench.sentRecords(), writeCommands(records));
        QCOMPARE(bench.messageTexts(), QStringList{SensorConfigViewModel::WRITE_DONE_TEXT});
    }

    // A read followed by Send Config writes back what the board held.
    void roundTrip_data() {
        // "held" is in the board's order, "written" in the order of sending: for one channel, the
        // frequency record comes before the temperature record, whichever was read first.
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("written");
        const QStringList mm50Ctn{"2 2 22 0 0 5 9 0.0 50.0 0.5 20.0 1650.0 2700.0", "2 2 4 0 0 3 7"};
        QTest::newRow("frequency then temperature") << mm50Ctn << mm50Ctn;
        QTest::newRow("temperature then frequency") << QStringList{mm50Ctn[1], mm50Ctn[0]} << mm50Ctn;
        QTest::newRow("frequency alone")
            << QStringList{"1 2 22 0 0 0 1 800.0 1600.0"} << QStringList{"1 2 22 0 0 0 1 800.0 1600.0"};
        QTest::newRow("mm 25 with raw temperature")
            << QStringList{"3 2 4 0 0 0 4", "3 2 22 0 0 5 9 0.0 25.0 0.125 18.5 900.0 1800.0"}
            << QStringList{"3 2 22 0 0 5 9 0.0 25.0 0.125 18.5 900.0 1800.0", "3 2 4 0 0 0 4"};
        // b is 30.0, which matches none of the offered ranges of 25, 50 and 100 mm. It must
        // survive the trip and not be replaced by one of them.
        QTest::newRow("unusual range") << QStringList{"4 2 22 0 0 5 9 0.0 30.0 0.5 20.0 1650.0 2700.0"}
                                       << QStringList{"4 2 22 0 0 5 9 0.0 30.0 0.5 20.0 1650.0 2700.0"};
        // Choosing a range in the editor gives a as 0, so a loaded value of 0.001 shows that an
        // unedited line keeps its own.
        QTest::newRow("coefficient a") << QStringList{"1 2 22 0 0 5 9 0.001 100.0 0.5 20.0 400.0 3500.0"}
                                       << QStringList{"1 2 22 0 0 5 9 0.001 100.0 0.5 20.0 400.0 3500.0"};
        // Records the editor would not produce go back as the board held them.
        QTest::newRow("channel 0 without window") << QStringList{"0 2 22 0 0 0 1", "1 2 4 0 0 3 7"}
                                                  << QStringList{"0 2 22 0 0 0 1 0 0", "1 2 4 0 0 3 7"};
        // A window needs both values: the lone 1650.0 is not kept, and 0 0 is sent as for a record
        // without a window.
        QTest::newRow("one window value")
            << QStringList{"3 2 22 0 0 0 1 1650.0"} << QStringList{"3 2 22 0 0 0 1 0 0"};
        // 50.0 is below 100 and 4000.0 above 3500, but the range is not enforced on a line the
        // user has not changed. refusedSend() covers the same record after an edit.
        QTest::newRow("window out of range")
            << QStringList{"2 2 22 0 0 0 1 50.0 4000.0"} << QStringList{"2 2 22 0 0 0 1 50.0 4000.0"};
        QTest::newRow("K beyond the editor's limit")
            << QStringList{"1 2 22 0 0 5 9 0.0 25.0 100000000000.0 20.0 1650.0 2700.0"}
            << QStringList{"1 2 22 0 0 5 9 0.0 25.0 100000000000.0 20.0 1650.0 2700.0"};
    }
    // Nothing is edited between the read and the send, so a difference between held and written
    // comes from loading or from building the records.
    void roundTrip() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, written);
        ConfigBench bench("CARVET", "4.2", held);
        bench.connectBoard();
        QCOMPARE(bench.sentRecords(), writeCommands(written));
    }

    void lineCount_data() {
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("known revision") << "4.2" << QStringList{SensorConfigViewModel::READ_DONE_TEXT};
        QTest::newRow("unknown revision")
            << "4.9"
            << QStringList{SensorConfigViewModel::UNKNOWN_BOARD_TEXT, SensorConfigViewModel::READ_DONE_TEXT};
    }
    // An unknown revision adds a warning ahead of the read-done message but does not stop the
    // read, and the same number of lines is shown.
    void lineCount() {
        QFETCH(QString, pcb);
        QFETCH(QStringList, messages);
        ConfigBench bench("CARVET", pcb);
        // Clicks Connect itself and does not use connectBoard(), because the messages of the read
        // are what is compared here.
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        for (size_t line = 0; line < CHANNEL_LINES; ++line)
            QVERIFY(bench.carvet().widget_channelLine[line]->isVisible());
        QCOMPARE(bench.messageTexts(), messages);
    }

    // The temperature record is given first, so the test also shows that two records in either
    // order end up on one line. Numbers keep the board's spelling: 1650.0 is not shortened to
    // 1650.
    void loadedLine() {
        ConfigBench bench("CARVET", "4.2", {CTN_CHANNEL_1, LOADED_CHANNEL_1});
        bench.connectBoard();
        UiCarvetConfigZone& z = bench.carvet();
        QCOMPARE(z.comboBox_FrequencyUnitChannelArray[0]->currentText(), QStringLiteral("Hz"));
        QCOMPARE(z.comboBox_ConversionUnitChannelArray[0]->currentText(), QStringLiteral("mm (25mm)"));
        QCOMPARE(z.comboBox_TemperatureUnitChannelArray[0]->currentText(), QStringLiteral("°C (CTN)"));
        QCOMPARE(fieldsOf(z, 0).texts(), (QStringList{"1650.0", "2700.0", "0.5", "20.0"}));
        QCOMPARE(fieldsOf(z, 0).enabled(), QStringLiteral("1111"));
        // Lines without records: unchecked, every choice and field disabled.
        QVERIFY(!z.checkBox_EnableChannelArray[1]->isChecked());
        QVERIFY(!z.comboBox_FrequencyUnitChannelArray[1]->isEnabled());
        QCOMPARE(fieldsOf(z, 1).enabled(), QStringLiteral("0000"));
    }

    // Which fields a checked line lets the user edit, after each choice.
    void enablingRules() {
        ConfigBench bench("CARVET", "4.2", {CTN_CHANNEL_1, LOADED_CHANNEL_1});
        bench.connectBoard();
        UiCarvetConfigZone& z = bench.carvet();
        const LineFields f = fieldsOf(z, 0);
        QComboBox* conversion = z.comboBox_ConversionUnitChannelArray[0];
        QComboBox* temperature = z.comboBox_TemperatureUnitChannelArray[0];

        // The temperature is still CTN here, yet T locks along with K, because T depends on the
        // conversion too.
        QVERIFY(user::choose(conversion, "None"));
        QCOMPARE(f.enabled(), QStringLiteral("1100"));
        QVERIFY(user::choose(conversion, "mm (50mm)"));
        QCOMPARE(f.enabled(), QStringLiteral("1111"));
        QVERIFY(user::choose(temperature, "None"));
        QCOMPARE(f.enabled(), QStringLiteral("1110"));
        // Goes through "None" and back to show that a new conversion unlocks K again but not T, as
        // no temperature is chosen.
        QVERIFY(user::choose(conversion, "None"));
        QVERIFY(user::choose(conversion, "mm (100mm)"));
        QCOMPARE(f.enabled(), QStringLiteral("1110"));
        // Dropping Hz locks the window and leaves K open, since the conversion choice stays in
        // place.
        QVERIFY(user::choose(z.comboBox_FrequencyUnitChannelArray[0], "None"));
        QCOMPARE(f.enabled(), QStringLiteral("0010"));
        // Unchecking locks the line without clearing its choices: checking it again brings back
        // "0010", the state from before.
        user::click(z.checkBox_EnableChannelArray[0]);
        QCOMPARE(f.enabled(), QStringLiteral("0000"));
        QVERIFY(!conversion->isEnabled());
        user::click(z.checkBox_EnableChannelArray[0]);
        QCOMPARE(f.enabled(), QStringLiteral("0010"));
        QVERIFY(user::choose(temperature, QStringLiteral("mΩ")));
        QCOMPARE(f.enabled(), QStringLiteral("0011"));
        // Without "Hz" no frequency record: the window is not sent.
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 4 0 0 0 4"}));
    }

    // The new range replaces b alone: 25.0 becomes 100, while a, K, T and the window stay as
    // loaded. Going to "None" then takes a, b, K and T out of the record and turns "5 9" into "0
    // 1". The second comparison holds just the second record, so sentRecords() does not add up
    // earlier sends.
    void rangeChoiceSetsB() {
        ConfigBench bench("CARVET", "4.2", {LOADED_CHANNEL_1});
        bench.connectBoard();
        QComboBox* conversion = bench.carvet().comboBox_ConversionUnitChannelArray[0];
        QVERIFY(user::choose(conversion, "mm (100mm)"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 22 0 0 5 9 0.0 100 0.5 20.0 1650.0 2700.0"}));
        QVERIFY(user::choose(conversion, "None"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 22 0 0 0 1 1650.0 2700.0"}));
    }

    // An emptied K falls back to the loaded 0.5 and the send goes ahead, unlike an emptied min,
    // which makes Send Config refuse.
    void emptiedLinearFieldKeepsItsValue() {
        ConfigBench bench("CARVET", "4.2", {LOADED_CHANNEL_1});
        bench.connectBoard();
        user::type(fieldsOf(bench.carvet(), 0).k, "");
        user::type(fieldsOf(bench.carvet(), 0).t, "");
        QCOMPARE(bench.sentRecords(), writeCommands({LOADED_CHANNEL_1}));
    }

    // A minimum frequency typed under the system's locale (maximum as
    // loaded): what the field shows once left and what the board receives.
    void typedWindowInLocale_data() {
        // Each text is repeated for each typing locale with the same expectations, and the
        // locale's name in the row tells which one failed. An empty sentMin means that the send
        // must be refused.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sentMin");
        for (const QLocale& locale : typingLocales()) {
            const QString name = locale.name();
            QTest::addRow("%s whole", qPrintable(name)) << locale << "1650"
                                                        << "1650"
                                                        << "1650";
            QTest::addRow("%s with .0", qPrintable(name)) << locale << "1650.0"
                                                          << "1650.0"
                                                          << "1650.0";
            // The field keeps the comma as typed, but the record carries a point whatever the
            // locale.
            QTest::addRow("%s with ,0", qPrintable(name)) << locale << "1650,0"
                                                          << "1650,0"
                                                          << "1650.0";
            QTest::addRow("%s bare trailing point", qPrintable(name)) << locale << "1650."
                                                                      << "1650"
                                                                      << "1650";
            // The field takes "1.", refuses 6 and 5 because they would make a fraction, then takes
            // 0, which leaves "1.0". That is 1, below 100, so the send is refused.
            QTest::addRow("%s grouping", qPrintable(name)) << locale << "1.650"
                                                           << "1.0"
                                                           << "";
            // The refused space is simply not entered, and the digits around it join to 1650.
            QTest::addRow("%s space grouping", qPrintable(name)) << locale << "1 650"
                                                                 << "1650"
                                                                 << "1650";
        }
    }
    void typedWindowInLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, sentMin);
        // Set before the bench is built, so that the window and its validators are created under
        // this locale.
        QLocale::setDefault(locale);
        ConfigBench bench("CARVET", "4.2", {"1 2 22 0 0 0 1 800.0 2700.0"});
        bench.connectBoard();
        const LineFields f = fieldsOf(bench.carvet(), 0);
        user::type(f.min, keys);
        // Typing the maximum takes the focus away from the minimum, and leaving that field is what
        // drops a bare trailing mark. The text equals the loaded one, so the minimum remains the
        // only change.
        user::type(f.max, "2700.0");
        QCOMPARE(f.min->text(), shown);
        if (sentMin.isEmpty()) {
            QVERIFY(bench.sendConfigSendsNothing());
            QCOMPARE(bench.messageTexts(),
                     QStringList{CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT.arg(1).arg(shown)});
        } else {
            QCOMPARE(bench.sentRecords(),
                     writeCommands({QStringLiteral("1 2 22 0 0 0 1 %1 2700.0").arg(sentMin)}));
        }
    }

    // A line changed and changed back is as loaded: it goes back as the board
    // held it, without a window.
    void editUndoneGoesBackAsLoaded() {
        ConfigBench bench("CARVET", "4.2", {"1 2 22 0 0 0 1"});
        bench.connectBoard();
        QComboBox* temperature = bench.carvet().comboBox_TemperatureUnitChannelArray[0];
        QVERIFY(user::choose(temperature, QStringLiteral("°C (CTN)")));
        QVERIFY(bench.sendConfigSendsNothing());
        QVERIFY(user::choose(temperature, "None"));
        QCOMPARE(bench.sentRecords(), writeCommands({"1 2 22 0 0 0 1 0 0"}));
    }

    // Send Config refuses, before any command, what the board cannot take.
    void refusedSend_data() {
        // "field" names the widget to change and "typed" is the text to enter, or the choice to
        // make when the field is the temperature. The first argument of the messages is the
        // channel number, 1 throughout.
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("field"); // min, max, K, T or temperature
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QStringList held{LOADED_CHANNEL_1};
        QTest::newRow("emptied min") << held << "min"
                                     << "" << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(1);
        QTest::newRow("min below 100") << held << "min"
                                       << "50" << CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT.arg(1).arg("50");
        QTest::newRow("max above 3500")
            << held << "max"
            << "3600" << CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT.arg(1).arg("3600");
        // Equal ends are refused too, and they are compared as numbers: 2700 and 2700.0 differ as
        // text but not in value. The message quotes both as the fields show them.
        QTest::newRow("min not below max")
            << held << "min"
            << "2700" << CarvetViewModel::WINDOW_ORDER_TEXT.arg(1).arg("2700", "2700.0");
        // A lone sign may stand in the field as the start of a number, so the send is where it has
        // to be caught.
        QTest::newRow("K unfinished")
            << held << "K"
            << "-" << CarvetViewModel::INVALID_COEFFICIENT_TEXT.arg(1).arg("K", "-");
        QTest::newRow("K beyond the limit")
            << held << "K"
            << "99999999999" << CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT.arg(1).arg("K", "99999999999");
        // The temperature record is loaded as well because T is locked without a temperature, and
        // the text could not be typed.
        QTest::newRow("T beyond the limit")
            << QStringList{LOADED_CHANNEL_1, CTN_CHANNEL_1} << "T"
            << "-2e10" << CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT.arg(1).arg("T", "-2e10");
        // A line read without a usable window, once the user changes it.
        QTest::newRow("edited line read without window")
            << QStringList{"1 2 22 0 0 0 1 1650.0"} << "temperature" << QStringLiteral("°C (CTN)")
            << CarvetViewModel::EMPTY_WINDOW_TEXT.arg(1);
        // Both ends are out of range, but the message names the minimum, 50.0.
        QTest::newRow("edited line read with a window out of range")
            << QStringList{"1 2 22 0 0 0 1 50.0 4000.0"} << "temperature" << QStringLiteral("mΩ")
            << CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT.arg(1).arg("50.0");
    }
    // Makes one change on a loaded line, then expects Send Config to send nothing, show exactly
    // one message and count one failure.
    void refusedSend() {
        QFETCH(QStringList, held);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ConfigBench bench("CARVET", "4.2", held);
        bench.connectBoard();
        const LineFields f = fieldsOf(bench.carvet(), 0);
        // Stays null for "temperature", which is a choice and not a text field; the branch below
        // then picks it from the combo box.
        QLineEdit* edited = field == "min"   ? f.min
                            : field == "max" ? f.max
                            : field == "K"   ? f.k
                            : field == "T"   ? f.t
                                             : nullptr;
        if (edited) {
            user::type(edited, typed);
            // Proves that the validator let the text through. Otherwise a swallowed key would
            // leave another value in the field, and the refusal would concern something else.
            QCOMPARE(edited->text(), typed);
        } else {
            QVERIFY(user::choose(bench.carvet().comboBox_TemperatureUnitChannelArray[0], typed));
        }
        QVERIFY(bench.sendConfigSendsNothing());
        QCOMPARE(bench.messageTexts(), QStringList{message});
        QCOMPARE(bench.failures->count(), 1);
    }
};

QTEST_MAIN(TestSensorConfigCarvet)
#include "tst_sensorConfigCarvet.moc"
