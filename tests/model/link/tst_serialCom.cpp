// The board link over the real serial stack, against the simulated board:
// the wire bytes, the command set, the dump's rate switch, faults of the
// simulator. The exchange's timing, cancel, drain and unplug cases run
// against a board in memory (model/link/tst_linkExchange).
#include "common/SimulatedBoard.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"
#include "model/link/PortDiscovery.h"
#include "model/link/SerialErrors.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

// Checks SerialCom through a real port opened on a simulated board, and the search for ports that
// goes with it. In the first class, init starts a fresh board and opens the link; a test then
// steers the board with control lines, calls the link, and compares the result with what the board
// says it received. Control lines have to come before the call they are meant to affect. The
// second class checks name ordering and identifier matching on plain lists, then the whole search
// on simulated ports named in an environment variable.
class TestSerialCom : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<SerialCom> serial;

private slots:
    // Qt Test runs this before each test and each data row, so faults, settings and recorded
    // commands do not carry over from one to the next.
    void init() {
        board = std::make_unique<SimulatedBoard>(QStringList{"--kind", "PELORN", "--pcb", "3.7"});
        serial = std::make_unique<SerialCom>();
        serial->openPort(board->path(), BAUD_RATE);
    }
    // The link goes first, so that its port is closed while the board at the other end still
    // exists.
    void cleanup() {
        serial.reset();
        board.reset();
    }

    // The board reports what it received as printable text, so the line feed is expected here as a
    // backslash and the letter n.
    void commandBytes_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("raw");
        QTest::newRow("read debug") << QByteArray("read debug") << "read debug 89CF\\n";
        QTest::newRow("empty command") << QByteArray() << " FFFF\\n";
    }
    void commandBytes() {
        QFETCH(QByteArray, command);
        QFETCH(QString, raw);
        // The reply does not matter here. The call serves to put one line on the wire, and the
        // wait after it lets the board record that line before it is compared.
        serial->sendAndWaitForAnswer(command, 1);
        QVERIFY(board->waitForReceived(1));
        QCOMPARE(board->receivedRaw(), QStringList{raw});
    }

    void completeReply() {
        // A blank ends the command's name in a control line, so the blank inside "read debug" is
        // written as the escape \x20. The board turns the escapes back into bytes, not the C++
        // compiler.
        board->control("reply read\\x20debug PCB revision = 3.7\\nerrorCode: 0\\n");
        QElapsedTimer t;
        t.start();
        const ExchangeResult r = serial->sendAndWaitForAnswer("read debug");
        QCOMPARE(r.text, QByteArray("PCB revision = 3.7\n"));
        QCOMPARE(r.code, 0);
        QVERIFY(t.elapsed() >= 100); // the board's pause between commands
    }

    void malformedReplies_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("text after the code line") << "fault trailing"
                                                  << "ProtocolError"
                                                  << "Result code";
        QTest::newRow("invalid UTF-8") << "fault utf8"
                                       << "UnicodeDecodeError"
                                       << "UTF-8";
        // There is no code line and the last byte opens a character that is never finished, so the
        // failure comes after the time-out, from decoding.
        QTest::newRow("ends inside a character") << "reply read\\x20config\\x20sensors channel = 1 \\xC3"
                                                 << "UnicodeDecodeError"
                                                 << "UTF-8";
        QTest::newRow("hang-up mid-reply") << "fault hangup"
                                           << "SerialPortError"
                                           << "";
    }
    void malformedReplies() {
        QFETCH(QString, fault);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        board->control(fault);
        try {
            // The reply command and the faults all act on the "read config sensors" exchange that
            // this call makes. An empty why matches any message.
            serial->readBoardConfig();
            QFAIL("no failure");
        } catch (const std::exception& e) {
            QCOMPARE(QString(failureKindName(e)), kind);
            QVERIFY2(QString(e.what()).contains(why) && qstrlen(e.what()) > 0, e.what());
        }
    }

    // A code reported by the board is not an exception in these two calls: they return an empty
    // list and hand the number over through the pointer. Each fault is limited to one use, so it
    // is spent before the next step.
    void boardErrorCodes() {
        board->control("fault crc times=1");
        int code = 0;
        QVERIFY(serial->readBoardConfig(&code).isEmpty());
        QCOMPARE(code, 20);
        board->control("fault code 19 times=1");
        QVERIFY(serial->doOneMeasure({0}, &code).isEmpty());
        QCOMPARE(code, 19);
        // A partial identity reply fails on its missing keys.
        board->control("fault partial times=1");
        QVERIFY_EXCEPTION_THROWN(serial->readDefaultParameters(), ProtocolError);
    }

    void reconnectAfterHangUp() {
        // A board unplugged and plugged back comes again under the same name.
        QTemporaryDir dir;
        // The board is reached through a link at a fixed path, which can point to a new terminal
        // after the hang-up while the name stays the same. Opening it replaces the port that init
        // opened.
        const QString link = dir.filePath("board");
        SimulatedBoard linked({"--link", link});
        serial->openPort(link, BAUD_RATE);
        linked.control("fault hangup times=1");
        QVERIFY_EXCEPTION_THROWN(serial->readDefaultParameters(), SerialPortError);
        // Reopening too soon could find the old terminal or none, so the test waits until the
        // board has recorded the command and the path exists again.
        QVERIFY(
            QTest::qWaitFor([&] { return linked.receivedRaw().size() == 1 && QFileInfo(link).exists(); }));
        QTest::qWait(100); // the simulator announces the new terminal after re-linking
        serial->openPort(link, BAUD_RATE);
        QCOMPARE(serial->readDefaultParameters().PCB_revision, QStringLiteral("3.7"));
    }

    void commandSet() {
        const DefaultParameters identity = serial->readDefaultParameters();
        QCOMPARE(identity.PCB_revision, QStringLiteral("3.7"));
        // The period is held in minutes: 20 here, and after "1 30 0" below it is 1 * 60 + 30 = 90.
        QCOMPARE(identity.RtcTime, 20);
        QCOMPARE(serial->updateSendingPeriod("1 30 0"), std::optional<int>(0));
        QCOMPARE(serial->readDefaultParameters().RtcTime, 90);
        // Clears the board's configuration, so that the sensor written below is the only one and
        // is found at position 0.
        QCOMPARE(serial->eraseConfig(), std::optional<int>(0));
        QVERIFY(serial->readBoardConfig().isEmpty());
        GenericParameters p;
        p.channel = 3;
        p.rawUnit = 6;
        p.conversionUnit = 9;
        p.conversionType = 5;
        // The four values are the coefficients in order, so 1.25 is the third and is read back as
        // c.
        p.equation = {NumberValue::real(0), NumberValue::real(0), NumberValue::real(1.25),
                      NumberValue::real(-3)};
        QCOMPARE(serial->writeBoardConfig(p), 0);
        const QList<GenericParameters> config = serial->readBoardConfig();
        QCOMPARE(config.size(), 1);
        QCOMPARE(config[0].channel, 3);
        QCOMPARE(config[0].equation.c, NumberValue::real(1.25));
        const QList<DoMeasureType> measures = serial->doOneMeasure({0});
        QCOMPARE(measures.size(), 1);
        QCOMPARE(measures[0].channel, 3);
        QCOMPARE(serial->readSendingParameters().sendingMode, std::optional<int>(0));
        QVERIFY(!serial->checkWirelessConnectionInit({}).isError);
        QVERIFY(!serial->checkWirelessConnectionSend({}).isError);
        board->control("wireless fail");
        QVERIFY(serial->checkWirelessConnectionInit({}).isError); // code 0 without "Init OK"
        QVERIFY(serial->checkWirelessConnectionSend({}).isError);
        // The first command was the identity read at the top, so the slice from position 1 holds
        // the period change and the read after it.
        QCOMPARE(board->receivedCommands().mid(1, 2),
                 (QStringList{"modify sending period: 1 30 0", "read debug"}));
        // The conversion type 5 goes before the conversion unit 9, although the fields are set in
        // the other order above. Whole coefficients are written with a decimal part, such as -3.0.
        QVERIFY(
            board->receivedCommands().contains("write config sensors: 253 3 2 6 0 0 5 9 0.0 0.0 1.25 -3.0"));
    }

    void flashDump() {
        board->control("dump-frames 5");
        QList<qint64> progress;
        connect(
            serial.get(), &SerialCom::signal_dumpProgress, this,
            [&](qint64 bytes) { progress.append(bytes); }, Qt::DirectConnection);
        // The dump goes through three commands: the request at 115200, an empty command at 1000000
        // that brings the frames, and an empty one back at 115200.
        const TaskResult r = serial->readFlash({});
        QVERIFY(!r.isError);
        const QByteArray dump = r.data.toByteArray();
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qint64(dump.size()));
        // Five frames and the code line, which stays in the dump's data.
        QCOMPARE(dump.count('\n'), 6);
        QVERIFY(dump.endsWith("errorCode: 0\n"));
        QCOMPARE(board->receivedCommands(), (QStringList{"read flash", "", ""}));
        QCOMPARE(board->receivedBauds(), (QList<int>{115200, 1000000, 115200}));
        QCOMPARE(serial->baudRate(), 115200);
        // A further command after the dump succeeds only if the link and the board are back at the
        // same rate.
        const TaskResult erase = serial->eraseFlash({});
        QVERIFY(!erase.isError);
        QVERIFY(erase.data.toByteArray().contains("Flash erased"));
    }

    void baudRestoredAfterFailedDump() {
        // The skip lets the "read flash" request through, so the bad bytes hit the dump itself,
        // when the link has already switched to the higher rate.
        board->control("fault utf8 skip=1 times=1");
        QVERIFY_EXCEPTION_THROWN(serial->readFlash({}), ReplyDecodeError);
        QCOMPARE(serial->baudRate(), 115200);
        serial->sendAndWaitForAnswer("read debug");
        // The link's own rate is checked above; this shows the same from the board's side, since
        // the last rate it saw is 115200 again.
        QCOMPARE(board->receivedBauds(), (QList<int>{115200, 1000000, 115200}));
    }

    // Without a port the calls fall into two groups. Identity, sending parameters, period change
    // and both flash calls and the configuration erase give back empty values, while the others
    // throw. A caller of the first group has to test for the empty value, as no exception will
    // come.
    void closedPortBehaviour() {
        serial->ClosePort();
        serial->ClosePort(); // harmless twice
        QCOMPARE(serial->readDefaultParameters().PCB_revision, QString());
        QVERIFY(!serial->readSendingParameters().sendingMode.has_value());
        QCOMPARE(serial->updateSendingPeriod("0 20 0"), std::optional<int>());
        QCOMPARE(serial->eraseConfig(), std::optional<int>());
        QVERIFY(serial->readFlash({}).data.toByteArray().isEmpty());
        QVERIFY(serial->eraseFlash({}).data.toByteArray().isEmpty());
        QVERIFY_EXCEPTION_THROWN(serial->readBoardConfig(), PortNotOpenError);
        QVERIFY_EXCEPTION_THROWN(serial->doOneMeasure({0}), PortNotOpenError);
        QVERIFY_EXCEPTION_THROWN(serial->checkWirelessConnectionInit({}), PortNotOpenError);
        QVERIFY_EXCEPTION_THROWN(serial->checkWirelessConnectionSend({}), PortNotOpenError);
        QVERIFY_EXCEPTION_THROWN(serial->writeBoardConfig(GenericParameters()), SerialPortError);
        // None of the calls above may have reached the board, which is still running.
        QVERIFY(board->receivedCommands().isEmpty());
    }

    void openFailures_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("absent") << "/dev/ostrell-no-such-port";
        QTest::newRow("empty name") << "";
    }
    // init has already opened a good port, so the last check also shows that a failed opening does
    // not leave the former one in use.
    void openFailures() {
        QFETCH(QString, port);
        try {
            serial->openPort(port, BAUD_RATE);
            QFAIL("no failure");
        } catch (const SerialPortError& e) {
            QVERIFY(qstrlen(e.what()) > 0);
        }
        QVERIFY(!serial->isOpen());
    }

    void threeThreadsNeverInterleave() {
        board->control("config clear");
        // Gives the channels 11, 12 and 13 the positions 0, 1 and 2, so a thread can tell its own
        // reply by the channel 11 + position.
        for (int channel : {11, 12, 13})
            board->control(QStringLiteral("config add 253 %1 2 6 0 0 0 6").arg(channel));
        serial->setPauseAfterExchange(0);
        std::atomic<int> wrong{0}, done{0};
        auto caller = [&](int position) {
            for (int i = 0; i < 340; ++i) {
                const QList<DoMeasureType> m = serial->doOneMeasure({position});
                // The size is tested first, because m[0] must not be read from an empty list. A
                // reply meant for another thread shows up as the wrong channel.
                if (m.size() != 1 || m[0].channel != 11 + position)
                    ++wrong;
                ++done;
            }
        };
        std::thread a(caller, 0), b(caller, 1), c(caller, 2);
        a.join();
        b.join();
        c.join();
        // Three threads of 340 rounds make 1020. The total shows that no thread stopped early,
        // which a count of wrong replies alone would not reveal.
        QCOMPARE(done.load(), 1020);
        QCOMPARE(wrong.load(), 0);
    }

    // Our own link thread stalling while the dump's bytes wait is not the
    // board's silence: the dump is read to its end line.
    void stalledLinkThread_dumpNotCut() {
        board->control("dump-frames 20000");
        board->control("rate 400000");
        bool stalled = false;
        // The direct connection puts the sleep into the thread that reads the port, so bytes pile
        // up unread for 400 ms. The flag limits this to the first progress signal.
        connect(
            serial.get(), &SerialCom::signal_dumpProgress, this,
            [&](qint64) {
                if (!stalled) {
                    stalled = true;
                    QThread::msleep(400);
                }
            },
            Qt::DirectConnection);
        const QByteArray dump = serial->readFlash({}).data.toByteArray();
        // Makes sure the stall really happened; otherwise the test would pass without having tried
        // anything.
        QVERIFY(stalled);
        QVERIFY2(dump.endsWith("errorCode: 0\n"), dump.right(80).constData());
        // 20000 frames and the code line: no line was lost at the stall.
        QCOMPARE(dump.count('\n'), 20001);
    }
};

