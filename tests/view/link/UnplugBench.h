#pragma once
// A board that can be pulled out and plugged back, found and connected in
// the main window: the simulated board hangs up its terminal ("fault
// hangup") and opens a new one under the same name, as a COM port keeps its
// name across an unplug. What is checked after the loss (told once, the port
// left alone) and the way back (Refresh list, Connect) are the same for
// every page that can lose its board mid-work.

#include "addOns/ui/GraphWidget.h"
#include "common/SimulatedBoard.h"
#include "model/link/SerialErrors.h"
#include "view/DataVisualizationView.h"
#include "view/SavedMeasuresView.h"
#include "view/SensorConfigView.h"
#include "view/ShellFixture.h"
#include "view/UiDebugZone.h"
#include "viewModel/DataVisualizationViewModel.h"
#include "viewModel/SavedMeasuresViewModel.h"
#include "viewModel/shell/FailureGuard.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <memory>

inline constexpr int DATA_VISUALIZATION_TAB = 1;

// A Pelorn board under a fixed name, found by the shell and connected.
struct UnplugBench {
    QTemporaryDir dir;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<DebugLineRecorder> shown;

    UnplugBench() {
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
