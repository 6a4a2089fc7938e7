// The window stays responsive while a flash dump holds the board link: the
// real main window, connected to a simulated board that sends at a real
// board's wire speed (about 100 kB/s), reads its flash while the user clicks
// board actions of every page. Reported: the longest stall of the GUI event
// loop (goal: under 50 ms), how long closing the window takes during a dump,
// the window's objects destroyed as at the program's exit (goal: under 2 s),
// and how soon Cancel is told (goal: under 1 s); the last two also against a
// board that keeps streaming after a new command (argument 1), as a board
// that does not know about cancelling.

#include "common/GuiBenchMain.h"
#include "common/SimulatedBoard.h"
#include "model/Model.h"
#include "view/SavedMeasuresView.h"
#include "view/View.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/SavedMeasuresViewModel.h"
#include "viewModel/ViewModel.h"
#include "viewModel/shell/FailureGuard.h"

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
    std::unique_ptr<Model> owned = std::make_unique<Model>();
    Model& model = *owned;
    std::unique_ptr<ViewModel> viewModel;
    std::unique_ptr<View> view;
    QTemporaryDir folder;

    explicit ConnectedWindow(bool keepsStreaming = false) {
        if (keepsStreaming)
            board.control("stream-on-new-command on");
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

// From the close request to the window closed and destroyed with its view
// models and the board link (what the program's exit waits for), with a dump
// on the wire.
void BM_CloseDuringDump(benchmark::State& state) {
    const bool keepsStreaming = state.range(0) != 0;
    double worstMs = 0;
    for (auto _ : state) {
        ConnectedWindow window(keepsStreaming);
        if (!window.startDump()) {
            state.SkipWithError("the dump did not start");
            break;
        }
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        window.view->close();
        window.view.reset();
        window.viewModel.reset();
        window.owned.reset();
        const double seconds = clock.nsecsElapsed() / 1e9;
        worstMs = std::max(worstMs, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_close_ms"] = worstMs;
}
BENCHMARK(BM_CloseDuringDump)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// From the click on Cancel to "Read data cancelled" on its way to the
// message line; link_free_ms: until the link is free again (the rest of the
// dump drained, or the port reopened past the drain's bound).
void BM_CancelToldDuringDump(benchmark::State& state) {
    const bool keepsStreaming = state.range(0) != 0;
    double worstMs = 0;
    double freeMs = 0;
    for (auto _ : state) {
        ConnectedWindow window(keepsStreaming);
        if (!window.startDump()) {
            state.SkipWithError("the dump did not start");
            break;
        }
        QTest::qWait(500);
        bool told = false;
        QObject::connect(
            &window.savedMeasures(), &SavedMeasuresViewModel::signal_DebugText,
            [&](const QString& text) { told = told || text == SavedMeasuresViewModel::READ_CANCELLED_TEXT; });
        QElapsedTimer clock;
        clock.start();
        window.button("pushButton_CancelRead")->click();
        if (!QTest::qWaitFor([&] { return told; }, 30000)) {
            state.SkipWithError("the cancel was not told");
            break;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!QTest::qWaitFor([&] { return window.model.serial.busyJob().isEmpty(); }, 30000)) {
            state.SkipWithError("the link stayed held after the cancel");
            break;
        }
        freeMs = std::max(freeMs, clock.nsecsElapsed() / 1e6);
        worstMs = std::max(worstMs, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_told_ms"] = worstMs;
    state.counters["link_free_ms"] = freeMs;
}
BENCHMARK(BM_CancelToldDuringDump)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks<OstrellApplication>(argc, argv,
                                                QStringLiteral("*.debug=false\nostrell.*=false\nqt.*=false"),
                                                [] { registerBoardRecordTypes(); });
}
