// The board link's exchange against a board in memory: framing, replies
// split, paused, flooded or garbled, cancel and drain, a board unplugged,
// shutdown, and who may use the link while a job holds it. The board's clock
// moves only while the link waits, so none of this waits for real.
#include "common/ScriptedBoard.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"
#include "model/link/SerialErrors.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

// Drives a SerialCom against a scripted board, in two test classes that main runs one after the
// other. Each test builds a Bench, which opens the link with default answers in place, scripts the
// replies it needs, then calls the link and compares the result or the failure with what the board
// recorded: command lines and baud rates. A script has to be set before the call that uses it,
// because the reply is played while that call waits. Tests that cancel or quiet a dump act from
// inside the progress signal, in the thread doing the read. Reply is a metatype because the data
// tables carry it in their columns.
Q_DECLARE_METATYPE(ScriptedBoard::Chunk)
Q_DECLARE_METATYPE(ScriptedBoard::Reply)

namespace {
using Chunk = ScriptedBoard::Chunk;
using Reply = ScriptedBoard::Reply;

// The default reply to "read debug" comes in three chunks, with the code line alone in the last. A
// test that compares the result with IDENTITY_TEXT therefore also checks that chunks are joined
// and the code line is taken off.
const Reply IDENTITY = {{"PCB revision = 3.7\n"},
                        {"Software revision: v1.2-5-ab12cd\nDevEUI: 0011223344556677\n"
                         "External flash size: 8 MB\nExternal flash occupied space: 12 %\n"
                         "Wakeup period: 0h 20m 0s\n",
                         5},
                        {"errorCode: 0\n", 20}};
// This has to stay equal to the first two chunks of IDENTITY joined together, without the code
// line; change both at once.
const QByteArray IDENTITY_TEXT =
    "PCB revision = 3.7\nSoftware revision: v1.2-5-ab12cd\nDevEUI: 0011223344556677\n"
    "External flash size: 8 MB\nExternal flash occupied space: 12 %\n"
    "Wakeup period: 0h 20m 0s\n";
// One frame line is 25 bytes with its line feed, so 100 of them make the 2500 bytes expected from
// the unplugged dump.
const QByteArray FRAME = "14, 1714564800, 0167FFC4\n";

// A dump of `frames` frame lines, one a millisecond, then the code line.
Reply dump(qint64 frames) {
    // The first chunk is repeated, the code line is sent once. The result holds one line feed more
    // than the number of frames: dump(50) gives 51.
    return {{FRAME, 5, frames}, {"errorCode: 0\n", 1}};
}

// The board is declared before the link, so it is destroyed after it: the link works through ports
// that the board supplied, and members are destroyed in reverse order.
struct Bench {
    ScriptedBoard board;
    std::unique_ptr<SerialCom> serial;

    // A dump takes two scripted answers. "read flash" gets the short ready reply set here, and the
    // empty command that follows gets the frames, which is why the dump tests script "" and leave
    // "read flash" alone.
    Bench() {
        board.answer("read debug", IDENTITY);
        board.answer("read flash", {{"Flash dump ready\nerrorCode: 0\n", 10}});
        serial = std::make_unique<SerialCom>(board.ports());
        // Without this the link would keep its pause between commands, which no test here
        // measures.
        serial->setPauseAfterExchange(0);
        serial->openPort(QStringLiteral("board"), BAUD_RATE);
    }
};
} // namespace

