// The window stays responsive during a device check: the real main window,
// connected to a simulated board that answers at a real board's wire speed
// (about 100 kB/s, the join and uplink replies 300 ms late), runs "Check
// Connection" against the simulated check service on loopback. Reported:
// the longest stall of the GUI event loop during the check (goal: under
// 50 ms; the internet probe, on the GUI thread, is part of it), the time the
// board's steps took, and the time of the far end (probe and service query)
// after them (goal: under 100 ms against loopback), of which the probe.

#include "common/CheckService.h"
#include "common/GuiBenchMain.h"
#include "common/SimulatedBoard.h"
#include "model/Model.h"
#include "view/CheckDeviceView.h"
#include "view/View.h"
#include "view/WirelessConfigView.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/ViewModel.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
const char* const WIRE_SPEED = "100000";
const QString DEV_EUI = QStringLiteral("0011223344556677");

CheckService& service() {
    static CheckService s;
    return s;
}

void BM_GuiStallDuringDeviceCheck(benchmark::State& state) {
    double worstStallMs = 0;
    double boardMs = 0;
    double farEndMs = 0;
    double probeMs = 0;
    for (auto _ : state) {
        SimulatedBoard board{{"--rate", WIRE_SPEED, "--quiet"}};
        board.control("wireless ok 300");
        qputenv("OSTRELL_VIRTUAL_PORTS", board.virtualPortEntry("239A:800C").toUtf8());
        Model model;
        ViewModel viewModel(model);
        View view(viewModel);
        view.installAsFailureHandler();
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("window not exposed");
        view.findChild<QPushButton*>(QStringLiteral("pushButton_Connect"))->click();
        CheckDeviceViewModel& check = view.wirelessConfigView().checkDeviceView().viewModel();
        QPushButton* button = view.findChild<QPushButton*>(QStringLiteral("pushButton_9"));

        QElapsedTimer clock;
        qint64 boardDoneNs = 0;
        qint64 probeDoneNs = 0;
        QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateGatewayMerivaneStatus,
                         [&](ConnectionStateEnum s) {
                             if (s == ConnectionStateEnum::PROCESSING)
                                 probeDoneNs = clock.nsecsElapsed();
                         });
        QObject::connect(&check, &CheckDeviceViewModel::signal_UpdateDeviceGatewayStatus,
                         [&](ConnectionStateEnum s) {
                             if (s == ConnectionStateEnum::SUCCESS)
                                 boardDoneNs = clock.nsecsElapsed();
                         });
        QElapsedTimer sinceTurn;
        qint64 longestNs = 0;
        QTimer turn;
        turn.setInterval(1);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        sinceTurn.start();
        turn.start();
        clock.start();
        button->click();
        if (!QTest::qWaitFor([&] { return button->isEnabled(); }, 30000) || boardDoneNs == 0) {
            state.SkipWithError("the check did not end on the road");
            break;
        }
        const qint64 totalNs = clock.nsecsElapsed();
        turn.stop();
        worstStallMs = std::max(worstStallMs, longestNs / 1e6);
        boardMs = std::max(boardMs, boardDoneNs / 1e6);
        farEndMs = std::max(farEndMs, (totalNs - boardDoneNs) / 1e6);
        probeMs = std::max(probeMs, (probeDoneNs - boardDoneNs) / 1e6);
        state.SetIterationTime(longestNs / 1e9);
    }
    state.counters["worst_stall_ms"] = worstStallMs;
    state.counters["board_steps_ms"] = boardMs;
    state.counters["far_end_ms"] = farEndMs;
    state.counters["probe_ms"] = probeMs;
}
BENCHMARK(BM_GuiStallDuringDeviceCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks<OstrellApplication>(
        argc, argv, QStringLiteral("*.debug=false\nostrell.*=false\nqt.*=false"), [] {
            registerBoardRecordTypes();
            // The settings are read once, when the window builds its pages.
            service().control("device " + DEV_EUI + " on-time");
            service().exportEnvironment();
        });
}
