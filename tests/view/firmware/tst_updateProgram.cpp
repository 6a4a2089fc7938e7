// The Update program page in the real main window, against a simulated board
// that enters its bootloader and the stand-in upload script of
// tools/fake-flash.

#include "addOns/ui/WaitingSpinner.h"
#include "common/ConsoleRecorder.h"
#include "common/SimulatedBoard.h"
#include "view/ShellFixture.h"
#include "view/UpdateProgramView.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/UpdateProgramViewModel.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <signal.h>

namespace {
using VM = UpdateProgramViewModel;
const QString IMAGE = QStringLiteral("Pelorn_main_37_v1.3-0-0.bin");
const QString UNHANDLED = QStringLiteral("Exception non gérée : ");

// A process that has ended (a zombie waiting for its parent counts as ended).
bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int afterName = text.lastIndexOf(')');
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

// A connected Pelorn (PCB 3.7, firmware 1.2) that can enter its bootloader,
// and a programs folder holding the stand-in script and a 1.3 image for it.
struct UpdateBench {
    QTemporaryDir dir;
    std::unique_ptr<SimulatedBoard> board;
    // Another board on the same PC, when asked for: a Carvet that can enter
    // its own bootloader.
    std::unique_ptr<SimulatedBoard> other;
    std::unique_ptr<Shell> shell;
    QStringList popUps; // "title: text" of each pop-up shown

    explicit UpdateBench(const QStringList& images = {IMAGE}, bool withOther = false) {
        board = std::make_unique<SimulatedBoard>(
            QStringList{"--link", path("board"), "--bootloader-link", path("bootloader")});
        QStringList ports{path("board") + "=" + PELORN_USB, path("bootloader") + "=2341:004D"};
        if (withOther) {
            other = std::make_unique<SimulatedBoard>(QStringList{"--kind", "CARVET", "--pcb", "4.2", "--link",
                                                                 path("other"), "--bootloader-link",
                                                                 path("otherboot")});
            ports << path("other") + "=" + CARVET_USB << path("otherboot") + "=2341:004D";
        }
        setVirtualPorts(ports);
        QDir().mkpath(programs());
        QFile::copy(QStringLiteral(FAKE_FLASH_DIR "/UploadProgram.sh"), programs() + "/UploadProgram.sh");
        for (const QString& image : images) {
            if (image.isEmpty())
                continue;
            QFile f(programs() + "/" + image);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(3000, '\x5a'));
        }
        shell = std::make_unique<Shell>();
        vm().setProgramFolder(programs());
        shell->selectRow(shell->deviceRows().indexOf("PELORN / " + path("board")));
        shell->clickConnect();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString programs() const { return dir.filePath("addOns/programs"); }
    VM& vm() { return shell->view.updateProgramView().viewModel(); }
    QString status() { return shell->widget<QTextEdit>("textEdit_2")->toPlainText(); }
    WaitingSpinner* spinner() { return shell->widget<WaitingSpinner>("label_53_spinner"); }
    QPushButton* updateButton() { return shell->widget<QPushButton>("pushButton_7"); }
    QPushButton* checkButton() { return shell->widget<QPushButton>("pushButton_6"); }

    // The technician's answer to the next pop-up: whileShown runs (the double
    // press on reset), then OK.
    void answerPopUp(const std::function<void()>& whileShown) {
        auto* poll = new QTimer(shell.get() ? static_cast<QObject*>(&shell->view) : nullptr);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, whileShown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            popUps.append(box->windowTitle() + ": " + box->text());
            if (whileShown)
                whileShown();
            box->button(QMessageBox::Ok)->click();
        });
        poll->start();
    }
};
} // namespace

class TstUpdateProgram : public QObject {
    Q_OBJECT

private slots:
    void init() {
        setVirtualPorts({});
        qunsetenv("FAKE_FLASH_SCENARIO");
        qunsetenv("FAKE_FLASH_PID_FILE");
    }

    void check_findsTheNewerImage() {
        UpdateBench bench({"Carvet_main_37_v9.0-0-0.bin", IMAGE, "Pelorn_main_37_v1.1-0-0.bin"});
        bench.checkButton()->click();
        QCOMPARE(bench.status(), VM::UPDATE_AVAILABLE_TEXT);
        QCOMPARE(bench.vm().fileForUpdate().value_or(QString()), IMAGE);
    }

