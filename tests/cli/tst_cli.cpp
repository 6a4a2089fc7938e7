// ostrell-cli end to end: the real program against the simulated board.
#include "common/SimulatedBoard.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {
// The key the simulated board reports in LoRaWAN mode.
const QString SIMULATED_APP_KEY = QStringLiteral("2B96DC16D895EAC5D16AA9E46EF442DD");

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program with the given port list. The variable is set even when the list is empty, so a
// value left in the tester's environment cannot add ports to the run.
Run cli(const QStringList& args, const QByteArray& virtualPorts = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OSTRELL_VIRTUAL_PORTS", QString::fromUtf8(virtualPorts));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
} // namespace

// Each test runs the program as a separate process against a simulated board, then compares the
// exit status, both outputs and often the commands the board recorded. The statuses have a common
// pattern: 0 for success, 1 for a board that refused or did not answer, 2 for a wrong command
// line, 3 for a port, file or reply that cannot be used, and 130 for an interrupt.
class TestCli : public QObject {
    Q_OBJECT
    std::unique_ptr<SimulatedBoard> board;

private slots:
    // Qt Test calls init before each data row too, so a fault set by one row does not reach the
    // next. The list of received commands also starts empty.
    void init() { board = std::make_unique<SimulatedBoard>(QStringList{"--kind", "CARVET", "--pcb", "4.2"}); }
    void cleanup() { board.reset(); }

