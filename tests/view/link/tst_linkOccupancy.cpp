// The board link's one visible owner, in the real main window against
// simulated boards sending at a real board's wire speed: board actions asked
// for while a flash dump holds the link are refused at once with a "Board
// busy" message, the dump can be cancelled (no file, the link usable at
// once), closing the window ends a dump, and every page acts on the board
// connected whatever the device list shows afterwards.

#include "common/ConsoleRecorder.h"
#include "common/SimulatedBoard.h"
#include "view/DataVisualizationView.h"
#include "view/SavedMeasuresView.h"
#include "view/ShellFixture.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/DataVisualizationViewModel.h"
#include "viewModel/SavedMeasuresViewModel.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// About a real board's throughput on its USB serial line.
const QString WIRE_SPEED = QStringLiteral("100000");

// A connected Pelorn whose flash dump would take about a minute on the wire;
// every test cancels it long before.
// With keepsStreaming, a board that does not know about cancelling: it
// finishes a reply whatever command arrives meanwhile.
struct DumpingBoard {
    SimulatedBoard board{{"--dump-frames", "300000", "--rate", WIRE_SPEED}};
    std::unique_ptr<Shell> shell;
    QTemporaryDir folder;

    explicit DumpingBoard(bool keepsStreaming = false, const QString& dumpFrames = QString()) {
        if (keepsStreaming)
            board.control("stream-on-new-command on");
        if (!dumpFrames.isEmpty())
            board.control("dump-frames " + dumpFrames);
        board.control("report-early on");
        setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->clickConnect();
        savedMeasures().applyChosenFolder(folder.path());
    }
    SavedMeasuresView& savedMeasures() { return shell->view.savedMeasuresView(); }
    SavedMeasuresViewModel& vm() { return savedMeasures().viewModel(); }
    QStringList savedFiles() { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Starts Read data and waits until the dump is on the wire.
    bool startDump() {
        board.clearReceived();
        shell->widget<QPushButton>("pushButton_4")->click();
        return QTest::qWaitFor([&] { return shell->model.serial.busyText().contains("received"); }, 5000);
    }
};
} // namespace

