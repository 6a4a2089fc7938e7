// ostrell-cli firmware check / update end to end: the real program, the
// simulated board entering its bootloader, and the stand-in upload script.
#include "common/SimulatedBoard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>

namespace {
// Both tests wait for this text on the program's standard output before they ask a board to enter
// its bootloader. Table rows also use it as an expected line. A change of the program's wording
// therefore shows up as a wait that runs out, not as a text mismatch.
const QString POPUP = QStringLiteral("Please double click on reset button, a red light should turn on");
}

// Each run gets a temporary folder with the board links, a copy of the upload script and one image
// file. Environment variables tell the program which ports exist and how the script is to behave.
// The table test compares exit status and ordered output. The interrupt test drives one upload
// halfway and then looks at the processes left behind.
class TstCliFirmware : public QObject {
    Q_OBJECT

private slots:
    // enter: the board enters its bootloader once the pop-up text shows;
    // Enter is pressed then, unless the run has --yes. other: a Pelorn on the
    // same PC enters its own bootloader then.
    void firmware_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("other");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines"); // in this order, among the output
        const QString newer = "Carvet_main_42_v1.3-0-0.bin";
        // The simulated CARVET reports software 1.2, as the identity test of tst_cli.cpp expects.
        // An image named 1.3-0-0 is therefore newer, 1.2 is equal and 1.1 is older. All three end
        // with status 0 on a check or an update that has nothing to do.
        QTest::newRow("check finds") << QStringList{"firmware", "check"} << newer << "" << false << false << 0
                                     << QStringList{"Update is available: " + newer};
        QTest::newRow("check up to date") << QStringList{"firmware", "check"} << "Carvet_main_42_1.2.bin"
                                          << "" << false << false << 0 << QStringList{"Up to date"};
        // The last two lines share a beginning and must still be two lines of output. The search
        // goes on after the line that matched "Upload success", so that line cannot also serve for
        // the longer text.
        QTest::newRow("update") << QStringList{"firmware", "update"} << newer << "success" << true << false
                                << 0
                                << QStringList{"Update is available",
                                               POPUP,
                                               "Bootloader found, upload program",
                                               "Write 50%",
                                               "Verify 100%",
                                               "Upload success",
                                               "Upload success. Go back to main page"};
        QTest::newRow("update, script fails")
            << QStringList{"firmware", "update"} << newer << "fail" << true << false << 1
            << QStringList{"Write 100%", "Error during upload, please retry"};
        // With enter and other both false the test sends no key press, so --yes has to carry the
        // program past the prompt. No bootloader appears, and the search has to give up within the
        // 60 seconds allowed below.
        QTest::newRow("update, no bootloader")
            << QStringList{"firmware", "update", "--yes"} << newer << "success" << false << false << 1
            << QStringList{POPUP, "Bootloader not found, please retry"};
        QTest::newRow("update, nothing newer")
            << QStringList{"firmware", "update"} << "Carvet_main_42_1.1.bin"
            << "success" << false << false << 0 << QStringList{"Up to date"};
        // The Pelorn's bootloader is listed with the same 2341:004D as this board's own, so the
        // identifiers alone do not tell the two apart. The program must still answer that its
        // bootloader was not found.
        QTest::newRow("update, another board's bootloader only")
            << QStringList{"firmware", "update"} << newer << "success" << false << true << 1
            << QStringList{POPUP, "Bootloader not found, please retry"};
        QTest::newRow("update, two bootloaders")
            << QStringList{"firmware", "update"} << newer << "success" << true << true << 1
            << QStringList{POPUP, "Several boards are in bootloader mode: unplug all but the one to update"};
    }
    void firmware() {
        QFETCH(QStringList, command);
        QFETCH(QString, image);
        QFETCH(QString, scenario);
        QFETCH(bool, enter);
        QFETCH(bool, other);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        // The links give the ports known paths inside the folder, so the port list can name the
        // bootloader port before the board has entered its bootloader.
        SimulatedBoard board({"--kind", "CARVET", "--pcb", "4.2", "--link", dir.filePath("board"),
                              "--bootloader-link", dir.filePath("boot")});
        std::unique_ptr<SimulatedBoard> pelorn;
        if (other)
            pelorn = std::make_unique<SimulatedBoard>(QStringList{
                "--link", dir.filePath("pelorn"), "--bootloader-link", dir.filePath("pelornboot")});
        QDir().mkpath(dir.filePath("programs"));
        QFile::copy(FAKE_FLASH_DIR "/UploadProgram.sh", dir.filePath("programs/UploadProgram.sh"));
        // Opening for writing creates an empty file, and the temporary object closes it at the end
        // of the statement. With no content in the image, its name is what the version comparison
        // has to work from.
        QFile(dir.filePath("programs/" + image)).open(QIODevice::WriteOnly);

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Entries are path=vendor:product, separated by semicolons. The two Pelorn paths are
        // listed in all rows, even where no Pelorn was started and nothing stands behind them.
        env.insert("OSTRELL_VIRTUAL_PORTS", dir.filePath("board") + "=239A:800E;" + dir.filePath("boot") +
                                                "=2341:004D;" + dir.filePath("pelorn") + "=239A:800C;" +
                                                dir.filePath("pelornboot") + "=2341:004D");
        env.insert("FAKE_FLASH_SCENARIO", scenario);
        cli.setProcessEnvironment(env);
        cli.start(OSTRELL_CLI_PATH, command + QStringList{"--port", dir.filePath("board"), "--programs",
                                                          dir.filePath("programs")});
        QByteArray out;
        // Rows with neither board entering a bootloader skip this block. Waiting for the prompt
        // there would fail in the "up to date" rows, which do not expect it.
        if (enter || other) {
            QVERIFY(QTest::qWaitFor(
                [&] {
                    // The short wait lets output arrive while the outer 15 second limit is still
                    // checked. The text is gathered in out because a read can end in the middle of
                    // a line.
                    cli.waitForReadyRead(50);
                    out += cli.readAllStandardOutput();
                    return out.contains(POPUP.toUtf8());
                },
                15000));
            // The bootloader requests go out before the line feed, since the key press tells the
            // program that the reset button has been dealt with. In the row with two boards both
            // requests precede it.
            if (other)
                pelorn->control("bootloader enter");
            if (enter)
                board.control("bootloader enter");
            cli.write("\n");
        }
        QVERIFY(cli.waitForFinished(60000));
        // The loop above has already drained part of the output, so the rest is appended and the
        // search sees the run from its start.
        out += cli.readAllStandardOutput();
        const QStringList shown = QString::fromUtf8(out).split('\n');
        QVERIFY2(cli.exitCode() == status, out + cli.readAllStandardError());
        int at = 0;
        // Expected lines are looked for in order, and other output may stand between them. The
        // list's indexOf wants the expression to match a whole element, hence the trailing ".*",
        // which turns the text into a prefix. Escaping keeps characters such as the full stop
        // literal. Starting at found + 1 forbids one line from serving twice.
        for (const QString& line : lines) {
            const int found =
                shown.indexOf(QRegularExpression("^" + QRegularExpression::escape(line) + ".*"), at);
            QVERIFY2(found >= 0, qPrintable(line + " not found in:\n" + out));
            at = found + 1;
        }
    }

    // Ctrl-C during the upload ends the command, not the upload: the script
    // and the tool it started run on, and the command says so.
    void interrupt_leavesTheUploadRunning() {
        QTemporaryDir dir;
        SimulatedBoard board({"--kind", "CARVET", "--pcb", "4.2", "--link", dir.filePath("board"),
                              "--bootloader-link", dir.filePath("boot")});
        QDir().mkpath(dir.filePath("programs"));
        QFile::copy(FAKE_FLASH_DIR "/UploadProgram.sh", dir.filePath("programs/UploadProgram.sh"));
        QFile(dir.filePath("programs/Carvet_main_42_v1.3-0-0.bin")).open(QIODevice::WriteOnly);
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRELL_VIRTUAL_PORTS",
                   dir.filePath("board") + "=239A:800E;" + dir.filePath("boot") + "=2341:004D");
        env.insert("FAKE_FLASH_SCENARIO", "child-hang");
        env.insert("FAKE_FLASH_PID_FILE", dir.filePath("pids"));
        cli.setProcessEnvironment(env);
        cli.start(OSTRELL_CLI_PATH, {"firmware", "update", "--port", dir.filePath("board"), "--programs",
                                     dir.filePath("programs")});
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                cli.waitForReadyRead(50);
                out += cli.readAllStandardOutput();
                return out.contains(POPUP.toUtf8());
            },
            15000));
        board.control("bootloader enter");
        cli.write("\n");
        // The interrupt must fall while the upload is running, so the test first waits for the
        // script's progress to come through the program.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         cli.waitForReadyRead(50);
                         out += cli.readAllStandardOutput();
                         return out.contains("Write 100%");
                     },
                     30000),
                 out + cli.readAllStandardError());
        QList<qint64> pids;
        // The file is read afresh on every try and the list emptied first. Without that, a single
        // process number read on two tries would count as the two that are awaited, the script and
        // its tool.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(dir.filePath("pids"));
                pids.clear();
                if (f.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : f.readAll().split('\n'))
                        if (!line.isEmpty())
                            pids.append(line.toLongLong());
                return pids.size() == 2;
            },
            10000));

        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);

        // The signal went to the program's own process, not to a process group as Ctrl-C in a
        // terminal does. The expected status 130 is 128 plus 2, the number of SIGINT.
        QVERIFY(cli.waitForFinished(30000));
        out += cli.readAllStandardOutput();
        QVERIFY2(cli.exitCode() == 130, out);
        QVERIFY2(out.contains("left to end on their own"), out);
        // Signal 0 delivers nothing and just reports whether the process can be signalled, so this
        // asks whether it still exists.
        for (const qint64 pid : pids)
            QVERIFY2(::kill(static_cast<pid_t>(pid), 0) == 0,
                     qPrintable(QString::number(pid) + " was stopped"));
        // The test's own clean-up: the script's group, then the output folder the trace names.
        ::kill(-static_cast<pid_t>(pids[0]), SIGKILL);
        // Exactly one line must name the folder. The check also guards the call to first() below,
        // which needs a list that is not empty.
        const QString trace = QString::fromUtf8(cli.readAllStandardError());
        const QStringList named = trace.split('\n').filter(" goes on in ");
        QVERIFY2(named.size() == 1, qPrintable(trace));
        // The path is all that follows the separator: "upload goes on in /tmp/a" would give
        // "/tmp/a". The removal comes after the kill, so the script is not left to write into a
        // folder being deleted.
        QDir(named.first().section(" goes on in ", 1).trimmed()).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TstCliFirmware)
#include "tst_cliFirmware.moc"
