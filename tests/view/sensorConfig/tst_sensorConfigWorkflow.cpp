// The Sensor Config page's Read Config and Send Config in the real main
// window, against the simulated board.
#include "tst_sensorConfigFixture.h"

#include "viewModel/shell/FailureGuard.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <stdexcept>

namespace {
using VM = SensorConfigViewModel;

// Ordered by channel, 0 to 3, which the failure tests rely on: mid(0, 3) stands for the writes up
// to a failing third one. Channel 3 lies on a line that PCB 3.7 hides, and it is still written.
const QStringList FOUR_PELORN_RECORDS{"0 2 5 0 0 4 7", "1 2 6 0 4 0 6", "2 2 4 14 0 2 7", "3 2 6 0 5 0 6"};

// Tabs are hidden, not removed, so a tab keeps its index: Carvet is still 1 when it is the one tab
// visible.
QStringList visibleTabs(QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            texts.append(tabs->tabText(i));
    return texts;
}

// Gives 1-based numbers of the lines whose two widgets are both visible. As isVisible() also
// depends on the parents, the result is empty while the Pelorn tab is not in front.
QStringList shownLines(const UiPelornConfigZone& zone) {
    QStringList shown;
    for (int line = 0; line < CHANNEL_LINES; ++line)
        if (zone.widget_channelLine[static_cast<size_t>(line)]->isVisible() &&
            zone.widget_channelLine2[static_cast<size_t>(line)]->isVisible())
            shown.append(QString::number(line + 1));
    return shown;
}
} // namespace

// Tests that need a board build their own ConfigBench. Those that check what a read announces
// click Connect themselves, because connectBoard() clears the spies and the board's received lines
// once the read is done; the others use connectBoard() to start from a clean record. A read sends
// three commands and fills the page. A send updates the period, erases the board, then writes one
// record at a time, which is why the tests care so much about what is reported when it stops
// halfway.
class TestSensorConfigWorkflow : public QObject {
    Q_OBJECT
private slots:
    void periodChoiceBeforeAnyRead() {
        ConfigBench bench("PELORN", "3.7");
        QComboBox* period = bench.zone().comboBox_AcquisitionPeriod;
        QStringList labels;
        for (int i = 0; i < period->count(); ++i)
            labels.append(period->itemText(i));
        QCOMPARE(labels, (QStringList{"2 min", "3 min", "4 min", "5 min", "10 min", "20 min", "30 min", "1 h",
                                      "2 h", "4 h", "8 h", "12 h", "24 h"}));
        QCOMPARE(period->toolTip(),
                 QStringLiteral("The duration between two acqusitions. Include measuring and sleeping time"));
        // The model starts at 2 minutes, in step with the first entry of the list, before a board
        // has said anything.
        QCOMPARE(bench.model.lastDefaultParameters.RtcTime, 2);
    }