class TstLinkOccupancy : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    // Each action returns before the dump has moved on, is refused with the
    // busy message, sends nothing, and leaves the working area as it was.
    void boardActionsDuringADump_refusedAtOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Read Config") << "pushButton_readConfig";
        QTest::newRow("Send Config") << "pushButton_sendConfig";
        QTest::newRow("Connect") << "pushButton_Connect";
        QTest::newRow("Read data again") << "pushButton_4";
        QTest::newRow("Erase data") << "pushButton_5";
        QTest::newRow("live graph Start") << "pushButton_readData";
    }
    void boardActionsDuringADump_refusedAtOnce() {
        QFETCH(QString, button);
        DumpingBoard bench;
        if (button == "pushButton_readData")
            bench.shell->widget<QComboBox>("comboBox")->setCurrentIndex(1);
        QVERIFY(bench.startDump());
        QStringList busyMessages;
        bool dumpStillRunning = false;
        {
            ConsoleRecorder console;
            console.clear();
            bench.shell->widget<QPushButton>(button.toLatin1().constData())->click();
            dumpStillRunning = bench.vm().taskRunning() && bench.board.receivedCommands().size() == 2;
            busyMessages = console.linesContaining(QStringLiteral("Board busy: "));
        }

        QVERIFY(dumpStillRunning);
        QCOMPARE(busyMessages.size(), 1);
        QVERIFY2(busyMessages.first().contains("Board busy: reading the flash ("),
                 qPrintable(busyMessages.first()));
        QVERIFY(bench.shell->workingAreaShown());
        QVERIFY(!bench.shell->view.dataVisualizationView().viewModel().graphRunning());
        bench.vm().cancelRead();
        QVERIFY(QTest::qWaitFor([&] { return !bench.vm().taskRunning(); }, 5000));
        // The dump's own three exchanges and nothing else.
        QCOMPARE(bench.board.receivedCommands(), (QStringList{"read flash", "", ""}));
    }

    // Cancel: told at once whatever the board does; the link is held while
    // the rest of the dump is dropped, then the rate is back, nothing is
    // written, and the next board action gets its own replies.
    void cancelledDump_nothingWrittenLinkFree_data() {
        QTest::addColumn<bool>("keepsStreaming");
        QTest::newRow("board that stops") << false;
        QTest::newRow("board that keeps streaming") << true;
    }
    void cancelledDump_nothingWrittenLinkFree() {
        QFETCH(bool, keepsStreaming);
        // The rest of a 3000-frame dump ends within the drain's bound.
        DumpingBoard bench(keepsStreaming, QStringLiteral("3000"));
        QSignalSpy messages(&bench.vm(), &SavedMeasuresViewModel::signal_DebugText);
        QVERIFY(bench.startDump());

        bench.shell->widget<QPushButton>("pushButton_CancelRead")->click();
        QVERIFY(QTest::qWaitFor([&] { return !bench.vm().taskRunning(); }, 10000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), SavedMeasuresViewModel::READ_CANCELLED_TEXT);
        QVERIFY(bench.shell->widget<QPushButton>("pushButton_CancelRead")->isHidden());
        if (keepsStreaming) {
            // Still sending: a board action now is refused, not fed the tail.
            QCOMPARE(bench.shell->model.serial.busyText(),
                     QStringLiteral("Board busy: finishing the cancelled read"));
        }

        QVERIFY(QTest::qWaitFor([&] { return bench.shell->model.serial.busyJob().isEmpty(); }, 15000));
        QVERIFY(bench.savedFiles().isEmpty());
        QCOMPARE(bench.shell->model.serial.baudRate(), 115200);
        bench.board.clearReceived();
        bench.shell->widget<QPushButton>("pushButton_readConfig")->click();
        QCOMPARE(bench.board.receivedCommands(),
                 (QStringList{"read debug", "read config sensors", "get sending info"}));
        QVERIFY(bench.shell->workingAreaShown());
        QCOMPARE(bench.board.earlyCommands(), QStringList());
    }

    // Closing the window during a dump ends it, whatever the board does; the
    // port is closed by the shutdown itself, never refused as busy.
    void closeDuringADump_endsTheDump_data() {
        QTest::addColumn<bool>("keepsStreaming");
        QTest::newRow("board that stops") << false;
        QTest::newRow("board that keeps streaming") << true;
    }
    void closeDuringADump_endsTheDump() {
        QFETCH(bool, keepsStreaming);
        DumpingBoard bench(keepsStreaming);
        QVERIFY(bench.startDump());
        ConsoleRecorder console;
        console.clear();

        QVERIFY(bench.shell->view.close());

        QVERIFY(QTest::qWaitFor([&] { return !bench.vm().taskRunning(); }, 10000));
        QVERIFY(!bench.shell->model.serial.isOpen());
        QVERIFY(bench.savedFiles().isEmpty());
        QVERIFY2(!console.contains(QStringLiteral("Closing the port failed")), qPrintable(console.text()));
    }

    // Closing the window while the live graph's exchange waits for a reply
    // the board holds back: the loop ends, the port is closed.
    void closeDuringALiveGraphExchange_endsTheLoop() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        shell.clickConnect();
        DataVisualizationViewModel& graph = shell.view.dataVisualizationView().viewModel();
        pelorn.control("hold match=do one measure");
        shell.widget<QComboBox>("comboBox")->setCurrentIndex(1);
        shell.widget<QPushButton>("pushButton_readData")->click();
        QVERIFY(
            QTest::qWaitFor([&] { return pelorn.receivedCommands().contains("do one measure: 0"); }, 10000));
        ConsoleRecorder console;
        console.clear();

        QVERIFY(shell.view.close());

        QVERIFY(QTest::qWaitFor([&] { return !graph.measuringLoopActive(); }, 10000));
        QVERIFY(!shell.model.serial.isOpen());
        QVERIFY2(!console.contains(QStringLiteral("Closing the port failed")), qPrintable(console.text()));
    }

    // Whatever the device list shows after Connect, Send Config writes to the
    // board connected, with the editor of its kind.
    void sendConfigGoesToTheConnectedBoard_data() {
        QTest::addColumn<bool>("refreshList"); // else: only highlight the other row
        QTest::newRow("list refreshed, first row selected") << true;
        QTest::newRow("other row highlighted") << false;
    }
    void sendConfigGoesToTheConnectedBoard() {
        QFETCH(bool, refreshList);
        SimulatedBoard pelorn({"--kind", "PELORN", "--pcb", "3.7"});
        SimulatedBoard carvet({"--kind", "CARVET", "--pcb", "4.1"});
        carvet.control("config clear");
        carvet.control("config add 253 1 2 22 0 0 0 1 1650.0 2700.0");
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB), carvet.virtualPortEntry(CARVET_USB)});
        Shell shell;
        shell.model.serial.setPauseAfterExchange(0);
        const int carvetRow = shell.deviceRows().indexOf(QRegularExpression("^CARVET / .*"));
        QVERIFY2(carvetRow >= 0, qPrintable(shell.deviceRows().join(", ")));
        shell.selectRow(carvetRow);
        shell.clickConnect();
        QCOMPARE(shell.model.connectedBoardName, QStringLiteral("CARVET"));

        if (refreshList)
            shell.clickRefresh();
        shell.selectRow(1 - carvetRow);
        QCOMPARE(shell.model.BOARD_NAME, QStringLiteral("PELORN"));
        pelorn.clearReceived();
        carvet.clearReceived();
        shell.widget<QPushButton>("pushButton_sendConfig")->click();

        QVERIFY(pelorn.receivedCommands().isEmpty());
        QCOMPARE(carvet.receivedCommands(),
                 (QStringList{"modify sending period: 0 20 0", "erase config sensors",
                              "write config sensors: 253 1 2 22 0 0 0 1 1650.0 2700.0"}));
    }

    // A Connect stops the live graph of the previous board first.
    void connectStopsARunningGraph() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        shell.model.serial.setPauseAfterExchange(0);
        shell.clickConnect();
        DataVisualizationViewModel& graph = shell.view.dataVisualizationView().viewModel();
        shell.widget<QComboBox>("comboBox")->setCurrentIndex(1);
        shell.widget<QPushButton>("pushButton_readData")->click();
        QVERIFY(graph.graphRunning());
        QVERIFY(pelorn.waitForReceived(4));

        shell.clickConnect();

        QVERIFY(!graph.graphRunning());
        QVERIFY(QTest::qWaitFor([&] { return !graph.measuringLoopActive(); }, 6000));
        pelorn.clearReceived();
        QTest::qWait(200);
        QVERIFY(pelorn.receivedCommands().filter("do one measure").isEmpty());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstLinkOccupancy test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkOccupancy.moc"