    // bootloaderAtMs: when the board enters its bootloader, counted from the
    // pop-up's OK; -1 during the pop-up, -2 never. other: a second board on
    // the PC enters its bootloader during the pop-up.
    void update_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("bootloaderAtMs");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("connectionEnds");
        QTest::newRow("success ends the connection")
            << "success" << -1 << false << VM::UPLOAD_SUCCESS_TEXT << true;
        QTest::newRow("found at the second look")
            << "success" << 400 << false << VM::UPLOAD_SUCCESS_TEXT << true;
        QTest::newRow("not found") << "success" << -2 << false << VM::BOOTLOADER_NOT_FOUND_TEXT << false;
        QTest::newRow("script fails") << "fail" << -1 << false << VM::UPLOAD_ERROR_TEXT << false;
        QTest::newRow("no Verify successful") << "noverify" << -1 << false << VM::UPLOAD_ERROR_TEXT << false;
        QTest::newRow("another board's bootloader while ours stays: not taken")
            << "success" << -2 << true << VM::BOOTLOADER_NOT_FOUND_TEXT << false;
        QTest::newRow("two bootloaders: nothing uploaded")
            << "success" << -1 << true << VM::SEVERAL_BOOTLOADERS_TEXT << false;
    }
    void update() {
        QFETCH(QString, scenario);
        QFETCH(int, bootloaderAtMs);
        QFETCH(bool, other);
        QFETCH(QString, status);
        QFETCH(bool, connectionEnds);
        qputenv("FAKE_FLASH_SCENARIO", scenario.toUtf8());
        UpdateBench bench({IMAGE}, other);
        DebugLineRecorder shown(bench.shell->debugLine());
        ProgressRecorder pulses(bench.shell->progressBar());
        SimulatedBoard* board = bench.board.get();
        SimulatedBoard* otherBoard = bench.other.get();
        bench.answerPopUp([board, otherBoard, bootloaderAtMs] {
            if (otherBoard)
                otherBoard->control("bootloader enter");
            if (bootloaderAtMs == -1)
                board->control("bootloader enter");
            else if (bootloaderAtMs >= 0)
                QTimer::singleShot(bootloaderAtMs, [board] { board->control("bootloader enter"); });
        });
        QStringList statuses;
        connect(&bench.vm(), &VM::signal_setLastSoftwareRevision, this,
                [&](const QString& t) { statuses << t; });
        ConsoleRecorder console;
        console.clear();

        bench.updateButton()->click(); // runs the check first: nothing was chosen yet

        QCOMPARE(bench.popUps, QStringList{"Information: " + VM::POPUP_TEXT});
        // Two bootloaders are refused at the first look, before any wait.
        if (status != VM::SEVERAL_BOOTLOADERS_TEXT)
            QVERIFY(!bench.updateButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !bench.vm().running(); }, 60000));
        QCOMPARE(bench.status(), status);
        QVERIFY(!bench.spinner()->isSpinning());
        QVERIFY(bench.updateButton()->isEnabled());
        QCOMPARE(statuses.first(), VM::UPDATE_AVAILABLE_TEXT);
        QCOMPARE(statuses.contains(VM::BOOTLOADER_FOUND_TEXT),
                 status != VM::BOOTLOADER_NOT_FOUND_TEXT && status != VM::SEVERAL_BOOTLOADERS_TEXT);
        if (bootloaderAtMs == 400)
            QVERIFY(console.lines().contains("Bootloader look 2 found 1 port(s)"));
        // The failure pulse says that nothing was uploaded.
        if (status == VM::SEVERAL_BOOTLOADERS_TEXT)
            QVERIFY(QTest::qWaitFor([&] { return pulses.values.contains(50); }, 10000));
        // No script ran on another board's bootloader.
        if (other)
            QVERIFY(console.linesContaining("upload |").isEmpty());
        if (connectionEnds) {
            QVERIFY(shown.waitFor(UNHANDLED + "Exception: " + VM::BACK_TO_MAIN_PAGE_TEXT));
            QVERIFY(!bench.shell->workingAreaShown());
        } else {
            QVERIFY(bench.shell->workingAreaShown());
            // The choice stays for another try.
            QCOMPARE(bench.vm().fileForUpdate().value_or(QString()), IMAGE);
        }
        QVERIFY(bench.shell->model.serial.busyJob().isEmpty());
    }

    // While the script runs: the page's buttons are off, the spinner shows the
    // flash tool's percentage, other pages' board actions are refused; a
    // script that never ends is stopped at the time limit.
    void hangingScript_busyThenStopped() {
        qputenv("FAKE_FLASH_SCENARIO", "hang");
        UpdateBench bench;
        // Long enough for the checks below on a loaded machine.
        bench.vm().setUploadTimeLimit(10000);
        SimulatedBoard* board = bench.board.get();
        bench.answerPopUp([board] { board->control("bootloader enter"); });
        DebugLineRecorder shown(bench.shell->debugLine());

        bench.updateButton()->click();

        QVERIFY(QTest::qWaitFor([&] { return bench.spinner()->text() == "Write\n100%"; }, 10000));
        QVERIFY(bench.vm().running());
        QVERIFY(!bench.checkButton()->isEnabled());
        bench.shell->widget<QPushButton>("pushButton_readConfig")->click();
        QVERIFY(shown.waitFor("Board busy: " + VM::JOB_NAME));
        QVERIFY(QTest::qWaitFor([&] { return !bench.vm().running(); }, 30000));
        QCOMPARE(bench.status(), VM::UPLOAD_ERROR_TEXT);
        QVERIFY(bench.shell->workingAreaShown());
    }

    // Closing the window during an upload neither waits for the script nor
    // cuts it: the script and the tool it started run on, and the console
    // says so.
    void closeDuringUpload_leavesTheScriptRunning() {
        qputenv("FAKE_FLASH_SCENARIO", "child-hang");
        UpdateBench bench;
        const QString pidFile = bench.path("pids");
        qputenv("FAKE_FLASH_PID_FILE", pidFile.toUtf8());
        SimulatedBoard* board = bench.board.get();
        bench.answerPopUp([board] { board->control("bootloader enter"); });
        ConsoleRecorder console;
        console.clear();
        bench.updateButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return bench.spinner()->text() == "Write\n100%"; }, 20000));
        QList<qint64> pids;
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(pidFile);
                pids.clear();
                if (f.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : f.readAll().split('\n'))
                        if (!line.isEmpty())
                            pids.append(line.toLongLong());
                return pids.size() == 2;
            },
            10000));

        bench.shell.reset(); // the window closes, its view models go
        qunsetenv("FAKE_FLASH_PID_FILE");

        for (const qint64 pid : pids)
            QVERIFY2(!processGone(pid), qPrintable(QString::number(pid) + " was stopped"));
        QVERIFY2(console.contains("left to end on their own"), qPrintable(console.text()));
        // The test's own clean-up: the script's group, then its output folder.
        ::kill(-static_cast<pid_t>(pids[0]), SIGKILL);
        for (const qint64 pid : pids)
            QVERIFY(QTest::qWaitFor([pid] { return processGone(pid); }, 10000));
        const QStringList named = console.linesContaining(" goes on in ");
        QCOMPARE(named.size(), 1);
        QDir(named.first().section(" goes on in ", 1)).removeRecursively();
    }

    // A choice made for one board is not flashed onto the next one connected.
    void staleChoice_afterReconnectingToAnotherBoard() {
        UpdateBench bench;
        SimulatedBoard carvet({"--kind", "CARVET", "--pcb", "3.7", "--link", bench.path("carvet")});
        setVirtualPorts({bench.path("board") + "=" + PELORN_USB, bench.path("carvet") + "=" + CARVET_USB});
        bench.checkButton()->click();
        QCOMPARE(bench.status(), VM::UPDATE_AVAILABLE_TEXT);
        bench.shell->clickRefresh();
        bench.shell->selectRow(bench.shell->deviceRows().indexOf("CARVET / " + bench.path("carvet")));
        bench.shell->clickConnect();
        // What the status said was about the Pelorn.
        QCOMPARE(bench.status(), QString());
        bench.answerPopUp({});

        bench.updateButton()->click();

        QCOMPARE(bench.status(), VM::UP_TO_DATE_TEXT);
        QVERIFY(bench.popUps.isEmpty());
        QVERIFY(!bench.vm().fileForUpdate());
    }

    // The check stops and the failure handler reports it.
    void checkFailures_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "" << UNHANDLED + "RuntimeError: No such firmware folder: ";
        QTest::newRow("revision field not a number")
            << "Carvet_main_3x_v1.3-0-0.bin" << UNHANDLED + "ValueError: could not read the PCB revision";
    }
    void checkFailures() {
        QFETCH(QString, image);
        QFETCH(QString, message);
        UpdateBench bench({image});
        if (image.isEmpty())
            bench.vm().setProgramFolder(bench.path("nothing here"));
        DebugLineRecorder shown(bench.shell->debugLine());
        bench.checkButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return !shown.texts.filter(message).isEmpty(); }, 15000));
        QVERIFY(!bench.shell->workingAreaShown());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstUpdateProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updateProgram.moc"