class TestLinkExchange : public QObject {
    Q_OBJECT

private slots:
    // An empty expected line means that the exact digits are not compared for that row; the
    // general pattern still is. The empty command keeps its separating space, so its line starts
    // with a blank.
    void framing_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("read debug") << QByteArray("read debug") << QByteArray("read debug 89CF");
        QTest::newRow("empty command") << QByteArray() << QByteArray(" FFFF");
        // The bytes C3 A9 are one accented letter in UTF-8, so this row has more bytes than
        // characters and shows that the command reaches the board undamaged.
        QTest::newRow("accented text") << QByteArray("write \xC3\xA9t\xC3\xA9") << QByteArray();
    }
    void framing() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, line);
        Bench bench;
        // The result is ignored, because only the line sent matters. Two of the three commands
        // have no scripted answer, and the short time-out ends their exchange without a failure.
        bench.serial->sendAndWaitForAnswer(command, 0.1);
        const QList<QByteArray> lines = bench.board.lines();
        QCOMPARE(lines.size(), 1);
        if (!line.isEmpty())
            QCOMPARE(lines.first(), line);
        // Command, one space, four upper-case hexadecimal digits.
        QVERIFY(QRegularExpression(QStringLiteral("^.* [0-9A-F]{4}$"))
                    .match(QString::fromUtf8(lines.first()))
                    .hasMatch());
        // commands() gives the command without the space and the four digits, so it has to equal
        // what was passed in, the empty command included.
        QCOMPARE(bench.board.commands(), QStringList{QString::fromUtf8(command)});
    }

    // However the board cuts its reply into reads, the exchange ends at the
    // code line and splits text and code there.
    void replyInPieces_data() {
        // The expected text keeps its own last line feed but nothing of the code line; the
        // expected code is the number taken from that line.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("whole") << Reply{{"PCB revision = 3.7\nerrorCode: 0\n"}}
                               << QByteArray("PCB revision = 3.7\n") << 0;
        // The first read ends in the middle of the word errorCode. A search limited to the newest
        // read would miss the code line, so the bytes have to be gathered before they are
        // searched.
        QTest::newRow("terminator split")
            << Reply{{"value = 1\nerror"}, {"Code: 18\n", 30}} << QByteArray("value = 1\n") << 18;
        // Until the line feed arrives the number may still grow: 7 could be the start of 72. The
        // exchange has to wait 40 ms more here and then report 7.
        QTest::newRow("split before the line feed")
            << Reply{{"a\nerrorCode: 7"}, {"\n", 40}} << QByteArray("a\n") << 7;
        // C2 B0 is the degree sign in UTF-8, cut between two reads. Decoding each read by itself
        // would damage it. The literal is broken after \xB0 because the C behind it is a
        // hexadecimal digit and would be taken into the escape.
        QTest::newRow("character split") << Reply{{"temp \xC2"},
                                                  {"\xB0"
                                                   "C\nerrorCode: 0\n",
                                                   10}}
                                         << QByteArray("temp \xC2\xB0"
                                                       "C\n")
                                         << 0;
        // This row holds the whole reply as one chunk, and the test body cuts it up. It also
        // covers a negative code.
        QTest::newRow("one byte a read") << Reply{{"x\nerrorCode: -3\n", 1, 1}} << QByteArray("x\n") << -3;
        // The first code line ends the reply. The second one must neither replace the code 0 nor
        // appear in the text.
        QTest::newRow("second code line in the same read")
            << Reply{{"a\nerrorCode: 0\nerrorCode: 1\n"}} << QByteArray("a\n") << 0;
    }
    void replyInPieces() {
        QFETCH(Reply, reply);
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        Bench bench;
        // Replaces the one chunk by one chunk for each byte, one millisecond apart: "x\nerrorCode:
        // -3\n" becomes 16 chunks. This has to happen before the reply is handed to the board.
        if (QTest::currentDataTag() == QByteArray("one byte a read")) {
            Reply bytes;
            for (const char c : reply.first().bytes)
                bytes.append(Chunk{QByteArray(1, c), 1});
            reply = bytes;
        }
        bench.board.answer("read config sensors", reply);
        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("read config sensors");
        QCOMPARE(r.text, text);
        QCOMPARE(r.code, code);
    }

    // The inactivity time-out, in normal and fast mode.
    void timeOuts_data() {
        // maxDuration is in seconds while the chunk delays are in milliseconds. When no code line
        // ends the exchange, the code tells the mode: -1 in normal mode, 16 in fast mode.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<double>("maxDuration");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("silence") << Reply{} << 0.3 << false << QByteArray() << -1;
        QTest::newRow("silence, fast") << Reply{} << 0.3 << true << QByteArray() << 16;
        // An unfinished code line is not a code line: it stays in the text and the exchange runs
        // into its time-out.
        QTest::newRow("code line without line feed")
            << Reply{{"data\nerrorCode: 0"}} << 0.3 << false << QByteArray("data\nerrorCode: 0") << -1;
        // Fast mode does not take the code line off. The text keeps it and the code is 16 although
        // the board sent 0, so a caller in fast mode has to look for the code in the text itself.
        QTest::newRow("fast keeps the code line")
            << Reply{{"ready\nerrorCode: 0\n"}} << 1.0 << true << QByteArray("ready\nerrorCode: 0\n") << 16;
        // The second chunk is 300 ms late, well within the 2 s allowed, yet it is not in the
        // result. Once bytes have arrived, fast mode takes a much shorter silence as the end.
        QTest::newRow("fast ends at the first silence") << Reply{{"first\n"}, {"second\nerrorCode: 0\n", 300}}
                                                        << 2.0 << true << QByteArray("first\n") << 16;
        // With the next row this brackets the 1 s limit for the first byte: 900 ms is in time and
        // 1100 ms is not.
        QTest::newRow("first byte late, within the time-out")
            << Reply{{"late\nerrorCode: 0\n", 900}} << 1.0 << false << QByteArray("late\n") << 0;
        QTest::newRow("first byte past the time-out")
            << Reply{{"late\nerrorCode: 0\n", 1100}} << 1.0 << false << QByteArray() << -1;
        // Six gaps of 0.9 s: longer in total than the 1 s time-out.
        QTest::newRow("activity keeps the exchange alive")
            << Reply{{"a\n", 900}, {"b\n", 900}, {"c\n", 900},
                     {"d\n", 900}, {"e\n", 900}, {"errorCode: 0\n", 900}}
            << 1.0 << false << QByteArray("a\nb\nc\nd\ne\n") << 0;
    }
    void timeOuts() {
        QFETCH(Reply, reply);
        QFETCH(double, maxDuration);
        QFETCH(bool, fast);
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        Bench bench;
        bench.board.answer("probe", reply);
        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("probe", maxDuration, fast);
        QCOMPARE(r.text, text);
        QCOMPARE(r.code, code);
    }

    // A flood within the limit is one reply, however many reads it takes.
    void floodWithinTheLimit() {
        Bench bench;
        // 500 chunks of 4096 characters and a line feed make 2,048,500 bytes, so the limit in
        // force by default has to lie above that.
        bench.board.answer("read flash", {{QByteArray(4096, 'x') + '\n', 1, 500}, {"errorCode: 0\n", 1}});
        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("read flash", 1);
        QCOMPARE(r.text.size(), 500 * 4097);
        QCOMPARE(r.code, 0);
    }

    // Bytes already waiting when a command is sent belong to no reply. They carry a code line of
    // their own, so if they were read as the answer the code would be 5 and the text wrong.
    void earlierBytesNeverInReply() {
        Bench bench;
        bench.board.sendUnasked("LATE BYTES\nerrorCode: 5\n");
        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("read debug");
        QCOMPARE(r.text, IDENTITY_TEXT);
        QCOMPARE(r.code, 0);
    }

    // kind is the name that failureKindName gives the exception, and why is a part of its message.
    // An empty why matches any message, so those rows just ask that the message is not empty.
    void garbage_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("text after the code line")
            << Reply{{"channel = 1\nerrorCode: 0 and more\n"}} << "ProtocolError"
            << "Result code";
        QTest::newRow("invalid UTF-8")
            << Reply{{"channel = \xFF\xFE\nerrorCode: 0\n"}} << "UnicodeDecodeError"
            << "UTF-8";
        // C3 opens a two-byte character whose second byte never comes. There is no code line
        // either, so the exchange first runs to its time-out and the failure then comes from
        // decoding.
        QTest::newRow("ends inside a character") << Reply{{"channel = 1 \xC3"}} << "UnicodeDecodeError"
                                                 << "UTF-8";
        // The framing and the code line are in order here; the failure comes from splitting the
        // line into a key and a value.
        QTest::newRow("separator twice") << Reply{{"channel = 1 = 2\nerrorCode: 0\n"}} << "ProtocolError"
                                         << "";
        QTest::newRow("hang-up mid-reply")
            << Reply{{"channel = 1\n"}, ScriptedBoard::hangUp(10)} << "SerialPortError"
            << "";
    }
    void garbage() {
        QFETCH(Reply, reply);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        Bench bench;
        bench.board.answer("read config sensors", reply);
        try {
            // readBoardConfig is used because it goes through all the stages: exchange, code line,
            // decoding and parsing. Each row breaks one of them, and all the failures are caught
            // through their common base.
            bench.serial->readBoardConfig();
            QFAIL("no failure");
        } catch (const std::exception& e) {
            QCOMPARE(QString(failureKindName(e)), kind);
            QVERIFY2(QString(e.what()).contains(why) && qstrlen(e.what()) > 0, e.what());
        }
    }

    // Unplugged mid-dump: what arrived comes with the failure, the link is
    // lost and nothing more goes to the port until it is opened again.
    void unpluggedDuringDump() {
        Bench bench;
        // The board answers the empty command, so the hang-up falls after the switch to the dump
        // rate, with 100 whole frames delivered.
        bench.board.answer("", {{FRAME, 1, 100}, ScriptedBoard::hangUp(1)});
        try {
            bench.serial->readFlash({});
            QFAIL("no failure");
        } catch (const ReplyCutShortError& e) {
            QCOMPARE(e.received().size(), 100 * FRAME.size());
            QVERIFY(e.received().startsWith(FRAME));
        }
        QVERIFY(bench.serial->isLinkLost());
        QVERIFY(!bench.serial->isOpen());
        // Empties the record, so that the check below sees just what was sent after the loss. Both
        // calls have to fail before anything is written.
        bench.board.clearReceived();
        QVERIFY_EXCEPTION_THROWN(bench.serial->readBoardConfig(), LinkLostError);
        QVERIFY_EXCEPTION_THROWN(bench.serial->sendAndWaitForAnswer("read debug"), LinkLostError);
        QVERIFY(bench.board.commands().isEmpty());

        // Opening the port is what clears the lost state, and the identity read shows that the
        // link really works again.
        bench.serial->openPort(QStringLiteral("board"), BAUD_RATE);
        QVERIFY(!bench.serial->isLinkLost());
        QCOMPARE(bench.serial->readDefaultParameters().PCB_revision, QStringLiteral("3.7"));
    }

    // The Bench has already opened the port, so a failed opening also leaves the earlier one
    // closed. The empty name has to fail even with the board present.
    void absentBoardFailsToOpen() {
        Bench bench;
        bench.board.setPresent(false);
        QVERIFY_EXCEPTION_THROWN(bench.serial->openPort(QStringLiteral("board"), BAUD_RATE), SerialPortError);
        QVERIFY(!bench.serial->isOpen());
        bench.board.setPresent(true);
        QVERIFY_EXCEPTION_THROWN(bench.serial->openPort(QString(), BAUD_RATE), SerialPortError);
    }

    void dumpAtTheDumpRate() {
        Bench bench;
        bench.board.answer("", dump(50));
        QList<qint64> progress;
        // The direct connection runs the lambda inside readFlash, so the list is complete when the
        // call returns.
        connect(
            bench.serial.get(), &SerialCom::signal_dumpProgress, this,
            [&](qint64 bytes) { progress.append(bytes); }, Qt::DirectConnection);
        const QByteArray data = bench.serial->readFlash({}).data.toByteArray();
        QCOMPARE(data.count('\n'), 51);
        QVERIFY(data.endsWith("errorCode: 0\n"));
        // The signal carries the running total, not the size of the latest read. Its last value
        // therefore equals the size of the whole dump, code line included.
        QCOMPARE(progress.last(), qint64(data.size()));
        // The first empty command starts the dump at 1000000 baud, and the second one goes out
        // after the return to 115200. The rates are recorded one for each command, in the same
        // order.
        QCOMPARE(bench.board.commands(), (QStringList{"read flash", "", ""}));
        QCOMPARE(bench.board.rates(), (QList<int>{115200, 1000000, 115200}));
        QCOMPARE(bench.serial->baudRate(), 115200);
    }

    // A cancelled dump returns at once, whatever the board does; the link
    // stays held while what the board still sends is dropped, so the next
    // command gets its own reply, never the tail of the dump.
    void cancelledDump_tailDrained_data() {
        QTest::addColumn<bool>("keepsStreaming");
        QTest::newRow("board that stops") << false;
        QTest::newRow("board that keeps streaming") << true;
    }
    void cancelledDump_tailDrained() {
        QFETCH(bool, keepsStreaming);
        Bench bench;
        bench.board.setKeepsStreaming(keepsStreaming);
        // The answer serves once, because the link sends a second empty command after the drain
        // and that one must not start another dump.
        bench.board.answerOnce("", dump(2000));
        // At the first progress the board goes quiet until the test has seen the drain.
        connect(
            bench.serial.get(), &SerialCom::signal_dumpProgress, this,
            [&](qint64) {
                // The order matters: with the board quiet before the cancel, the drain cannot
                // finish early, and the checks below find it still at work. The direct connection
                // makes both calls run in the reader thread.
                bench.board.hold();
                bench.serial->cancelLongJob();
            },
            Qt::DirectConnection);
        // Written by the reader thread and read after join(), which puts the two in order without
        // a lock.
        bool drainingWhenTold = false;
        std::thread reader([&] {
            LinkHold hold = bench.serial->takeLink("reading the flash");
            try {
                hold.run([&] { return bench.serial->readFlash({}); });
            } catch (const OperationCancelledError&) {
                drainingWhenTold = bench.serial->draining();
            }
        });
        reader.join();
        QVERIFY(drainingWhenTold);
        // The reader's hold ended with its thread, yet the link is still busy: the drain keeps it,
        // under a job text of its own.
        QCOMPARE(bench.serial->busyText(), QStringLiteral("Board busy: finishing the cancelled read"));
        bench.board.release();
        // Waits in real time, up to 10 s, while events are processed. An empty job means that the
        // drain has let go of the link.
        QVERIFY(QTest::qWaitFor([&] { return bench.serial->busyJob().isEmpty(); }, 10000));

        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("read debug");
        QCOMPARE(r.text, IDENTITY_TEXT);
        QCOMPARE(r.code, 0);
        QCOMPARE(bench.serial->baudRate(), 115200);
        // The exact lists show that the cancelled dump was not asked for again and that "read
        // debug" already went out at the normal rate.
        QCOMPARE(bench.board.commands(), (QStringList{"read flash", "", "", "read debug"}));
        QCOMPARE(bench.board.rates(), (QList<int>{115200, 1000000, 115200, 115200}));
    }

    // A board that never stops: past the drain's bound the port is reopened
    // at the same rate and the link is free again.
    void cancelledDump_endlessBoard_portReopened() {
        Bench bench;
        bench.board.setKeepsStreaming(true);
        bench.board.answerOnce("", {{FRAME, 1, ScriptedBoard::ENDLESS}});
        connect(
            bench.serial.get(), &SerialCom::signal_dumpProgress, this,
            [&](qint64) { bench.serial->cancelLongJob(); }, Qt::DirectConnection);
        {
            // The hold ends with this block, so past it the drain alone can keep the link busy.
            LinkHold hold = bench.serial->takeLink("reading the flash");
            QVERIFY_EXCEPTION_THROWN(hold.run([&] { return bench.serial->readFlash({}); }),
                                     OperationCancelledError);
        }
        QVERIFY(QTest::qWaitFor([&] { return bench.serial->busyJob().isEmpty(); }, 10000));
        QVERIFY(bench.serial->isOpen());
        QCOMPARE(bench.serial->baudRate(), 115200);
        QCOMPARE(bench.serial->sendAndWaitForAnswer("read debug").code, 0);
    }

    // A reply that never ends fails clearly past the limit; what the board
    // still sends is dropped and the link serves the next command.
    void endlessReply_failsAtTheLimit_data() {
        QTest::addColumn<qint64>("chunks");
        // 400 chunks of 8192 bytes are 3,276,800 bytes. The limit of 1,048,576 is reached after
        // 128 chunks, so even this flood, which does end, runs far past it.
        QTest::newRow("long flood") << qint64(400);
        QTest::newRow("endless flood") << ScriptedBoard::ENDLESS;
    }
    void endlessReply_failsAtTheLimit() {
        QFETCH(qint64, chunks);
        Bench bench;
        bench.serial->setReplyLimit(1024 * 1024);
        bench.board.answerOnce("", {{QByteArray(8192, 'x'), 1, chunks}});
        try {
            // Fast mode does not stop at a code line and the chunks leave no silence, so nothing
            // but the limit can end this exchange.
            bench.serial->sendAndWaitForAnswer("", 10, true);
            QFAIL("no failure");
        } catch (const ProtocolError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("The board sent more than 1 MB without ending its reply"));
        }
        const ExchangeResult r = bench.serial->sendAndWaitForAnswer("read debug");
        QCOMPARE(r.code, 0);
        QCOMPARE(r.text, IDENTITY_TEXT);
    }

    // The window's shutdown ends any exchange in flight within a slice and
    // closes the port, whoever holds the link; it is never refused as busy.
    void shutDown_endsAnyExchangeInFlight_data() {
        // command chooses the call made in the worker, and held says whether a job holds the link
        // around it. The first row runs without a hold, the other two inside one.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("held");
        QTest::newRow("live graph measure") << QByteArray("do one measure: 0") << false;
        QTest::newRow("join, link held") << QByteArray("check wireless connection init") << true;
        QTest::newRow("dump, link held") << QByteArray("read flash") << true;
    }
    void shutDown_endsAnyExchangeInFlight() {
        QFETCH(QByteArray, command);
        QFETCH(bool, held);
        Bench bench;
        bench.board.answer("", {{FRAME, 1, ScriptedBoard::ENDLESS}});
        // The board goes quiet with the exchange in flight: at once, or once
        // the dump streams.
        int commandsInFlight = 1;
        // A dump sends "read flash" and then the empty command, so it is in flight from the second
        // command on. It is quieted at its first progress; the other calls find the board quiet
        // from the start and wait for a reply.
        if (command == "read flash") {
            commandsInFlight = 2;
            connect(
                bench.serial.get(), &SerialCom::signal_dumpProgress, this,
                [&](qint64) { bench.board.hold(); }, Qt::DirectConnection);
        } else {
            bench.board.hold();
        }
        std::atomic<bool> gaveUp{false};
        std::thread worker([&] {
            // Declared outside the if, so that a hold taken there lasts until the worker ends.
            // Without one it stays empty.
            LinkHold hold;
            if (held)
                hold = bench.serial->takeLink("checking the device's connection");
            // An exception that left the thread would end the whole process. Other failures are
            // therefore swallowed and show up as gaveUp still false.
            try {
                if (command == "read flash")
                    hold.run([&] { return bench.serial->readFlash({}); });
                else if (held)
                    hold.run([&] { return bench.serial->checkWirelessConnectionInit({}); });
                else
                    bench.serial->doOneMeasure({0});
            } catch (const LinkShutDownError&) {
                gaveUp = true;
            } catch (...) {
            }
        });
        // Shutting down before the command has gone out would test an idle link, so the test first
        // waits until the board has seen it.
        QVERIFY(QTest::qWaitFor([&] { return bench.board.commands().size() >= commandsInFlight; }, 10000));
        bench.serial->shutDown();
        worker.join();
        QVERIFY(gaveUp.load());
        QVERIFY(!bench.serial->isOpen());
        QVERIFY_EXCEPTION_THROWN(bench.serial->sendAndWaitForAnswer("read debug"), SerialPortError);
    }
};