// Checks the list functions without hardware first, then the search that SerialCom makes. The
// ports under search are not opened, except at the end of the last test, where the board's new
// version is read.
class TestPortDiscovery : public QObject {
    Q_OBJECT
private slots:
    // Digits are compared as numbers, so 9 comes before 10, where plain text order would put "10"
    // first. A name that is the beginning of another goes before it.
    void naturalOrder() {
        QVERIFY(naturalLess("COM9", "COM10"));
        QVERIFY(!naturalLess("COM10", "COM9"));
        QVERIFY(naturalLess("COM2", "COM10"));
        QVERIFY(naturalLess("ttyACM1", "ttyACM12"));
        QVERIFY(naturalLess("COM3", "COM3a"));
    }

    // The result is in natural order of the port names, not in the order given: COM10 is listed
    // first but comes out last. Ports with another identifier, no USB identifier or an empty
    // description are left out.
    void matching() {
        const QList<SerialPortDescription> ports = {
            {"COM10", "USB VID:PID=239A:800C SER=1"},
            {"COM9", "USB VID:PID=239A:800C SER=2"},
            {"COM1", "ACPI\\PNP0501"},
            {"COM4", "USB VID:PID=239A:800E"},
            {"COM5", "USB VID:PID=2341:004D"},
            {"COM6", ""},
        };
        QCOMPARE(matchPorts(ports, KDR_BOARD_VID_PID()),
                 (QList<PortEntry>{{"COM4", "CARVET"}, {"COM9", "PELORN"}, {"COM10", "PELORN"}}));
        QCOMPARE(matchPorts(ports, KDR_BOOTLOADER_VID_PID()), (QList<PortEntry>{{"COM5", "BOOTLOADER"}}));
        QVERIFY(matchPorts({}, KDR_BOARD_VID_PID()).isEmpty());
        QVERIFY(matchPorts({{"COM1", ""}}, KDR_BOARD_VID_PID()).isEmpty());
    }

