// The upload script's run: its command line per platform, the flash tool's
// progress as it prints it, and the stand-in script of tools/fake-flash in
// each of its scenarios (the .bat under wine when wine is here).

#include "model/firmware/FirmwareUpload.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace FirmwareUpload;

// Qt Test carries table cells as QVariant, so the enum needs this declaration before
// fakeScript_data() can make a column of it and QFETCH can read it back.
Q_DECLARE_METATYPE(FirmwareUpload::Outcome::Kind)

namespace {
// A phase that is neither writing nor verifying gives empty text. The progress table relies on
// that: 7 percent before any phase comes out as " 7", with the separating blank in front.
QString phaseText(Phase phase) {
    return phase == Phase::Writing ? "write" : phase == Phase::Verifying ? "verify" : "";
}

// A process that has ended (a zombie waiting for its parent counts as ended).
bool processGone(qint64 pid) {
    // Linux's /proc holds one folder per process, so a stat file that cannot be opened means that
    // the process has already been collected.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold blanks or a ")", so the search
    // runs from the end. In "12 (sh) Z 1" the last ")" is at index 6 and the state letter two
    // further on, at index 8.
    const int afterName = text.lastIndexOf(')');
    // An empty read, when the process ends between open and read, has no ")" and counts as gone
    // too.
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

// The stand-in script's process ids (FAKE_FLASH_PID_FILE): the script's, then
// its background tool's.
QList<qint64> pidsIn(const QString& path) {
    // A missing file gives an empty list and no failure, so a test may poll this function while
    // the script has yet to write its ids. The empty piece behind the last line end is skipped.
    QList<qint64> pids;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                pids.append(line.trimmed().toLongLong());
    return pids;
}

// A port and an image for the stand-in script.
struct ScriptBench {
    // The folder has to stay the first member: the three paths below are initialised from it, and
    // members are initialised in the order of their declaration. Its destructor removes the folder
    // with all files in it.
    QTemporaryDir dir;
    QString port = dir.filePath("ttyACM7");
    QString image = dir.filePath("Pelorn_a_37_1.3.bin");
    QString pidFile = dir.filePath("pids");
    // Creates both files empty and puts the scenario into the test's own environment, which is how
    // the script learns it. A bench must therefore exist before run() is called and stay alive
    // until the test has read the pid file.
    explicit ScriptBench(const QString& scenario) {
        // The unnamed QFile closes at the end of the statement, which leaves an empty file behind.
        QFile(image).open(QIODevice::WriteOnly);
        QFile(port).open(QIODevice::WriteOnly);
        qputenv("FAKE_FLASH_SCENARIO", scenario.toUtf8());
        qputenv("FAKE_FLASH_PID_FILE", pidFile.toUtf8());
    }
    ~ScriptBench() {
        // The environment belongs to the whole test program, so a scenario left set would reach
        // the tests that run later.
        qunsetenv("FAKE_FLASH_SCENARIO");
        qunsetenv("FAKE_FLASH_PID_FILE");
    }
    Command command() const {
        return FirmwareUpload::command(Platform::Posix, FAKE_FLASH_DIR "/UploadProgram.sh", port, image);
    }
};
} // namespace

// Runs from plain text to real processes: first the command lines, then the readers fed by hand,
// then run() with shell scripts, and last the Windows script under wine. Qt Test calls a slot once
// for each row that the slot of the same name ending in _data adds.
class TstFirmwareUpload : public QObject {
    Q_OBJECT

private slots:
    // The platform is an argument of command(), so both forms are checked on whatever system the
    // tests run. A row expects either a list of arguments or one native string, with the other
    // left empty.
    void commandLine_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("native");
        QTest::newRow("posix: the script with two arguments")
            << false << "/opt/ostrell/addOns/programs"
            << "/opt/ostrell/addOns/programs/UploadProgram.sh"
            << QStringList{"/dev/ttyACM0", "/opt/ostrell/addOns/programs/P_a_37_1.3.bin"} << "";
        // The whole text goes into the native string, which QProcess hands to Windows unchanged.
        // With /s, cmd.exe strips just the first and the last quote behind /c, so the outer pair
        // is used up and each inner argument keeps its own. /v:off leaves "!" alone and /d skips
        // AutoRun commands.
        QTest::newRow("windows: every argument quoted for cmd.exe")
            << true << "C:/Program Files (x86)/Ostrell & Co/addOns/programs"
            << "cmd.exe" << QStringList{}
            << "/d /v:off /s /c \"\"C:\\Program Files (x86)\\Ostrell & "
               "Co\\addOns\\programs\\UploadProgram.bat\" "
               "\"COM7\" \"C:\\Program Files (x86)\\Ostrell & Co\\addOns\\programs\\P_a_37_1.3.bin\"\"";
    }
    void commandLine() {
        QFETCH(bool, windows);
        QFETCH(QString, folder);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, native);
        // The expected program is plain "cmd.exe", so the result must not depend on a ComSpec that
        // the machine has set.
        qunsetenv("ComSpec");
        const Platform platform = windows ? Platform::Windows : Platform::Posix;
        // The folder goes in with forward slashes on both platforms; the Windows row expects them
        // back as backslashes.
        const Command c = command(platform, folder + "/" + scriptName(platform),
                                  windows ? "COM7" : "/dev/ttyACM0", folder + "/P_a_37_1.3.bin");
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, arguments);
        QCOMPARE(c.nativeArguments, native);
    }

    // An image name with blanks and other letters is one quoted argument.
    void commandLine_nameWithBlanks() {
        qunsetenv("ComSpec");
        const Command posix = command(Platform::Posix, "/p/UploadProgram.sh", "/dev/ttyACM0",
                                      "/p/Pelorn_main board & co_37_1.3.bin");
        QCOMPARE(posix.arguments, (QStringList{"/dev/ttyACM0", "/p/Pelorn_main board & co_37_1.3.bin"}));
        const Command windows = command(Platform::Windows, "C:/p/UploadProgram.bat", "COM7",
                                        "C:/p/Pelorn_main board é_37_1.3.bin");
        QCOMPARE(windows.nativeArguments, QString("/d /v:off /s /c \"\"C:\\p\\UploadProgram.bat\" \"COM7\" "
                                                  "\"C:\\p\\Pelorn_main board é_37_1.3.bin\"\""));
    }

    // What cmd.exe would expand or end a quote on is refused.
    void commandLine_refused_data() {
        QTest::addColumn<QString>("folder");
        // cmd.exe expands %NAME% even between quotes, so quoting cannot protect this one. A double
        // quote would end the argument early, and a line end would end the command.
        QTest::newRow("percent") << "C:/%USERNAME%/programs";
        QTest::newRow("double quote") << "C:/a\"b/programs";
        QTest::newRow("line end") << "C:/a\nb/programs";
    }
    void commandLine_refused() {
        QFETCH(QString, folder);
        // The exception comes from building the command, so a refused path never gets as far as
        // starting a process.
        QVERIFY_EXCEPTION_THROWN(
            command(Platform::Windows, folder + "/UploadProgram.bat", "COM7", "C:/x.bin"),
            std::invalid_argument);
    }

    void progress_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("progress"); // "phase percent" for each line that gives one
        // The "Write" and "Verify" lines give no progress themselves but set the phase for the
        // percentages that follow: 45 and 100 belong to writing, and the 0 after the second
        // heading to verifying.
        QTest::newRow("write then verify") << QStringList{"Erase flash",
                                                          "Write 68000 bytes to flash (266 pages)",
                                                          "[=====     ] 45% (120/266 pages)",
                                                          "[==========] 100% (266/266 pages)",
                                                          "Verify 68000 bytes of flash with checksum.",
                                                          "[          ] 0% (0/266 pages)",
                                                          "Verify successful"}
                                           << QStringList{"write 45", "write 100", "verify 0"};
        QTest::newRow("percentage without a phase") << QStringList{"step 7%"} << QStringList{" 7"};
        // A percentage glued to letters and a number above 100 are not progress, so ordinary tool
        // output cannot move the bar.
        QTest::newRow("no percentage") << QStringList{"CPU reset.", "a100%b", "1000% done"} << QStringList{};
    }
    void progress() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, progress);
        // One reader takes all lines of a row, in order, because it keeps the phase from one call
        // to the next.
        ProgressReader reader;
        QStringList seen;
        for (const QString& line : lines)
            if (const auto p = reader.feed(line))
                seen.append(phaseText(p->phase) + " " + QString::number(p->percent));
        QCOMPARE(seen, progress);
    }

    void lines_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        // A carriage return ends a line just as a line feed does, since the tool redraws its bar
        // with it. "[==] 20" waits for the next chunk and becomes "[==] 20%". The "\n\r" and
        // "\r\n" pairs give no empty lines, and "tail", which has no line end, comes out of
        // finish().
        QTest::newRow("redrawn bar and split chunks")
            << QList<QByteArray>{"Write 1 by", "tes\n\r[=] 10%\r[==] 20", "%\r\nVerify successful\r\n",
                                 "tail"}
            << QStringList{"Write 1 bytes", "[=] 10%", "[==] 20%", "Verify successful", "tail"};
        // An overlong line is cut into pieces and loses nothing: the first piece has MAX_LINE
        // characters, the second the remaining five.
        QTest::newRow("overlong line cut")
            << QList<QByteArray>{QByteArray(LineSplitter::MAX_LINE + 5, 'x') + "\n"}
            << QStringList{QString(LineSplitter::MAX_LINE, 'x'), "xxxxx"};
    }
    void lines() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        LineSplitter splitter;
        QStringList seen;
        for (const QByteArray& chunk : chunks)
            seen += splitter.feed(chunk);
        // What is still unended is handed over here, so finish() has to follow the last chunk.
        seen += splitter.finish();
        QCOMPARE(seen, lines);
    }

    void fakeScript_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("portExists");
        QTest::addColumn<Outcome::Kind>("outcome");
        QTest::addColumn<int>("timeLimitMs");
        QTest::newRow("success") << "success" << true << Outcome::Success << 120000;
        QTest::newRow("non-zero exit") << "fail" << true << Outcome::ExitFailed << 120000;
        QTest::newRow("no Verify successful") << "noverify" << true << Outcome::NotVerified << 120000;
        // The short limit belongs to this row alone. The others get two minutes, so that a slow
        // machine does not turn their outcome into TimedOut.
        QTest::newRow("hangs: stopped at the time limit") << "hang" << true << Outcome::TimedOut << 2000;
        QTest::newRow("port gone") << "success" << false << Outcome::ExitFailed << 120000;
    }
    void fakeScript() {
        QFETCH(QString, scenario);
        QFETCH(bool, portExists);
        QFETCH(Outcome::Kind, outcome);
        QFETCH(int, timeLimitMs);
        QTemporaryDir dir;
        const QString port = dir.filePath("ttyACM7");
        const QString image = dir.filePath("Pelorn_a_37_1.3.bin");
        QFile(image).open(QIODevice::WriteOnly);
        // Without this file the script has no port to write to and is expected to end with a
        // failure code, even in the success scenario.
        if (portExists)
            QFile(port).open(QIODevice::WriteOnly);
        qputenv("FAKE_FLASH_SCENARIO", scenario.toUtf8());
        QStringList output;
        QList<int> percents;
        Watchers watchers;
        // The watchers refer to local variables, so those must outlive the call of run().
        watchers.line = [&](const QString& line) { output.append(line); };
        watchers.progress = [&](const Progress& p) { percents.append(p.percent); };

        const Outcome result = run(command(Platform::Posix, FAKE_FLASH_DIR "/UploadProgram.sh", port, image),
                                   timeLimitMs, watchers);
        // Comes ahead of the checks, because a failed check returns from the function at once and
        // would leave the scenario set for later tests.
        qunsetenv("FAKE_FLASH_SCENARIO");

        QVERIFY2(result.kind == outcome, qPrintable(result.description + "\n" + output.join('\n')));
        // The scenarios part ways later in the run, so only the first three percentages are
        // compared. The row without a port makes no demand on progress.
        if (portExists)
            QCOMPARE(percents.mid(0, 3), (QList<int>{0, 10, 20}));
    }

    // "Verify successful" counts wherever it falls: across chunks, across the
    // cut of an overlong line, and only on the standard output.
    void verifyPhrase_data() {
        QTest::addColumn<int>("before"); // bytes of an unended line before the phrase
        QTest::addColumn<int>("chunk");  // bytes handed over at a time
        QTest::addColumn<bool>("onOutput");
        QTest::addColumn<bool>("verified");
        // The phrase has 17 bytes. Starting at cut - 1 it leaves just "V" in front of the cut, at
        // cut - 8 "Verify s", and at cut - 16 all but the final "l".
        const int cut = LineSplitter::MAX_LINE;
        QTest::newRow("on its own line") << 0 << 1000 << true << true;
        QTest::newRow("across the line cut, first byte") << cut - 1 << 100000 << true << true;
        QTest::newRow("across the line cut, middle") << cut - 8 << 100000 << true << true;
        QTest::newRow("across the line cut, last byte") << cut - 16 << 100000 << true << true;
        QTest::newRow("across the cut, byte by byte") << cut - 8 << 1 << true << true;
        // The 28 bytes go over as 13, 13 and 2, which splits the phrase into "Ver", "ify
        // successfu" and "l".
        QTest::newRow("across chunks") << 10 << 13 << true << true;
        // The phrase starts three bytes into the third piece, so an earlier cut must not upset the
        // search.
        QTest::newRow("after the cut") << 2 * cut + 3 << 7000 << true << true;
        QTest::newRow("on the error output") << cut - 8 << 100000 << false << false;
    }
    void verifyPhrase() {
        QFETCH(int, before);
        QFETCH(int, chunk);
        QFETCH(bool, onOutput);
        QFETCH(bool, verified);
        // No line end stands between the filler and the phrase, so the two form one line and the
        // filler's length decides where the cut falls.
        const QByteArray stream = QByteArray(before, 'x') + VERIFY_SUCCESSFUL.toUtf8() + "\n";
        OutputReader reader;
        for (int at = 0; at < stream.size(); at += chunk) {
            if (onOutput)
                reader.feedOutput(stream.mid(at, chunk));
            else
                reader.feedError(stream.mid(at, chunk));
        }
        reader.finish();
        QCOMPARE(reader.verified(), verified);
    }

    // The same through a real script: its line is cut across the phrase.
    void verifyPhrase_acrossTheCut() {
        QTemporaryDir dir;
        const QString script = dir.filePath("UploadProgram.sh");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // head and tr write eight bytes less than a full line and no line end, so the echoed
        // phrase continues that line and is cut after "Verify s".
        f.write("#!/bin/sh\nhead -c " + QByteArray::number(LineSplitter::MAX_LINE - 8) +
                " /dev/zero | tr '\\0' x\necho 'Verify successful'\n");
        // Closing writes out the buffer and is needed before the start: Linux refuses to execute a
        // file that is still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        const Outcome result = run(command(Platform::Posix, script, "p", "i"), 60000, {});
        QVERIFY2(result.kind == Outcome::Success, qPrintable(result.description));
    }

    // The time limit ends the script and the tool it left in the background
    // (which ignores the polite request): nothing of the upload runs on.
    void timeLimit_stopsTheWholeGroup() {
        ScriptBench bench("child-hang");
        QStringList output;
        Watchers watchers;
        watchers.line = [&](const QString& line) { output.append(line); };
        const Outcome result = run(bench.command(), 2000, watchers);
        QCOMPARE(result.kind, Outcome::TimedOut);
        QVERIFY2(result.description.contains("the board needs the update again"),
                 qPrintable(result.description));
        const QList<qint64> pids = pidsIn(bench.pidFile);
        // Without this count an empty pid file would let the loop below pass with nothing checked.
        QCOMPARE(pids.size(), 2);
        // The end of a killed process shows with some delay, so each id is polled for up to ten
        // seconds.
        for (const qint64 pid : pids)
            QVERIFY2(QTest::qWaitFor([pid] { return processGone(pid); }, 10000),
                     qPrintable(QString::number(pid) + " still runs\n" + output.join('\n')));
    }

    // Leaving: run() returns at once, the script and its tool run on, and
    // their output goes on in a folder the description names.
    void leave_returnsAndLeavesTheScriptRunning() {
        ScriptBench bench("child-hang");
        // Atomic because the flag is set by a callback while run() watches it through the pointer.
        // It has to live until run() returns.
        std::atomic<bool> leave{false};
        Watchers watchers;
        // Once the tool has written everything: the background child is started by then.
        watchers.progress = [&](const Progress& p) {
            if (p.percent == 100)
                leave.store(true);
        };
        watchers.leave = &leave;
        // The limit is far longer than the script needs to reach 100 percent, so the return comes
        // from the flag.
        const Outcome result = run(bench.command(), 120000, watchers);
        QCOMPARE(result.kind, Outcome::LeftRunning);
        QVERIFY(QTest::qWaitFor([&] { return pidsIn(bench.pidFile).size() == 2; }, 10000));
        const QList<qint64> pids = pidsIn(bench.pidFile);
        for (const qint64 pid : pids)
            QVERIFY2(!processGone(pid), qPrintable(QString::number(pid) + " was stopped"));
        // Takes the text behind " goes on in ". If the description lacks those words the folder is
        // empty, and the next check reports it.
        const QString folder = result.description.section(" goes on in ", 1);
        QVERIFY2(QFile::exists(folder + "/output.txt"), qPrintable(result.description));

        // The test's own clean-up: the script's group, then the folder.
        ::kill(-static_cast<pid_t>(pids[0]), SIGKILL);
        ::waitpid(static_cast<pid_t>(pids[0]), nullptr, 0);
        for (const qint64 pid : pids)
            QVERIFY(QTest::qWaitFor([pid] { return processGone(pid); }, 10000));
        // Comes last, since the processes write into this folder while they live. An empty name
        // would mean the current directory to QDir, so the check for output.txt must stay ahead of
        // this removal.
        QDir(folder).removeRecursively();
    }

    // A program that cannot be started has its own outcome, apart from a script that ran and
    // returned a failure code.
    void missingScript() {
        const Outcome result =
            run(command(Platform::Posix, "/nonexistent/UploadProgram.sh", "p", "i"), 3000, {});
        QCOMPARE(result.kind, Outcome::StartFailed);
    }

    // The .bat behaves as the .sh, started as the program starts it on
    // Windows: the exact command line (cmd.exe and its quoted arguments, an
    // image name with blanks and "&"), through the upload's own Windows
    // process code (job object, output files), under wine.
    void windowsScriptUnderWine_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("exitCode"); // 124: the time limit ended the job
        QTest::addColumn<bool>("verified");
        QTest::newRow("success") << "success" << 0 << true;
        QTest::newRow("non-zero exit") << "fail" << 1 << false;
        QTest::newRow("no Verify successful") << "noverify" << 0 << false;
        QTest::newRow("a tool outliving the script: the job ends it") << "child-hang" << 124 << false;
    }
    void windowsScriptUnderWine() {
        QFETCH(QString, scenario);
        QFETCH(int, exitCode);
        QFETCH(bool, verified);
#ifndef SCRIPT_RUN_EXE
        // SCRIPT_RUN_EXE is defined only when the build could make the Windows helper; without it
        // the test is skipped and does not fail.
        QSKIP("no MinGW compiler to build the Windows side");
#else
        if (QStandardPaths::findExecutable("wine").isEmpty() || qEnvironmentVariable("OSTRELL_WINE") == "0")
            QSKIP("wine is not installed (or OSTRELL_WINE=0)");
        QTemporaryDir dir;
        const QString image = "Pelorn_main board & co_37_1.3.bin";
        QFile::copy(FAKE_FLASH_DIR "/UploadProgram.bat", dir.filePath("UploadProgram.bat"));
        QFile imageFile(dir.filePath(image));
        imageFile.open(QIODevice::WriteOnly);
        imageFile.write(QByteArray(700, 'x'));
        imageFile.close();
        QFile(dir.filePath("COM7")).open(QIODevice::WriteOnly);
        // The folder as Windows names it under wine.
        const QString folder = "Z:" + dir.path();
        qunsetenv("ComSpec");
        // The finished command line travels in a file, so neither QProcess nor wine quotes it a
        // second time before the helper uses it.
        const QString line = windowsCommandLine(command(
            Platform::Windows, folder + "/" + scriptName(Platform::Windows), "COM7", folder + "/" + image));
        QFile lineFile(dir.filePath("line.txt"));
        QVERIFY(lineFile.open(QIODevice::WriteOnly));
        lineFile.write(line.toUtf8());
        lineFile.close();

        QProcess wine;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A prefix of its own keeps the test out of the user's wine settings.
        env.insert("WINEPREFIX", WINE_PREFIX);
        env.insert("WINEDEBUG", "-all");
        // Disabling mscoree and mshtml stops wine from offering to install Mono and Gecko, which
        // would hold up an unattended run. Without winemenubuilder it leaves no menu entries.
        env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("FAKE_FLASH_SCENARIO", scenario);
        wine.setProcessEnvironment(env);
        wine.setWorkingDirectory(dir.path());
        // replace() changes the string it is called on, so it works on a copy and leaves the
        // folder name intact.
        const QString windowsDir = QString(folder).replace('/', '\\');
        // The first run makes the prefix, which takes a while.
        wine.start("wine", {SCRIPT_RUN_EXE, windowsDir + "\\line.txt", windowsDir + "\\out.txt",
                            windowsDir + "\\err.txt", "8000"});
        QVERIFY(wine.waitForFinished(300000));
        QFile outFile(dir.filePath("out.txt"));
        outFile.open(QIODevice::ReadOnly);
        QFile errFile(dir.filePath("err.txt"));
        errFile.open(QIODevice::ReadOnly);
        const QString out = QString::fromUtf8(outFile.readAll());
        const QString report = line + "\n" + out + errFile.readAll() + wine.readAllStandardError();
        QVERIFY2(wine.exitCode() == exitCode, qPrintable(report));
        QCOMPARE(out.contains(VERIFY_SUCCESSFUL), verified);
        // Asked of every row, failing ones included. A script that broke down at its start could
        // also exit with 1, but would not have read the 700 bytes of the image or reached the last
        // page.
        QVERIFY2(out.contains("Write 700 bytes to flash (3 pages)"), qPrintable(report));
        QVERIFY2(out.contains("] 100% (3/3 pages)"), qPrintable(report));
#endif
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc file follows because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstFirmwareUpload)
#include "tst_firmwareUpload.moc"