// Who may use the link while a job holds it.
class TestLinkHolder : public QObject {
    Q_OBJECT

private slots:
    // Taking a held link, or using it from the GUI thread meanwhile, is
    // refused at once: the busy text is told, and the action ends.
    void refusedWhileHeld_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("take the link") << "take";
        QTest::newRow("check before a job") << "check";
        QTest::newRow("exchange") << "exchange";
        QTest::newRow("open") << "open";
    }
    void refusedWhileHeld() {
        QFETCH(QString, action);
        Bench bench;
        QSignalSpy refused(bench.serial.get(), &SerialCom::signal_linkRefused);
        LinkHold hold = bench.serial->takeLink("reading the flash");
        QVERIFY(hold);
        // Makes the later check on commands() cover the refused action alone.
        bench.board.clearReceived();
        try {
            if (action == "take")
                bench.serial->takeLink("erasing the flash");
            else if (action == "check")
                bench.serial->refuseIfBusy();
            else if (action == "exchange")
                bench.serial->readDefaultParameters();
            else
                bench.serial->openPort(QStringLiteral("board"), BAUD_RATE);
            QFAIL("not refused");
        } catch (const LinkBusyError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Board busy: reading the flash"));
        }
        // One refusal tells the busy text once, with the same words as the exception. The board
        // receives nothing and the holder's job stays as it was.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Board busy: reading the flash"));
        QVERIFY(bench.board.commands().isEmpty());
        QCOMPARE(bench.serial->busyJob(), QStringLiteral("reading the flash"));

        hold.release();
        QVERIFY(bench.serial->busyJob().isEmpty());
        QCOMPARE(bench.serial->readDefaultParameters().PCB_revision, QStringLiteral("3.7"));
        // Still one: the exchange after the release was not refused.
        QCOMPARE(refused.size(), 1);
    }

    // The thread doing the held job's work uses the link as its holder, the
    // GUI thread included (the command line dumps there); other threads
    // wait their turn instead of being refused.
    void holderAndOtherThreads() {
        Bench bench;
        QSignalSpy refused(bench.serial.get(), &SerialCom::signal_linkRefused);
        LinkHold hold = bench.serial->takeLink("reading the flash");
        // Within run() this thread counts as the holder, so the same call that is refused at the
        // end of the test succeeds here.
        QCOMPARE(hold.run([&] { return bench.serial->readDefaultParameters().PCB_revision; }),
                 QStringLiteral("3.7"));
        // 99 is a value the scripted reply does not give, so a 0 afterwards proves that the
        // exchange took place.
        int otherThreadCode = 99;
        std::thread other([&] { otherThreadCode = bench.serial->sendAndWaitForAnswer("read debug").code; });
        other.join();
        QCOMPARE(otherThreadCode, 0);
        QVERIFY(refused.isEmpty());
        // Outside run() the GUI thread is not the holder.
        QVERIFY_EXCEPTION_THROWN(bench.serial->readDefaultParameters(), LinkBusyError);
    }

    // tryHold is the quiet form: an empty hold, nothing told.
    void tryHoldIsQuiet() {
        Bench bench;
        QSignalSpy refused(bench.serial.get(), &SerialCom::signal_linkRefused);
        QSignalSpy busy(bench.serial.get(), &SerialCom::signal_busyChanged);
        LinkHold first = bench.serial->tryHold("reading the flash");
        QVERIFY(first);
        QVERIFY(!bench.serial->tryHold("erasing the flash"));
        QVERIFY(refused.isEmpty());
        first.release();
        // Two signals, one for taking the link and one for giving it back. The failed attempt in
        // between changes nothing and is not told.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy.at(0).at(0).toString(), QStringLiteral("reading the flash"));
        QCOMPARE(busy.at(1).at(0).toString(), QString());
    }
};

// Both classes run even if the first one fails. The results are joined with a bitwise or, so a
// failure in either makes the exit status non-zero.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestLinkExchange t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestLinkHolder t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_linkExchange.moc"