    void virtualPorts() {
        SimulatedBoard carvet({"--kind", "CARVET"});
        SimulatedBoard pelorn;
        // Entries are separated by semicolons. The middle one is malformed and has to be skipped
        // without losing the one behind it, and the identifier has to match in lower case as well.
        qputenv("OSTRELL_VIRTUAL_PORTS",
                (pelorn.virtualPortEntry("239A:800C") + ";junk;" + carvet.virtualPortEntry("239a:800e"))
                    .toUtf8());
        SerialCom serial;
        const QList<PortEntry> found = serial.findKeldraBoardPorts();
        // Removed before the comparisons, because a failed one returns at once and would leave the
        // variable set for the next test.
        qunsetenv("OSTRELL_VIRTUAL_PORTS");
        QList<PortEntry> expected = {{pelorn.path(), "PELORN"}, {carvet.path(), "CARVET"}};
        // The paths are known only at run time, so the expected order is worked out with the same
        // comparison that the search uses.
        if (naturalLess(carvet.path(), pelorn.path()))
            std::swap(expected[0], expected[1]);
        QCOMPARE(found, expected);
        QVERIFY(serial.findKeldraBootoloaderPorts().isEmpty());
    }

    // A named port is listed only while its path exists: a board that enters
    // its bootloader leaves its port for the bootloader's, and comes back.
    void virtualPortsListedWhilePresent() {
        QTemporaryDir dir;
        const QString boardPath = dir.filePath("board");
        const QString bootloaderPath = dir.filePath("bootloader");
        SimulatedBoard board({"--link", boardPath, "--bootloader-link", bootloaderPath});
        // All three entries stay in the variable for the whole test. The path named "gone" is
        // never created, so CARVET must not appear in any of the lists.
        qputenv("OSTRELL_VIRTUAL_PORTS", (boardPath + "=239A:800C;" + bootloaderPath + "=2341:004D;" +
                                          dir.filePath("gone") + "=239A:800E")
                                             .toUtf8());
        SerialCom serial;
        const QList<PortEntry> boardOnly{{boardPath, "PELORN"}};
        const QList<PortEntry> bootloaderOnly{{bootloaderPath, "BOOTLOADER"}};
        QCOMPARE(serial.findKeldraBoardPorts(), boardOnly);
        QVERIFY(serial.findKeldraBootoloaderPorts().isEmpty());

        // The variable is not touched here: the lists change because the board's path disappears
        // and the bootloader's appears, so each search has to look at the paths afresh.
        board.control("bootloader enter");
        QVERIFY(serial.findKeldraBoardPorts().isEmpty());
        QCOMPARE(serial.findKeldraBootoloaderPorts(), bootloaderOnly);

        board.control("bootloader leave v1.3-0-0");
        QCOMPARE(serial.findKeldraBoardPorts(), boardOnly);
        QVERIFY(serial.findKeldraBootoloaderPorts().isEmpty());
        qunsetenv("OSTRELL_VIRTUAL_PORTS");
        serial.openPort(boardPath, BAUD_RATE);
        // The board left its bootloader with v1.3-0-0, and the link reports that as 1.3, without
        // the letter and the two trailing numbers.
        QCOMPARE(serial.readDefaultParameters().Software_revision, QStringLiteral("1.3"));
    }
};

// The second class runs whatever the first one gave, and a failure in either one is kept in the
// exit status.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestSerialCom t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPortDiscovery t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_serialCom.moc"
