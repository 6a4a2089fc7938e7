// A board pulled out during a live graph or a flash dump, and plugged back:
// the simulated board hangs up its terminal and opens a new one under the
// same name. The failure is told once, the work stops, the port that is gone
// is left alone, and Refresh list then Connect bring the board back. A board
// that stays silent during a live graph is told once, and the graph goes on.

#include "ShellFixture.h"
#include "addOns/ui/GraphWidget.h"
#include "common/SimulatedBoard.h"
#include "model/SerialErrors.h"
#include "view/DataVisualizationView.h"
#include "view/OstrellApplication.h"
#include "view/SavedMeasuresView.h"
#include "view/SensorConfigView.h"
#include "view/UiDebugZone.h"
#include "viewModel/DataVisualizationViewModel.h"
#include "viewModel/FailureGuard.h"
#include "viewModel/SavedMeasuresViewModel.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
constexpr int DATA_VISUALIZATION_TAB = 1;

// A Pelorn board under a fixed name (as a COM port keeps its name across an
// unplug), found by the shell and connected.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<DebugLineRecorder> shown;

    Bench() {
        board = std::make_unique<SimulatedBoard>(
            QStringList{"--link", dir.filePath("pelorn"), "--dump-frames", "3000"});
        setVirtualPorts({board->virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->model.serial.setPauseAfterExchange(0);
        shown = std::make_unique<DebugLineRecorder>(shell->debugLine());
        shell->clickConnect();
    }

    DataVisualizationViewModel& graph() { return shell->view.dataVisualizationView().viewModel(); }
    GraphWidget* plot() { return shell->widget<GraphWidget>("widget_14"); }
    SavedMeasuresViewModel& savedMeasures() { return shell->view.savedMeasuresView().viewModel(); }

    void startGraph() {
        shell->widget<QTabWidget>("tabWidget_2")->setCurrentIndex(DATA_VISUALIZATION_TAB);
        shell->widget<QComboBox>("comboBox")->setCurrentIndex(1);
        shell->widget<QPushButton>("pushButton_readData")->click();
    }
    bool waitForPoints(int count) {
        return QTest::qWaitFor([&] { return plot()->pointCount() >= count; }, 5000);
    }
    // Every message shown so far has had its turn on the debug line.
    void waitForMessages() {
        QVERIFY(QTest::qWaitFor([&] { return shell->view.userInteraction().debugZone().queuedCount() == 0; },
                                20000));
    }
    int failureMessagesShown() const { return shown->texts.filter(View::SERIAL_FAILURE_TEXT).size(); }

    // The board gone: what it can still be asked goes nowhere near the port.
    void checkLinkLeftAlone() {
        QVERIFY(!shell->model.serial.isOpen());
        QVERIFY_EXCEPTION_THROWN(shell->model.serial.readBoardConfig(), LinkLostError);
        // Actions queued behind the failure, as a click that was on its way.
        SensorConfigView& config = shell->view.sensorConfigView();
        guarded([&] { config.readConfig(); })();
        graph().stopGraph();
        guarded([&] { graph().startStop(); })();
        QVERIFY(QTest::qWaitFor([&] { return !graph().measuringLoopActive(); }, 5000));
        waitForMessages();
        QCOMPARE(failureMessagesShown(), 1);
    }

    void replugAndConnect() {
        shell->clickRefresh();
        QCOMPARE(shell->deviceRows(), QStringList{"PELORN / " + board->path()});
        shell->clickConnect();
        QVERIFY(shell->workingAreaShown());
        QVERIFY(shell->model.serial.isOpen());
    }
};
} // namespace

class TstBoardUnplugged : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    void duringLiveGraph() {
        Bench bench;
        bench.startGraph();
        QVERIFY(bench.waitForPoints(2));

        bench.board->control("fault hangup times=1");

        QVERIFY(QTest::qWaitFor([&] { return !bench.graph().measuringLoopActive(); }, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(!bench.shell->workingAreaShown(), 5000);
        bench.checkLinkLeftAlone();

        bench.replugAndConnect();
        bench.plot()->clearData();
        bench.startGraph();
        QVERIFY(bench.waitForPoints(2));
        QCOMPARE(bench.failureMessagesShown(), 1);
    }

    void duringDump() {
        Bench bench;
        QTemporaryDir folder;
        bench.shell->view.savedMeasuresView().applyChosenFolder(folder.path());
        // "read flash" is answered; the dump itself stops halfway with the hang-up.
        bench.board->control("fault hangup skip=1 times=1");

        bench.savedMeasures().readDataStart();

        QVERIFY(QTest::qWaitFor([&] { return !bench.savedMeasures().taskRunning(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!bench.shell->workingAreaShown(), 5000);
        QVERIFY(QDir(folder.path()).isEmpty());
        bench.checkLinkLeftAlone();

        bench.replugAndConnect();
        QSignalSpy messages(&bench.savedMeasures(), &SavedMeasuresViewModel::signal_DebugText);
        bench.savedMeasures().readDataStart();
        QVERIFY(QTest::qWaitFor([&] { return !bench.savedMeasures().taskRunning(); }, 10000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), SavedMeasuresViewModel::DATA_SAVED_TEXT);
        QCOMPARE(bench.failureMessagesShown(), 1);
    }

    // Three exchanges in a row without a reply: said once; the graph goes on.
    void silentBoardDuringLiveGraph() {
        Bench bench;
        QSignalSpy messages(&bench.graph(), &DataVisualizationViewModel::signal_DebugText);
        bench.startGraph();
        QVERIFY(bench.waitForPoints(1));

        bench.board->control("fault silence times=4");

        const auto noAnswer = [&] {
            int n = 0;
            for (const QList<QVariant>& args : messages)
                n += args.at(0).toString() == DataVisualizationViewModel::NO_ANSWER_TEXT;
            return n;
        };
        QVERIFY(QTest::qWaitFor([&] { return noAnswer() == 1; }, 30000));
        const int points = bench.plot()->pointCount();
        QVERIFY(QTest::qWaitFor([&] { return bench.plot()->pointCount() > points + 2; }, 15000));
        QCOMPARE(noAnswer(), 1);
        QVERIFY(bench.graph().graphRunning());
        QVERIFY(bench.shell->workingAreaShown());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstBoardUnplugged test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boardUnplugged.moc"