    void readOnConnection() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 0 1", "2 2 4 14 0 2 7"});
        bench.board->control("deveui 70B3D57ED0041A2B");
        bench.board->control("software 2.0.1f3e");
        // 90 minutes is not in the list and lies midway between 1 h and 2 h; the read is expected
        // to settle on 1 h.
        bench.board->control("period 90");
        // The GUI thread waits on the board under a busy cursor.
        QList<Qt::CursorShape> cursorsDuringRead;
        // The signal is emitted in the middle of the read and the lambda runs directly within it,
        // so it samples the cursor while the page is busy. Checking after the click would be too
        // late, as the cursor has been restored by then.
        QObject::connect(&bench.configViewModel(), &VM::signal_UpdateDefaultParameters, &bench.page(), [&] {
            cursorsDuringRead.append(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                                    : Qt::ArrowCursor);
        });

        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);

        // The order matters: the identity comes first, and a malformed answer to it ends the read
        // before the other two commands go out.
        QCOMPARE(bench.received(), (QStringList{"read debug", "read config sensors", "get sending info"}));
        QCOMPARE(cursorsDuringRead, QList<Qt::CursorShape>{Qt::WaitCursor});
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        const UiDefaultParametersZone& identity = bench.zone().defaultParametersZone;
        QCOMPARE(identity.textEdit_PCB_revision->text(), QStringLiteral("3.7"));
        // The board reported 2.0.1f3e; the field shows just the first two parts.
        QCOMPARE(identity.textEdit_SOFT_revision->text(), QStringLiteral("2.0"));
        QCOMPARE(identity.textEdit_DevEUI->text(), QStringLiteral("70B3D57ED0041A2B"));
        QCOMPARE(bench.zone().comboBox_AcquisitionPeriod->currentText(), QStringLiteral("1 h"));
        // The model holds the snapped value, 60, and not the 90 that was read, so it agrees with
        // the combo box.
        QCOMPARE(bench.model.lastDefaultParameters.RtcTime, 60);

        QCOMPARE(visibleTabs(bench.zone().tabWidget_SpecConfigPanel), QStringList{"Pelorn"});
        QCOMPARE(bench.zone().tabWidget_SpecConfigPanel->currentIndex(), 0);
        QCOMPARE(shownLines(bench.pelorn()), (QStringList{"1", "2"}));

        // The list the editor loaded, converted unit filled in where there is
        // no conversion.
        QCOMPARE(bench.graphLists->count(), 1);
        const auto channels = bench.graphLists->at(0).at(0).value<GenericParametersList>();
        QCOMPARE(channels.size(), 2);
        // The record came with converted unit 1 and no conversion, so the load filled in its raw
        // unit, 6. The second record has conversion 2 and keeps its own converted unit, 7.
        QCOMPARE(channels[0].conversionUnit, std::optional<int>(6));
        QCOMPARE(channels[1].conversionUnit, std::optional<int>(7));

        QCOMPARE(bench.sendingSettings->count(), 1);
        QCOMPARE(bench.sendingSettings->at(0).at(0).toString(), QStringLiteral("PELORN"));
        const auto sending = bench.sendingSettings->at(0).at(1).value<SendingParameters>();
        QCOMPARE(sending.sendingMode, std::optional<int>(0));
        QCOMPARE(sending.devEui, QStringLiteral("70B3D57ED0041A2B"));
        // The model must keep the very key that was announced to the sending page, so the two are
        // compared with each other.
        QCOMPARE(bench.model.lastSendingParameters.appKey, sending.appKey);

        QCOMPARE(bench.messageTexts(), QStringList{VM::READ_DONE_TEXT});
        QCOMPARE(bench.successes->count(), 1);
        QCOMPARE(bench.failures->count(), 0);
    }

    // The index is checked beside the tab's text because hidden tabs still count: the positions 0,
    // 1 and 2 are fixed whatever the board.
    void editorPageOfTheBoardKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("index");
        QTest::newRow("Pelorn") << "PELORN"
                                << "3.7"
                                << "Pelorn" << 0;
        QTest::newRow("Carvet") << "CARVET"
                                << "4.2"
                                << "Carvet" << 1;
        QTest::newRow("Sumbra") << "SUMBRA"
                                << "5.0"
                                << "Sumbra" << 2;
    }
    void editorPageOfTheBoardKind() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QString, page);
        QFETCH(int, index);
        ConfigBench bench(kind, pcb);
        bench.connectBoard();
        QTabWidget* tabs = bench.zone().tabWidget_SpecConfigPanel;
        QCOMPARE(visibleTabs(tabs), QStringList{page});
        QCOMPARE(tabs->currentIndex(), index);
    }

    // Each kind gets the editor its row names; a kind without one, or a
    // text that names no kind, gets none.
    void editorOfEachKind() {
        ConfigBench bench("PELORN", "3.7");
        SensorConfigView& page = bench.page();
        // The lookup needs no connected board, and it matches the kind exactly: "PELORN" finds an
        // editor, "pelorn" does not.
        QCOMPARE(page.editorOf("PELORN"), static_cast<BoardEditor*>(&page.pelornView()));
        QCOMPARE(page.editorOf("CARVET"), static_cast<BoardEditor*>(&page.carvetView()));
        QCOMPARE(page.editorOf("SUMBRA"), static_cast<BoardEditor*>(&page.sumbraView()));
        QCOMPARE(page.editorOf("DWERIN"), nullptr);
        QCOMPARE(page.editorOf("pelorn"), nullptr);
        QCOMPARE(page.editorOf(""), nullptr);
    }

    // An unconverted record on channel 1: only the Pelorn load gives it its
    // raw unit as converted unit, and the live graph gets the list as loaded.
    void liveGraphGetsTheRecordsAsLoaded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("conversionUnit");
        QTest::newRow("Pelorn, mA") << "PELORN"
                                    << "3.7"
                                    << "1 2 6 0 0 0 1" << 6;
        // Unit 22 is not among the raw units the Pelorn editor offers, yet it is copied to the
        // converted unit like any other. Under Carvet the same record keeps its 1.
        QTest::newRow("Pelorn, Hz") << "PELORN"
                                    << "3.7"
                                    << "1 2 22 0 0 0 1" << 22;
        QTest::newRow("Carvet") << "CARVET"
                                << "4.2"
                                << "1 2 22 0 0 0 1" << 1;
        QTest::newRow("Sumbra") << "SUMBRA"
                                << "5.0"
                                << "1 2 6 0 0 0 1" << 1;
        QTest::newRow("Dwerin, no editor") << "DWERIN"
                                           << "1.0"
                                           << "1 2 6 0 0 0 1" << 1;
    }
    void liveGraphGetsTheRecordsAsLoaded() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QString, record);
        QFETCH(int, conversionUnit);
        ConfigBench bench(kind, pcb, {record});
        // Clicked directly, since connectBoard() would clear the graph list this test counts.
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        QCOMPARE(bench.graphLists->count(), 1);
        const auto channels = bench.graphLists->at(0).at(0).value<GenericParametersList>();
        QCOMPARE(channels.size(), 1);
        QCOMPARE(channels[0].channel, 1);
        QCOMPARE(channels[0].conversionUnit, std::optional<int>(conversionUnit));
    }

    void periodSnapping_data() {
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent");
        QTest::newRow("20 exact") << 20 << "20 min"
                                  << "0 20 0";
        // A value midway between two entries goes to the shorter one: 15 is 5 away from both 10
        // and 20, and 10 wins. The other tie rows repeat this for each neighbouring pair with a
        // gap wide enough to matter, up to 1080 between 12 h and 24 h.
        QTest::newRow("15 tie") << 15 << "10 min"
                                << "0 10 0";
        QTest::newRow("45 tie") << 45 << "30 min"
                                << "0 30 0";
        QTest::newRow("90 tie") << 90 << "1 h"
                                << "1 0 0";
        QTest::newRow("180 tie") << 180 << "2 h"
                                 << "2 0 0";
        QTest::newRow("360 tie") << 360 << "4 h"
                                 << "4 0 0";
        QTest::newRow("600 tie") << 600 << "8 h"
                                 << "8 0 0";
        QTest::newRow("1080 tie") << 1080 << "12 h"
                                  << "12 0 0";
        // Not a tie: 1000 is 280 minutes from 12 h (720) and 440 from 24 h (1440), so the nearer
        // one is taken.
        QTest::newRow("1000") << 1000 << "12 h"
                              << "12 0 0";
        // Values outside the list are held to its ends, 0 to 2 min and 3000 to 24 h.
        QTest::newRow("0") << 0 << "2 min"
                           << "0 2 0";
        QTest::newRow("above a day") << 3000 << "24 h"
                                     << "24 0 0";
    }
    void periodSnapping() {
        QFETCH(int, read);
        QFETCH(QString, label);
        QFETCH(QString, sent);
        ConfigBench bench("SUMBRA", "5.0");
        bench.board->control(QStringLiteral("period %1").arg(read));
        bench.connectBoard();
        QCOMPARE(bench.zone().comboBox_AcquisitionPeriod->currentText(), label);
        // The command carries hours, then minutes: 90 snaps to 1 h and goes out as "1 0 0".
        // value(0) gives an empty string on an empty list, so a send that did nothing fails the
        // comparison instead of crashing.
        QCOMPARE(bench.sendConfig().value(0), "modify sending period: " + sent);
    }

    void chosenPeriodIsSent_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent");
        QTest::newRow("24 h") << "24 h"
                              << "24 0 0";
        QTest::newRow("30 min") << "30 min"
                                << "0 30 0";
        QTest::newRow("2 h") << "2 h"
                             << "2 0 0";
    }
    void chosenPeriodIsSent() {
        QFETCH(QString, label);
        QFETCH(QString, sent);
        ConfigBench bench("SUMBRA", "5.0");
        bench.connectBoard();
        QVERIFY(user::choose(bench.zone().comboBox_AcquisitionPeriod, label));
        // With no records the whole send is these two commands, so comparing the full list also
        // shows that no write line follows.
        QCOMPARE(bench.sendConfig(), (QStringList{"modify sending period: " + sent, "erase config sensors"}));
    }

    void unknownPcbRevision() {
        ConfigBench bench("PELORN", "3.8", {"1 2 6 0 4 0 6"});
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        // 3.7 gives two lines, but 3.8 is not a known revision, so the editor shows its full four
        // rather than hiding channels that may exist.
        QCOMPARE(shownLines(bench.pelorn()), (QStringList{"1", "2", "3", "4"}));
        // An unknown revision is a notice and not a failure: the read goes on, reports that it is
        // done and counts as a success.
        QCOMPARE(bench.messageTexts(), (QStringList{VM::UNKNOWN_BOARD_TEXT, VM::READ_DONE_TEXT}));
        QCOMPARE(bench.successes->count(), 1);
        QCOMPARE(bench.page().pelornView().viewModel().maxChannelsNumber, 4);
    }

    void dwerinBoard() {
        ConfigBench bench("DWERIN", "1.0");
        QTabWidget* tabs = bench.zone().tabWidget_SpecConfigPanel;
        // Taken before connecting, because a kind with no editor must leave the tabs exactly as
        // they were.
        const QStringList tabsBefore = visibleTabs(tabs);
        const int currentBefore = tabs->currentIndex();
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);

        QCOMPARE(bench.zone().defaultParametersZone.textEdit_PCB_revision->text(), QStringLiteral("1.0"));
        QCOMPARE(bench.messageTexts(), (QStringList{VM::UNKNOWN_BOARD_TEXT, VM::READ_DONE_TEXT}));
        QCOMPARE(visibleTabs(tabs), tabsBefore);
        QCOMPARE(tabs->currentIndex(), currentBefore);
        QVERIFY(bench.page().pelornView().viewModel().lastPelornParameters.isEmpty());
        QVERIFY(bench.page().carvetView().viewModel().lastCarvetParameters.isEmpty());
        // The sending page is told about the board even though no sensor editor exists for it.
        QCOMPARE(bench.sendingSettings->count(), 1);
        QCOMPARE(bench.sendingSettings->at(0).at(0).toString(), QStringLiteral("DWERIN"));

        bench.board->clearReceived();
        // Drops the messages of the read, so that what follows is the answer to Send Config alone.
        // With no editor there is nothing to write, and the refusal must come before the erase.
        bench.clearSpies();
        QVERIFY(bench.sendConfigSendsNothing());
        QCOMPARE(bench.messageTexts(), QStringList{VM::NO_EDITOR_TEXT.arg("DWERIN")});
        QCOMPARE(bench.failures->count(), 1);
    }

    void noBoardKind() {
        ConfigBench bench("PELORN", "3.7");
        bench.connectBoard();
        // Takes the kind away after a good read, which leaves the port open. The refusal thus
        // comes from the missing name and not from the link.
        bench.model.connectedBoardName.clear();
        QVERIFY(bench.sendConfigSendsNothing());
        QCOMPARE(bench.messageTexts(), QStringList{VM::NO_BOARD_KIND_TEXT});
    }

    void sumbraBoard() {
        ConfigBench bench("SUMBRA", "5.1", {"1 2 8 0 0 0 8"});
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        QCOMPARE(visibleTabs(bench.zone().tabWidget_SpecConfigPanel), QStringList{"Sumbra"});
        QCOMPARE(bench.page().sumbraView().viewModel().maxChannelsNumber, 1);
        QCOMPARE(bench.graphLists->count(), 1);
        // The Sumbra record still reaches the live graph on a read, although a send writes no
        // records for this kind.
        QCOMPARE(bench.graphLists->at(0).at(0).value<GenericParametersList>().size(), 1);
        QCOMPARE(bench.messageTexts(), QStringList{VM::READ_DONE_TEXT});

        bench.board->clearReceived();
        bench.clearSpies();
        QCOMPARE(bench.sendConfig(), (QStringList{"modify sending period: 0 20 0", "erase config sensors"}));
        // The live graph list is announced after a successful record write; with no record written
        // there is no announcement, and the send still ends with its done message.
        QCOMPARE(bench.graphLists->count(), 0);
        QCOMPARE(bench.messageTexts(), QStringList{VM::WRITE_DONE_TEXT});
        QCOMPARE(bench.failures->count(), 0);
    }

    void sendConfigWritesEveryRecord() {
        ConfigBench bench("PELORN", "3.7", FOUR_PELORN_RECORDS);
        bench.connectBoard();
        QList<Qt::CursorShape> cursorsDuringSend;
        // This signal comes after each record write, so the lambda samples the cursor four times
        // during the send, once per record.
        QObject::connect(&bench.configViewModel(), &VM::signal_UpdateDataVisualizationZone, &bench.page(),
                         [&] {
                             cursorsDuringSend.append(QApplication::overrideCursor()
                                                          ? QApplication::overrideCursor()->shape()
                                                          : Qt::ArrowCursor);
                         });
        QCOMPARE(bench.sendConfig(), (QStringList{"modify sending period: 0 20 0", "erase config sensors"} +
                                      writeCommands(FOUR_PELORN_RECORDS)));
        QCOMPARE(bench.graphLists->count(), 4);
        QCOMPARE(cursorsDuringSend,
                 (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(bench.messageTexts(), QStringList{VM::WRITE_DONE_TEXT});
        // A completed send is reported by its message alone; signal_SuccessToAction belongs to the
        // read, as readOnConnection() shows.
        QCOMPARE(bench.successes->count(), 0);
        QCOMPARE(bench.failures->count(), 0);
    }

    void writeFailsOnThirdOfFour() {
        ConfigBench bench("PELORN", "3.7", FOUR_PELORN_RECORDS);
        bench.connectBoard();
        // skip=2 lets two record writes pass and times=1 makes the third answer with code 18. The
        // board has received that third line, so it is in the list below, but the fourth must
        // never be sent.
        bench.board->control("fault code 18 skip=2 times=1 match=write config sensors");
        QCOMPARE(bench.sendConfig(), (QStringList{"modify sending period: 0 20 0", "erase config sensors"} +
                                      writeCommands(FOUR_PELORN_RECORDS.mid(0, 3))));
        // Announced after each successful write, with the whole list.
        QCOMPARE(bench.graphLists->count(), 2);
        for (const QList<QVariant>& announced : *bench.graphLists)
            QCOMPARE(announced.at(0).value<GenericParametersList>().size(), 4);
        // The board was erased: it now holds the two records written.
        QCOMPARE(bench.messageTexts(),
                 (QStringList{VM::WRITE_FAILED_TEXT + "18",
                              "The board now holds only channels 0 to 1 of this configuration: "
                              "press Send Config again"}));
        // One failure for the whole send, although two messages were shown.
        QCOMPARE(bench.failures->count(), 1);
        QCOMPARE(bench.successes->count(), 0);
    }

    // The board hangs up on the second record write: the link failure goes to
    // the failure handler, and the erased board is told about as well.
    void boardLostAfterTheErase() {
        ConfigBench bench("PELORN", "3.7", FOUR_PELORN_RECORDS);
        bench.connectBoard();
        // skip=1 lets the first record through and cuts the link on the second, so channel 0 is
        // all that was written after the erase.
        bench.board->control("fault hangup skip=1 times=1 match=write config sensors");
        bench.board->clearReceived();
        QTest::mouseClick(bench.zone().pushButton_SendConfig, Qt::LeftButton);
        // No write-failed text with a code is expected here, unlike when the board answers with an
        // error: there was no answer to take a code from.
        QCOMPARE(bench.messageTexts(),
                 QStringList{"The board now holds only channel 0 of this configuration: "
                             "press Send Config again"});
        // The widget is looked up by its object name at run time, so renaming it in the window
        // breaks this line without a compile error.
        QVERIFY(!bench.view->findChild<QWidget*>(QStringLiteral("widget_4"))->isVisible());
    }

    void partialWriteText_data() {
        QTest::addColumn<QList<int>>("writtenChannels");
        QTest::addColumn<QString>("text");
        const QString tail = QStringLiteral(" of this configuration: press Send Config again");
        QTest::newRow("none") << QList<int>{}
                              << "The board now holds no channel configuration: press Send Config again";
        QTest::newRow("one") << QList<int>{2} << "The board now holds only channel 2" + tail;
        // Repeated channels are named once and consecutive ones become a range: 1, 1, 2 reads
        // "channels 1 to 2". With a gap, as in 0, 2, 3, the channels are listed one by one.
        QTest::newRow("two records of one channel, then the next")
            << QList<int>{1, 1, 2} << "The board now holds only channels 1 to 2" + tail;
        QTest::newRow("with a gap") << QList<int>{0, 2, 3}
                                    << "The board now holds only channels 0, 2 and 3" + tail;
    }
    void partialWriteText() {
        QFETCH(QList<int>, writtenChannels);
        QFETCH(QString, text);
        // Only the channel is set, since the text depends on nothing else here. The function is
        // static, so no window or board is needed.
        GenericParametersList written;
        for (const int channel : writtenChannels) {
            GenericParameters record;
            record.channel = channel;
            written.append(record);
        }
        QCOMPARE(VM::partialWriteText(written), text);
    }

    void failedStepBeforeTheWrites_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("period update") << "modify sending period" << VM::PERIOD_UPDATE_FAILED_TEXT + "18";
        // Either step may answer with an error, and neither stops the send.
        QTest::newRow("erase") << "erase config sensors" << VM::ERASE_FAILED_TEXT + "18";
    }
    void failedStepBeforeTheWrites() {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        ConfigBench bench("PELORN", "3.7", FOUR_PELORN_RECORDS.mid(1, 2));
        bench.connectBoard();
        // Without skip, the fault hits the first matching command. The board still receives the
        // line before answering 18, which is why sentRecords() finds its two leading commands as
        // usual.
        bench.board->control("fault code 18 times=1 match=" + failing);
        QCOMPARE(bench.sentRecords(), writeCommands(FOUR_PELORN_RECORDS.mid(1, 2)));
        // The error is reported and the records are written all the same, so both messages appear
        // and no failure is signalled.
        QCOMPARE(bench.messageTexts(), (QStringList{message, VM::WRITE_DONE_TEXT}));
        QCOMPARE(bench.failures->count(), 0);
    }

    void portClosedBeforeSend() {
        ConfigBench bench("PELORN", "3.7", FOUR_PELORN_RECORDS.mid(1, 1));
        bench.connectBoard();
        // Closes the port underneath the page, which still looks connected, so the first command
        // of the send is the one to find out.
        bench.model.serial.ClosePort();
        QTest::mouseClick(bench.zone().pushButton_SendConfig, Qt::LeftButton);
        // Period and erase report that no command went; the write fails on
        // the closed port and the failure handler hides the pages.
        QCOMPARE(bench.messageTexts(), (QStringList{VM::PERIOD_UPDATE_FAILED_TEXT + VM::NO_RESULT_CODE_TEXT,
                                                    VM::ERASE_FAILED_TEXT + VM::NO_RESULT_CODE_TEXT}));
        QVERIFY(!bench.view->connectionZone().widget_AllPanel->isVisible());
        // The busy cursor has to be restored on this path too; a leftover override would stay on
        // the whole application.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void malformedReplyEndsTheRead() {
        ConfigBench bench("PELORN", "3.7");
        // The doubled backslashes keep \x20 and \n as plain text in the control line, for the
        // simulator to turn into characters. The canned reply has a PCB revision and an error code
        // 0 and little else, so the read must reject it despite the good code.
        bench.board->control("reply read\\x20debug PCB revision = 3.7\\nerrorCode: 0\\n");
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        // The read stops at the first command: neither the records nor the sending info is asked
        // for once the identity cannot be understood.
        QCOMPARE(bench.received(), QStringList{"read debug"});
        QVERIFY(!bench.view->connectionZone().widget_AllPanel->isVisible());
        QVERIFY(bench.messageTexts().isEmpty());
        QCOMPARE(bench.successes->count(), 0);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void receiverFailureEndsThatReceiverOnly() {
        ConfigBench bench("PELORN", "3.7");
        // Adds a receiver that throws in the middle of the read. guarded() must keep the exception
        // inside this receiver, since letting one escape a slot through Qt's signal code is not
        // supported.
        QObject::connect(&bench.page(), &SensorConfigView::signal_UpdateDataVisualizationZone, &bench.page(),
                         guarded([] { throw std::runtime_error("live graph failed"); }));
        QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
        // The remaining steps still run: the sending info is requested and announced after the
        // graph receiver has failed.
        QCOMPARE(bench.received(), (QStringList{"read debug", "read config sensors", "get sending info"}));
        QCOMPARE(bench.sendingSettings->count(), 1);
        QCOMPARE(bench.messageTexts(), QStringList{VM::READ_DONE_TEXT});
    }

    void readConfigReplacesTheEditor() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 0 6"});
        bench.connectBoard();
        bench.setConfig({"2 2 6 0 5 0 6"});
        bench.readConfig();
        // The second read replaces the editor's content rather than merging with it. Had channel 1
        // stayed checked, the send below would write two records instead of one.
        QVERIFY(!bench.pelorn().checkBox_EnableChannelArray[0]->isChecked());
        QVERIFY(bench.pelorn().checkBox_EnableChannelArray[1]->isChecked());
        QCOMPARE(bench.sentRecords(), writeCommands({"2 2 6 0 5 0 6"}));
    }
};

QTEST_MAIN(TestSensorConfigWorkflow)
#include "tst_sensorConfigWorkflow.moc"