    void ports() {
        SimulatedBoard pelorn;
        // /dev/null has identifiers that belong to neither board, so it must be left out. That is
        // why three entries give two lines. The order of the lines is not tested.
        const Run r = cli({"ports"}, (board->virtualPortEntry("239A:800E") + ";" +
                                      pelorn.virtualPortEntry("239A:800C") + ";/dev/null=1234:5678")
                                         .toUtf8());
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.contains("CARVET / " + board->path()));
        QVERIFY(lines.contains("PELORN / " + pelorn.path()));
    }

    void identity() {
        // The path is in no port list here. A port given by --port is opened all the same, without
        // being known as a board of some kind.
        const Run r = cli({"identity", "--port", board->path()});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("PCB_revision").toString(), QStringLiteral("4.2"));
        QCOMPARE(o.value("Software_revision").toString(), QStringLiteral("1.2"));
        QCOMPARE(o.value("RtcTime").toInt(), 20);
    }

    void config() {
        const Run r = cli({"config", "--port", board->path()});
        QCOMPARE(r.status, 0);
        const QJsonArray list = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(list.size(), 2);
        const QJsonObject frequency = list.at(0).toObject();
        QCOMPARE(frequency.value("rawUnit").toInt(), 22);
        QCOMPARE(frequency.value("extraParameters").toArray(), (QJsonArray{1650.0, 2700.0}));
        QVERIFY(frequency.value("equation").toObject().contains("d"));
    }

    void sending() {
        board->control("sending none");
        const Run r = cli({"sending", "--port", board->path()});
        QCOMPARE(r.status, 0);
        // isNull() is true for a JSON null and false for a missing key, so the key must be present
        // even when there is no sending mode.
        QVERIFY(QJsonDocument::fromJson(r.out).object().value("sendingMode").isNull());
    }

    // The AppKey leaves the program only when asked for.
    void sendingAppKey_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("appKey");
        // The mask has 32 characters, as many as the key has hexadecimal digits, and the full
        // string is compared.
        QTest::newRow("masked") << QStringList{} << QString(32, QLatin1Char('*'));
        QTest::newRow("shown") << QStringList{"--show-secrets"} << SIMULATED_APP_KEY;
    }
    void sendingAppKey() {
        QFETCH(QStringList, extra);
        QFETCH(QString, appKey);
        board->control("sending lorawan");
        // --verbose is given in both rows, so the check of standard error also covers what that
        // option adds there. The key must not appear on it even with --show-secrets.
        const Run r = cli(QStringList{"sending", "--port", board->path()} + extra + QStringList{"--verbose"});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("sendingMode").toInt(), 0);
        QCOMPARE(o.value("appEui").toString(), QStringLiteral("70B3D57ED0000000"));
        QCOMPARE(o.value("appKey").toString(), appKey);
        // Looks at the raw output as well as the parsed field, so a key printed elsewhere in the
        // text is also noticed. Both sides must agree: present when asked for, absent otherwise.
        QCOMPARE(r.out.contains(SIMULATED_APP_KEY.toUtf8()), appKey == SIMULATED_APP_KEY);
        QVERIFY(!r.err.contains(SIMULATED_APP_KEY.toUtf8()));
    }

    // raw prints a "get sending info" reply as sending does: the key masked.
    void rawAppKey_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("appKeyLine");
        QTest::newRow("masked") << QStringList{} << "AppKEY: " + QString(32, QLatin1Char('*'));
        QTest::newRow("shown") << QStringList{"--show-secrets"} << "AppKEY: " + SIMULATED_APP_KEY;
    }
    void rawAppKey() {
        QFETCH(QStringList, extra);
        QFETCH(QString, appKeyLine);
        board->control("sending lorawan");
        const Run r =
            cli(QStringList{"raw", "--port", board->path()} + extra + QStringList{"get sending info"});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        // The list's contains() compares whole lines, so a mask of another length or text after
        // the key makes the check fail.
        QVERIFY2(lines.contains(appKeyLine), r.out.constData());
        QCOMPARE(r.out.contains(SIMULATED_APP_KEY.toUtf8()), !extra.isEmpty());
        // Just the AppKey is masked: the AppEUI stays readable in both rows.
        QVERIFY(lines.contains(QStringLiteral("AppEUI: 70B3D57ED0000000")));
    }

    void measureBackToBack() {
        board->control("measure-overflow on");
        const Run r = cli({"measure", "--port", board->path(), "--position", "1", "--count", "3"});
        QCOMPARE(r.status, 0);
        // One JSON array is printed per measure, each on its own line. The last one is parsed,
        // which shows that an overflow does not spoil the measures that follow.
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject m = QJsonDocument::fromJson(lines[2]).array().at(0).toObject();
        QVERIFY(m.value("convetedData").isNull()); // overflow: NaN as null
        // The exact list shows that nothing else is sent between the measures, neither a repeat
        // nor a question about the board's identity.
        QCOMPARE(board->receivedCommands(),
                 (QStringList{"do one measure: 1", "do one measure: 1", "do one measure: 1"}));
    }

    void exitStatus_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw ok") << "" << QStringList{"raw", "read debug"} << 0 << "result: 0";
        // An empty command also reaches the result stage and gives 16. The next row shows the same
        // result with status 0 under --fast, so the exit status does not follow from the result
        // number alone.
        QTest::newRow("raw empty command") << "" << QStringList{"raw", ""} << 1 << "result: 16";
        QTest::newRow("raw fast") << "" << QStringList{"raw", "--fast", "--timeout", "1", "read flash"} << 0
                                  << "errorCode: 0\nresult: 16";
        // The short timeout keeps the row quick. With no reply there is no code from the board,
        // and -1 stands in its place.
        QTest::newRow("raw silent board")
            << "fault silence" << QStringList{"raw", "--timeout", "0.2", "read debug"} << 1 << "result: -1";
        // The refusal changes the exit status, while standard output remains valid JSON, an empty
        // array.
        QTest::newRow("board code") << "fault code 19" << QStringList{"measure", "--position", "0"} << 1
                                    << "[]";
        // An empty expected text is contained in any output, so these rows check the status and
        // the word ProtocolError on standard error.
        QTest::newRow("malformed reply") << "fault trailing" << QStringList{"config"} << 3 << "";
        QTest::newRow("erase flash") << "" << QStringList{"erase-flash"} << 0 << "Flash erased";
        // The board itself rejects the field and answers with code 18, so this is a refusal,
        // status 1. A reply that cannot be read would give 3.
        QTest::newRow("board refuses an infinite window")
            << "" << QStringList{"raw", "write config sensors: 253 1 2 22 0 0 0 1 inf 2700"} << 1
            << "Invalid configuration field\nresult: 18";
        // The doubled backslashes reach the simulator as the sequences \x20 and \n, which keeps
        // the name of the command and its reply within one control line. "+-5" must not be read as
        // a number.
        QTest::newRow("result code with two signs")
            << "reply read\\x20debug PCB revision = 4.2\\nerrorCode: +-5\\n"
            << QStringList{"raw", "read debug"} << 3 << "";
        // The hours still fit a signed 64-bit integer, whose maximum ends in 775807, but
        // multiplied by 3600 for seconds they do not. The program must report a bad reply and not
        // a wrapped period.
        QTest::newRow("wakeup period beyond int")
            << "reply read\\x20debug PCB revision = 4.2\\nSoftware revision: 2.0\\nDevEUI: "
               "0011223344556677\\n"
               "External flash size: 8 MB\\nExternal flash occupied space: 0 %\\n"
               "Wakeup period: 9223372036854775000h 0m 0s\\nerrorCode: 0\\n"
            << QStringList{"identity"} << 3 << "";
    }
    void exitStatus() {
        QFETCH(QString, control);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, expected);
        if (!control.isEmpty())
            board->control(control);
        // The rows leave out the port because its path is known only at run time. {"raw", "read
        // debug"} becomes {"raw", "--port", path, "read debug"}, so the command's name must be the
        // first element.
        args.insert(1, "--port");
        args.insert(2, board->path());
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(QString::fromUtf8(r.out).contains(expected), r.out.constData());
        if (status == 3)
            QVERIFY2(r.err.contains("ProtocolError"), r.err.constData());
    }

    void dumpFromBoard() {
        SimulatedBoard pelorn({"--dump-frames", "3"});
        QTemporaryDir out;
        // The port entry lets the program tell the kind of board by its identifiers, so --kind is
        // not needed. Without both, the command is refused, as dumpNeedsAKind shows.
        const Run r = cli({"dump", "--port", pelorn.path(), "--out", out.path()},
                          pelorn.virtualPortEntry("239A:800C").toUtf8());
        QCOMPARE(r.status, 0);
        // Standard output holds the path of the saved file and nothing else, so a script can use
        // it directly.
        const QString path = QString::fromUtf8(r.out).trimmed();
        QVERIFY2(path.endsWith(" - 0011223344556677.txt"), r.out.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each line ends with a line feed, so splitting gives an empty fourth element. The
        // carriage return stays at the end of the others.
        QCOMPARE(lines.size(), 4); // three CR LF lines
        QCOMPARE(lines[0], QByteArray("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,0,FRAME_NUMBER,0.0,"
                                      "1,DEGREES_CELSIUS,20.0,2,MILLI_AMP,4.0\r"));
        // The two empty lines after "read flash" are how the program ends a dump. The interrupted
        // dump further down shows the speed at which each is sent.
        QCOMPARE(pelorn.receivedCommands(), (QStringList{"read debug", "read flash", "", ""}));
    }

    // Away from a terminal the dump's progress is a short log: a line as it
    // starts and one a tenth, each against the memory the board said it uses,
    // the last at 100 %.
    void dumpProgress_aLineEachTenth() {
        SimulatedBoard pelorn({"--dump-frames", "20000"});
        QTemporaryDir out;
        const Run r = cli({"dump", "--port", pelorn.path(), "--out", out.path()},
                          pelorn.virtualPortEntry("239A:800C").toUtf8());
        QCOMPARE(r.status, 0);
        QList<int> percents;
        // Takes the percentage from the progress lines and lets other text on standard error pass
        // by.
        static const QRegularExpression line(
            QStringLiteral("^\\S+ [kM]?B received, (\\d+) % of the used memory"));
        for (const QByteArray& text : r.err.split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
            if (m.hasMatch())
                percents.append(m.captured(1).toInt());
        }
        // Two is the least for a start and an end. The upper limit leaves room for a starting
        // line, the ten tenths and one more, and fails for a log that writes a line per block.
        QVERIFY2(percents.size() >= 2 && percents.size() <= 12, r.err.constData());
        QCOMPARE(percents.last(), 100);
        // Integer division gives the tenth: 19 to 20 passes as 2 > 1, while 12 to 19 fails as both
        // are 1. A line at 100 is accepted even if the one before was at 100 too.
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY2(percents[i] / 10 > percents[i - 1] / 10 || percents[i] == 100, r.err.constData());
    }

    // A board pausing mid-dump: what arrived is saved and kept as received,
    // and the exit status says the dump is incomplete.
    void dumpIncomplete() {
        // 2000 frames of 45 bytes are 90000 bytes, so the pause after 45000 falls exactly at half,
        // after frame 1000.
        SimulatedBoard pelorn({"--dump-frames", "2000"});
        // After "read debug" and "read flash"; frame lines are 45 bytes.
        pelorn.control("stall 400 after=45000 skip=2");
        QTemporaryDir out;
        const Run r = cli({"dump", "--port", pelorn.path(), "--out", out.path(), "--kind", "PELORN"});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains("the dump is incomplete"), r.err.constData());
        QVERIFY2(r.err.contains("read the flash again before erasing it"), r.err.constData());
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        // One file holds the measures that could be saved, the other the dump as it was received.
        // Standard output still names the first, although the status is 3.
        QCOMPARE(files.size(), 2);
        QVERIFY2(r.err.contains(" - raw dump.txt"), r.err.constData());
        QFile saved(QString::fromUtf8(r.out).trimmed());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // 45000 bytes at 45 a frame are 1000 whole frames, and each gives one line. None that
        // arrived before the pause may be lost.
        QCOMPARE(saved.readAll().count('\n'), 1000);
    }

    // Ctrl-C during a dump: told at once whatever the board does (the board
    // is told the dump is over), nothing is written, and the exit status
    // says it was interrupted.
    void dumpInterrupted_data() {
        QTest::addColumn<bool>("keepsStreaming");
        QTest::newRow("board that stops") << false;
        QTest::newRow("board that keeps streaming") << true;
    }
    void dumpInterrupted() {
        QFETCH(bool, keepsStreaming);
        // More than a minute on the wire.
        SimulatedBoard pelorn({"--dump-frames", "300000", "--rate", "100000"});
        if (keepsStreaming)
            pelorn.control("stream-on-new-command on");
        QTemporaryDir out;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRELL_VIRTUAL_PORTS", pelorn.virtualPortEntry("239A:800C"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTRELL_CLI_PATH), {"dump", "--port", pelorn.path(), "--out", out.path()});
        QByteArray err;
        // Progress on standard error shows that data is flowing, so the interrupt falls inside the
        // dump and not before it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                p.waitForReadyRead(50);
                err += p.readAllStandardError();
                return err.contains("received");
            },
            10000));

        ::kill(static_cast<pid_t>(p.processId()), SIGINT);

        // The limit is far below the time the whole dump would take, so finishing here proves that
        // the program did not read on to the end.
        QVERIFY(p.waitForFinished(20000));
        err += p.readAllStandardError();
        // A normal exit means that the program handled the signal and ended by itself. If the
        // signal had killed it, Qt would report a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QVERIFY2(err.contains("dump cancelled"), err.constData());
        // Unlike a dump that broke off, one that the user cancelled leaves no files, not even a
        // raw one.
        QVERIFY(QDir(out.path()).isEmpty());
        // The board may record the last line after the program has gone, so the test waits for the
        // fourth before it compares.
        QVERIFY(pelorn.waitForReceived(4));
        QCOMPARE(pelorn.receivedCommands(), (QStringList{"read debug", "read flash", "", ""}));
        // The speeds pair with the commands above: both questions at 115200, the first empty line
        // at 1000000, at which the flash is streamed, and the second back at 115200. The board is
        // so reached at either speed.
        QCOMPARE(pelorn.receivedBauds(), (QList<int>{115200, 115200, 1000000, 115200}));
    }

    // A dump whose save fails is kept as received, and decode redoes the save
    // from it once the fault is mended.
    void dumpKeepsWhatItCouldNotSave() {
        SimulatedBoard pelorn;
        pelorn.control("dump-clear");
        pelorn.control("dump-line 4, 1714564800, 010700FB");
        pelorn.control("dump-line 4, 17x4, 010700FB");
        QTemporaryDir out;
        const Run r = cli({"dump", "--port", pelorn.path(), "--out", out.path(), "--kind", "PELORN"});

        QCOMPARE(r.status, 3);
        QVERIFY(r.out.isEmpty());
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        // The good first frame is not saved on its own: one bad line stops the save, and the raw
        // dump is the single file left.
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].endsWith(" - 0011223344556677 - raw dump.txt"), qPrintable(files[0]));
        const QString kept = QDir(out.path()).filePath(files[0]);
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains("ProtocolError: Flash dump line 2: the timestamp"), r.err.constData());
        QVERIFY2(err.contains("kept unchanged in " + kept), r.err.constData());
        // The message holds a complete command with the path in quotes, since the file name
        // contains spaces. The second part of the test runs that same command with an output file
        // added.
        QVERIFY2(err.contains("ostrell-cli decode --kind PELORN --dev-eui 0011223344556677 \"" + kept + "\""),
                 r.err.constData());

        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Reading moves the position to the end of the file, and resize(0) brings it back to the
        // start, so the mended text replaces the old one. Just the letter is corrected, "17x4" to
        // "1714".
        QByteArray dump = file.readAll();
        QVERIFY(dump.contains("4, 1714564800, 010700FB\n4, 17x4, 010700FB"));
        file.resize(0);
        file.write(dump.replace("17x4", "1714"));
        file.close();
        const QString redone = out.filePath("measures.txt");
        const Run again = cli({"decode", "--kind", "PELORN", "--dev-eui", "0011223344556677", kept, redone});
        QCOMPARE(again.status, 0);
        QFile measures(redone);
        QVERIFY(measures.open(QIODevice::ReadOnly));
        // Both frames are now read, so the file has two lines.
        QCOMPARE(measures.readAll().count('\n'), 2);
    }

    void dumpFromSilentBoard() {
        SimulatedBoard pelorn;
        // Silent from the dump itself on: "read debug" and "read flash" are answered.
        pelorn.control("fault silence skip=2 times=1");
        QTemporaryDir out;
        const Run r = cli({"dump", "--port", pelorn.path(), "--out", out.path(), "--kind", "PELORN"});

        // A board that says nothing gives status 1, while one that stops halfway gives 3. No byte
        // arrived, so there is no raw dump to keep either.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("The board did not answer: nothing was read, the flash is untouched"),
                 r.err.constData());
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void dumpNeedsAKind() {
        QTemporaryDir out;
        // Neither --kind nor a port entry says which board this is. The command is refused as a
        // usage error before the board is sent anything.
        const Run r = cli({"dump", "--port", board->path(), "--out", out.path()});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains("--kind"));
        QVERIFY(board->receivedCommands().isEmpty());
    }

    void decodeSavedDump_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("file"); // empty: no file written
        // The heading and the errorCode line are passed over. In the payload, 01 is the channel,
        // 07 the unit for degrees Celsius, and 00FB is 251, written as 25.1.
        QTest::newRow("typed") << "PELORN"
                               << QByteArray("Size, Time, Payload\n4, 1714564800, 010700FB\nerrorCode: 0\n")
                               << 0
                               << QByteArray(
                                      "2024-05-01 12:00:00+0000,NA,NA,NA,X1,1,DEGREES_CELSIUS,25.1\r\n");
        // Five words of 32 bits: 0x3039 = 12345 gives TiltX 1.2345, and FFFFFF9C is read without a
        // sign, so 4294967196 gives 429496.7196. Then come 0x35B60 = 220000 for temperature 22.0,
        // 0x2A for frame 42, and 0xDBBA0 = 900000 for TiltZ 90.0. The degree sign is the single
        // byte B0. The literal is split before "C" because C would be taken as another hexadecimal
        // digit.
        QTest::newRow("sumbra")
            << "sumbra" << QByteArray("20, 0, 00003039 FFFFFF9C 00035B60 0000002A 000DBBA0\n") << 0
            << QByteArray(
                   "1970-01-01 00:00:00+0000,NA,NA,NA,X1,0,TiltX(\xB0),1.2345,0,TiltY(\xB0),429496.7196,"
                   "0,TiltZ(\xB0),90.0,0,Temperature(\xB0"
                   "C),22.0,0,Frame number,42.0\r\n");
        // A dump without frames is a success, yet no empty file is made.
        QTest::newRow("nothing to save") << "CARVET" << QByteArray("errorCode: 0\n") << 0 << QByteArray();
        QTest::newRow("malformed frame") << "PELORN" << QByteArray("4, 17x, 010700FB\n") << 3 << QByteArray();
    }
    void decodeSavedDump() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, dump);
        QFETCH(int, status);
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        QFile in(dir.filePath("dump.txt"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(dump);
        in.close();
        const QString outPath = dir.filePath("measures.txt");
        const Run r = cli({"decode", "--kind", kind, "--dev-eui", "X1", in.fileName(), outPath});
        QCOMPARE(r.status, status);
        QFile out(outPath);
        // An empty column stands for no file at all, so existence is compared first and the bytes
        // just where a file is expected.
        QCOMPARE(out.exists(), !file.isEmpty());
        if (!file.isEmpty()) {
            QVERIFY(out.open(QIODevice::ReadOnly));
            QCOMPARE(out.readAll(), file);
        }
    }

    // Unknown unit codes and cut-short payloads: one line with the counts,
    // not lines per frame.
    void decodeReportsCountsOnce() {
        // In the repeated payload the second byte is 0x11, code 17 in the message. The last
        // payload holds one complete item and then a lone 02, which makes it the frame that is cut
        // short.
        QByteArray dump("Size, Timestamp, Payload\n");
        for (int i = 0; i < 5000; ++i)
            dump += "6, 1714564800, 0111010700FB\n";
        dump += "5, 1714564800, 010700FB02\nerrorCode: 0\n";
        QTemporaryDir dir;
        QFile in(dir.filePath("dump.txt"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(dump);
        in.close();

        const Run r =
            cli({"decode", "--kind", "PELORN", "--dev-eui", "X1", in.fileName(), dir.filePath("out.txt")});

        QCOMPARE(r.status, 0);
        // Standard error is compared as a whole, so a single extra line for one frame would fail
        // the test.
        QCOMPARE(
            r.err,
            QByteArray(
                "ostrell-cli: Flash dump: 5000 of 5001 frames hold items of an unknown unit code (5000 "
                "items, codes 17), written as UNKNOWN with the value nan; 1 of 5001 frames are cut short, "
                "written without values\n"));
        QFile out(dir.filePath("out.txt"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The doubtful frames are kept too: 5000 with an unknown unit and the one cut short make
        // 5001 lines.
        QCOMPARE(out.readAll().count('\n'), 5001);
    }

    // A saved config file written as Send Config writes it, then read back;
    // a board that reads back otherwise is told per channel.
    void applyConfig_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::newRow("read back as written") << "" << 0 << "Board config matches the file\n";
        // The board is told to misreport one field of its first record, which the control command
        // counts as 0 and the message as 1. The 9 is the conversion unit set in the test below.
        QTest::newRow("board reads back another unit")
            << "config misread 0 conversionUnit 1" << 1
            << "channel 1 (record 1): conversion unit 9 written, 1 read\n";
    }
    void applyConfig() {
        QFETCH(QString, control);
        QFETCH(int, status);
        QFETCH(QString, out);
        GenericParameters frequency;
        frequency.channel = 1;
        frequency.rawUnit = 22;
        frequency.conversionType = 5;
        frequency.conversionUnit = 9;
        frequency.equation = {NumberValue::whole(0), NumberValue::whole(25), NumberValue::real(0.0125),
                              NumberValue::real(21.5)};
        // Text values keep their spelling, so "1650.00" goes out with its zeros, as the expected
        // command shows.
        frequency.extraParameters = {NumberValue::text("1650.00"), NumberValue::text("2700")};
        // A second record for the same channel 1, so records are not merged by channel. It has no
        // equation and no extra parameters, and its command ends after the conversion unit.
        GenericParameters temperature;
        temperature.channel = 1;
        temperature.rawUnit = 4;
        temperature.conversionType = 3;
        temperature.conversionUnit = 7;
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        SavedConfigurationFile::save(file, {"CARVET", "4.2", 60, {frequency, temperature}});
        if (!control.isEmpty())
            board->control(control);

        const Run r = cli({"apply-config", "--port", board->path(), file},
                          board->virtualPortEntry("239A:800E").toUtf8());

        QCOMPARE(r.status, status);
        QCOMPARE(QString::fromUtf8(r.out), out);
        // The order matters. The board is identified before anything is changed, the old records
        // are erased before the new ones are written, and the read at the end is what the
        // comparison with the file uses. The period of 60 in the file goes out as 1 0 0.
        QCOMPARE(
            board->receivedCommands(),
            (QStringList{"read debug", "modify sending period: 1 0 0", "erase config sensors",
                         "write config sensors: 253 1 2 22 0 0 5 9 0 25 0.0125 21.5 1650.00 2700",
                         "write config sensors: 253 1 2 4 0 0 3 7", "read config sensors", "read debug"}));
    }

    // The board goes away after the erase: the failure, and what the board holds.
    void applyConfigBoardLostAfterTheErase() {
        GenericParameters record;
        record.channel = 1;
        record.rawUnit = 4;
        record.conversionType = 3;
        record.conversionUnit = 7;
        GenericParameters second = record;
        second.channel = 2;
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        SavedConfigurationFile::save(file, {"CARVET", "4.2", 60, {record, second}});
        // skip=1 lets the first write through, and the board hangs up on the second. This gives
        // the "first 1 of the 2 records" in the message, which tells the user that the old
        // configuration is gone.
        board->control("fault hangup skip=1 times=1 match=write config sensors");

        const Run r = cli({"apply-config", "--port", board->path(), "--kind", "carvet", file});

        QCOMPARE(r.status, 3);
        QVERIFY2(
            r.err.contains("the board was erased and holds only the first 1 of the 2 records of the file"),
            r.err.constData());
    }

    void applyConfigRefusesAnotherBoardsFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        // Kind and period are fine, but the PCB revision is 4.1 and the board was started with
        // 4.2.
        SavedConfigurationFile::save(file, {"CARVET", "4.1", 60, {}});

        const Run r = cli({"apply-config", "--port", board->path(), "--kind", "carvet", file});

        QCOMPARE(r.status, 3);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("the file is for CARVET 4.1 boards, this board is CARVET 4.2"),
                 r.err.constData());
        // The revision is known only from the board, so one question is needed. The list ends
        // there, which proves that the refusal came before the erase.
        QCOMPARE(board->receivedCommands(), QStringList{"read debug"});
    }

    // A file with a code the board kind does not take is refused before the
    // board hears anything: no erase of a configuration it cannot replace.
    void applyConfigRefusesCodesOutsideTheCatalogue() {
        GenericParameters record;
        record.channel = 1;
        record.rawUnit = 4;
        record.conversionUnit = 4;
        QTemporaryDir dir;
        const QString file = dir.filePath("site.json");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The code is changed in the JSON text, after toJson has produced it. The replacement
        // depends on the exact spacing: if the format changed, nothing would be replaced and the
        // refusal checked below would not come.
        out.write(SavedConfigurationFile::toJson({"CARVET", "4.2", 60, {record}})
                      .replace("\"conversionType\": 0", "\"conversionType\": 99"));
        out.close();

        const Run r = cli({"apply-config", "--port", board->path(), "--kind", "carvet", file});

        QCOMPARE(r.status, 3);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(
            r.err.contains("config file not applied: channel record 1: conversionType 99 is not one CARVET "
                           "boards take"),
            r.err.constData());
        // The codes can be checked from the file and the given kind alone, so the board is not
        // even asked for its identity.
        QVERIFY(board->receivedCommands().isEmpty());
    }

    void usageAndPortErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // The port "x" in these rows stands for no real device. Opening it would give status 3, as
        // the absent port does, so status 2 also shows that the arguments were checked first.
        QTest::newRow("no command") << QStringList{} << 2;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
        QTest::newRow("missing port") << QStringList{"identity"} << 2;
        QTest::newRow("missing position") << QStringList{"measure", "--port", "x"} << 2;
        QTest::newRow("bad count") << QStringList{"measure", "--port", "x", "--position", "0", "--count", "0"}
                                   << 2;
        QTest::newRow("unknown option") << QStringList{"identity", "--prot", "x"} << 2;
        QTest::newRow("infinite timeout")
            << QStringList{"raw", "--port", "x", "--timeout", "inf", "read debug"} << 2;
        // 1e9 is a valid number of seconds but more than the 86400 of a day. The row before covers
        // a value that is not finite.
        QTest::newRow("timeout beyond a day")
            << QStringList{"raw", "--port", "x", "--timeout", "1e9", "read debug"} << 2;
        QTest::newRow("absent port") << QStringList{"identity", "--port", "/dev/ostrell-absent"} << 3;
        // One TEXT is one board line: refused before the port is opened.
        QTest::newRow("raw line feed") << QStringList{"raw", "--port", "x", "read debug\nerase flash"} << 2;
        QTest::newRow("raw carriage return") << QStringList{"raw", "--port", "x", "read debug\r"} << 2;
        QTest::newRow("raw escape") << QStringList{"raw", "--port", "x", "read\x1b debug"} << 2;
        QTest::newRow("unknown kind")
            << QStringList{"decode", "--kind", "FOO", "--dev-eui", "1", "a", "b"} << 2;
        QTest::newRow("decode one file")
            << QStringList{"decode", "--kind", "PELORN", "--dev-eui", "1", "a"} << 2;
        // The command line is complete here. The failure comes from reading the file, hence 3 and
        // not 2.
        QTest::newRow("unreadable dump")
            << QStringList{"decode", "--kind", "PELORN", "--dev-eui", "1", "/nonexistent/dump", "/tmp/x"}
            << 3;
    }
    void usageAndPortErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        QVERIFY(!r.err.isEmpty());
        // Nothing may reach standard output on an error, so a script that reads it does not take a
        // message for data.
        QVERIFY(r.out.isEmpty());
    }

    void helpListsEveryCommand_data() {
        QTest::addColumn<QString>("synopsis");
        QTest::newRow("ports") << "ports [--json]";
        QTest::newRow("identity") << "identity --port P";
        QTest::newRow("config") << "config --port P";
        QTest::newRow("sending") << "sending --port P [--show-secrets]";
        QTest::newRow("measure") << "measure --port P --position N [--count K]";
        QTest::newRow("raw") << "raw --port P [--timeout S] [--fast] [--show-secrets] [TEXT]";
        QTest::newRow("erase-flash") << "erase-flash --port P";
        QTest::newRow("dump") << "dump --port P --out DIR [--kind K]";
        QTest::newRow("decode") << "decode --kind K --dev-eui X DUMP_FILE OUT_FILE";
        QTest::newRow("firmware check") << "firmware check --port P [--programs DIR]";
        QTest::newRow("firmware update") << "firmware update --port P [--programs DIR] [--yes]";
        QTest::newRow("apply-config") << "apply-config --port P [--kind K] FILE";
        QTest::newRow("save-config") << "save-config --port P [--kind K] FILE";
        QTest::newRow("udev-rule") << "udev-rule [FILE]";
    }
    void helpListsEveryCommand() {
        QFETCH(QString, synopsis);
        const Run r = cli({"--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        // A synopsis must fill its line or be followed by two spaces, where the help text begins.
        // "identity --port P" would so not be found in a line that goes on with " --kind K".
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString& line) {
                                 return line.startsWith("  " + synopsis + "  ") || line == "  " + synopsis;
                             }),
                 r.out.constData());
    }

    // The build's stamp: a tag's form, or the project's version without one.
    void version() {
        const Run r = cli({"--version"});
        QCOMPARE(r.status, 0);
        // Two forms are accepted: one such as 1.4-12-3fa9c, with a count and a hexadecimal part at
        // the end, or plain numbers such as 1.4.0.
        QVERIFY2(QRegularExpression("^ostrell-cli (\\S+-[0-9]+-[0-9a-f]+|[0-9]+(\\.[0-9]+)*)\n$")
                     .match(QString::fromUtf8(r.out))
                     .hasMatch(),
                 r.out.constData());
    }

    void helpHasThreeSpellings() {
        const Run help = cli({"--help"});
        QCOMPARE(cli({"-h"}).out, help.out);
        QCOMPARE(cli({"help"}).out, help.out);
    }

    void commandHelpListsEveryOption_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("entries"); // options, then positional arguments
        // Expected in this place in each command's help: after its own options and before the
        // positional arguments.
        const QStringList common{"--verbose", "-h, --help"};
        QTest::newRow("ports") << "ports" << QStringList{"--json"} + common;
        QTest::newRow("identity") << "identity" << QStringList{"--port P"} + common;
        QTest::newRow("config") << "config" << QStringList{"--port P"} + common;
        QTest::newRow("sending") << "sending" << QStringList{"--port P", "--show-secrets"} + common;
        QTest::newRow("measure") << "measure"
                                 << QStringList{"--port P", "--position N", "--count K"} + common;
        QTest::newRow("raw") << "raw"
                             << QStringList{"--port P", "--timeout S", "--fast", "--show-secrets"} + common +
                                    QStringList{"TEXT"};
        QTest::newRow("erase-flash") << "erase-flash" << QStringList{"--port P"} + common;
        QTest::newRow("dump") << "dump" << QStringList{"--port P", "--out DIR", "--kind K"} + common;
        QTest::newRow("decode") << "decode"
                                << QStringList{"--kind K", "--dev-eui X"} + common +
                                       QStringList{"DUMP_FILE", "OUT_FILE"};
        QTest::newRow("apply-config")
            << "apply-config" << QStringList{"--port P", "--kind K"} + common + QStringList{"FILE"};
    }
    void commandHelpListsEveryOption() {
        QFETCH(QString, command);
        QFETCH(QStringList, entries);
        const Run r = cli({command, "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        // value(0) gives an empty string if the list has no such element, so the check fails with
        // a message and does not stop the program.
        QVERIFY2(lines.value(0).startsWith("usage: ostrell-cli " + command), r.out.constData());
        // Each entry on a line of its own, with its help text after it.
        QStringList listed;
        // Exactly two spaces of indent mark an entry, and deeper lines are the continuation of a
        // help text. "  --port P  the port" gives "--port P": the single space inside stays, and
        // the next double space ends the entry.
        for (const QString& line : lines)
            if (line.startsWith("  ") && !line.startsWith("   "))
                listed.append(line.mid(2).section("  ", 0, 0));
        // Equality of the lists also fails for an option that is listed but not expected, or
        // listed in another order.
        QCOMPARE(listed, entries);
    }

    // Asking for help reads the command line only: the board hears nothing.
    void helpLeavesTheBoardAlone() {
        // The command would be complete without --help, so it is the option alone that keeps it
        // from being sent.
        const Run r = cli({"raw", "--port", board->path(), "read debug", "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("usage: ostrell-cli raw "));
        QVERIFY(board->receivedCommands().isEmpty());
    }

    // A usage error: one line saying what is wrong, then the usage of the
    // command at fault (or the list of commands), on standard error.
    void usageErrorShowsTheUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usage");
        QTest::newRow("no command") << QStringList{} << "ostrell-cli: no command given"
                                    << "usage: ostrell-cli COMMAND [options]";
        QTest::newRow("unknown command")
            << QStringList{"frobnicate"} << "ostrell-cli: unknown command \"frobnicate\""
            << "usage: ostrell-cli COMMAND [options]";
        QTest::newRow("unknown option")
            << QStringList{"identity", "--prot", "x"} << "ostrell-cli: unknown option --prot"
            << "usage: ostrell-cli identity --port P";
        // --port is valid for other commands, so options are checked against the command in use.
        // The usage shown is that command's own.
        QTest::newRow("option of another command")
            << QStringList{"ports", "--port", "x"} << "ostrell-cli: unknown option --port"
            << "usage: ostrell-cli ports [--json]";
        QTest::newRow("missing port")
            << QStringList{"measure", "--position", "0"} << "ostrell-cli: missing --port"
            << "usage: ostrell-cli measure --port P --position N [--count K]";
        // An option given with an empty value counts as missing, not as a port with an empty name.
        QTest::newRow("empty port") << QStringList{"config", "--port="} << "ostrell-cli: missing --port"
                                    << "usage: ostrell-cli config --port P";
        // Hexadecimal notation is refused, not read as 1 nor cut off at the x.
        QTest::newRow("position not a number")
            << QStringList{"measure", "--port", "x", "--position", "0x1"}
            << "ostrell-cli: --position needs a whole number of at least 0"
            << "usage: ostrell-cli measure --port P --position N [--count K]";
        QTest::newRow("text not quoted") << QStringList{"raw", "--port", "x", "read", "debug"}
                                         << "ostrell-cli: raw takes one TEXT (quote it)"
                                         << "usage: ostrell-cli raw --port P [--timeout S] [--fast] "
                                            "[--show-secrets] [TEXT]";
        // The message names the character by its code point, since a line feed printed as it is
        // would break the message into two lines.
        QTest::newRow("text of two lines")
            << QStringList{"raw", "--port", "x", "read debug\nerase flash"}
            << "ostrell-cli: TEXT holds a control character (U+000A): it would not go out as one board line"
            << "usage: ostrell-cli raw --port P [--timeout S] [--fast] [--show-secrets] [TEXT]";
        QTest::newRow("stray argument") << QStringList{"identity", "--port", "x", "extra"}
                                        << "ostrell-cli: identity takes no arguments, only options"
                                        << "usage: ostrell-cli identity --port P";
        QTest::newRow("decode without its output")
            << QStringList{"decode", "--kind", "PELORN", "--dev-eui", "1", "a"}
            << "ostrell-cli: decode needs DUMP_FILE and OUT_FILE"
            << "usage: ostrell-cli decode --kind K --dev-eui X DUMP_FILE OUT_FILE";
    }
    void usageErrorShowsTheUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QString, usage);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = QString::fromUtf8(r.err).split('\n');
        // The message must be the first line and the usage directly the second. Both are compared
        // whole, while the lines after them are left open.
        QCOMPARE(lines.value(0), message);
        QCOMPARE(lines.value(1), usage);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
