// The window stays responsive while a flash dump holds the board link: the
// real main window, connected to a simulated board that sends at a real
// board's wire speed (about 100 kB/s), reads its flash while the user clicks
// board actions of every page. Reported: the longest stall of the GUI event
// loop (goal: under 50 ms) and how long closing the window takes during a
// dump (goal: under 2 s).

#include "common/SimulatedBoard.h"
#include "model/Model.h"
#include "view/OstrellApplication.h"
#include "view/SavedMeasuresView.h"
#include "view/View.h"
#include "viewModel/FailureGuard.h"
#include "viewModel/SavedMeasuresViewModel.h"
#include "viewModel/ViewModel.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
const char* const WIRE_SPEED = "100000";
// About 1.5 MB of dump text: some fifteen seconds on the wire.
const char* const DUMP_FRAMES = "50000";
// Board actions of every page, clicked in turn while the dump runs.
const char* const ACTIONS[] = {"pushButton_readConfig", "pushButton_sendConfig", "pushButton_Connect",
                               "pushButton_4",          "pushButton_5",          "pushButton_readData"};

struct ConnectedWindow {
    SimulatedBoard board{{"--dump-frames", DUMP_FRAMES, "--rate", WIRE_SPEED, "--quiet"}};
    Model model;
    std::unique_ptr<ViewModel> viewModel;
    std::unique_ptr<View> view;
    QTemporaryDir folder;

    ConnectedWindow() {
        qputenv("OSTRELL_VIRTUAL_PORTS", board.virtualPortEntry("239A:800C").toUtf8());
        viewModel = std::make_unique<ViewModel>(model);
        view = std::make_unique<View>(*viewModel);
        view->installAsFailureHandler();
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("window not exposed");
        button("pushButton_Connect")->click();
        view->savedMeasuresView().applyChosenFolder(folder.path());
    }
    QPushButton* button(const char* name) { return view->findChild<QPushButton*>(QLatin1String(name)); }
    SavedMeasuresViewModel& savedMeasures() { return view->savedMeasuresView().viewModel(); }
    bool startDump() {
        button("pushButton_4")->click();
        return QTest::qWaitFor([&] { return model.serial.busyText().contains("received"); }, 5000);
    }
};

// Longest gap between two turns of the event loop while clicking board
// actions every 100 ms for `clickingMs` of a running dump.
void BM_GuiStallDuringDump(benchmark::State& state) {
    const int clickingMs = static_cast<int>(state.range(0));
    double worstMs = 0;
    for (auto _ : state) {
        ConnectedWindow window;
        if (!window.startDump()) {
            state.SkipWithError("the dump did not start");
            break;
        }
        QElapsedTimer sinceTurn;
        qint64 longestNs = 0;
        QTimer turn;
        turn.setInterval(1);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        int next = 0;
        QTimer clicker;
        clicker.setInterval(100);
        QObject::connect(&clicker, &QTimer::timeout,
                         [&] { window.button(ACTIONS[next++ % std::size(ACTIONS)])->click(); });
        sinceTurn.start();
        turn.start();
        clicker.start();
        QTest::qWait(clickingMs);
        clicker.stop();
        turn.stop();
        worstMs = std::max(worstMs, longestNs / 1e6);
        state.SetIterationTime(longestNs / 1e9);
        window.savedMeasures().cancelRead();
        if (!QTest::qWaitFor([&] { return !window.savedMeasures().taskRunning(); }, 5000))
            qWarning("the cancelled dump did not end");
    }
    state.counters["worst_stall_ms"] = worstMs;
}
BENCHMARK(BM_GuiStallDuringDump)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// From the close request to the window closed, with a dump on the wire.
void BM_CloseDuringDump(benchmark::State& state) {
    for (auto _ : state) {
        ConnectedWindow window;
        if (!window.startDump()) {
            state.SkipWithError("the dump did not start");
            break;
        }
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        window.view->close();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_CloseDuringDump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nostrell.*=false\nqt.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
