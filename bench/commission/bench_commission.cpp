// A batch commissioned at once against the same work for one board:
// simulated boards at a real board's wire speed (about 100 kB/s, the join and
// test uplink answering 300 ms late), each through identity, a configuration
// file written and read back, and the device check against the simulated
// check service on loopback. Reported per run: the batch's wall time (manual
// time), and for the batch of eight its ratio to one board (goal: at most
// 1.5; one board after another would be 8) and the resident memory each
// added board costs (peak resident size over the one-board run's, per board).
// Then the time a stop (Ctrl-C) takes to end every board of a batch.

#include "common/CheckService.h"
#include "common/ProcessMemory.h"
#include "common/SimulatedBoard.h"
#include "model/configFiles/SavedConfigurationFile.h"
#include "viewModel/commission/CommissionBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {
const char* const WIRE_SPEED = "100000";

CheckService& service() {
    static CheckService s;
    return s;
}

QTemporaryDir& folder() {
    static QTemporaryDir d;
    return d;
}

CommissionConfigFile pelornConfig() {
    const QString path = folder().filePath("site.json");
    GenericParameters a;
    a.channel = 1;
    a.rawUnit = 6;
    a.powerSupply = 4;
    a.conversionUnit = 6;
    GenericParameters b = a;
    b.channel = 2;
    SavedConfigurationFile::save(path, {"PELORN", "3.7", 60, {a, b}});
    return CommissionConfigFile::load("PELORN", path);
}

double oneBoardSeconds = 0;
long oneBoardPeakKiB = 0;

void BM_CommissionBatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double seconds = 0;
    long peakKiB = 0;
    int failures = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SimulatedBoard>> boards;
        CommissionPlan plan;
        plan.check = true;
        plan.settings = service().settings();
        plan.configs.insert("PELORN", pelornConfig());
        QStringList ports;
        for (int i = 0; i < count; ++i) {
            const QString devEui = QStringLiteral("70B3D57ED00001%1").arg(i, 2, 10, QLatin1Char('0'));
            boards.push_back(std::make_unique<SimulatedBoard>(
                QStringList{"--rate", WIRE_SPEED, "--quiet", "--pcb", "3.7", "--dev-eui", devEui}));
            service().control("device " + devEui + " on-time");
            plan.boards.append({boards.back()->path(), QStringLiteral("PELORN")});
        }
        resetPeakResident();
        QElapsedTimer clock;
        clock.start();
        {
            CommissionBatch batch(plan);
            batch.start();
            batch.wait(-1);
            for (const BoardCommissionRecord& r : batch.records())
                failures += r.passed() ? 0 : 1;
        }
        const double elapsed = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        peakKiB = std::max(peakKiB, statusKiB("VmHWM"));
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["boards"] = count;
    state.counters["failed_boards"] = failures;
    state.counters["batch_s"] = perRun;
    state.counters["peak_rss_MiB"] = peakKiB / 1024.0;
    if (count == 1) {
        oneBoardSeconds = perRun;
        oneBoardPeakKiB = peakKiB;
    } else if (oneBoardSeconds > 0) {
        state.counters["vs_one_board"] = perRun / oneBoardSeconds;
        state.counters["rss_per_added_board_MiB"] = (peakKiB - oneBoardPeakKiB) / 1024.0 / (count - 1);
    }
}
// One board first: the batch of eight is measured against it.
BENCHMARK(BM_CommissionBatch)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Ctrl-C: eight boards stopped while their service queries hang and while
// their joins are under way; the time from stop() until every board's
// thread has ended (goal: under 2 s).
void BM_CommissionStop(benchmark::State& state) {
    const bool duringQuery = state.range(0) == 1;
    double worst = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SimulatedBoard>> boards;
        CommissionPlan plan;
        plan.check = true;
        plan.settings = service().settings();
        for (int i = 0; i < 8; ++i) {
            const QString devEui = QStringLiteral("70B3D57ED00002%1").arg(i, 2, 10, QLatin1Char('0'));
            boards.push_back(std::make_unique<SimulatedBoard>(
                QStringList{"--rate", WIRE_SPEED, "--quiet", "--pcb", "3.7", "--dev-eui", devEui}));
            // A join that takes its whole time-out.
            boards.back()->control(duringQuery ? "wireless ok 300" : "wireless ok 10000");
            service().control("device " + devEui + " on-time");
            plan.boards.append({boards.back()->path(), QStringLiteral("PELORN")});
        }
        service().clearLog();
        service().control(duringQuery ? "hold on" : "hold off");
        CommissionBatch batch(plan);
        batch.start();
        QElapsedTimer waited;
        waited.start();
        if (duringQuery) {
            while (service().requests().size() < 8 && waited.elapsed() < 60000)
                QThread::msleep(20);
        } else {
            QThread::msleep(1500);
        }
        QElapsedTimer clock;
        clock.start();
        batch.stop();
        batch.wait(-1);
        const double elapsed = clock.nsecsElapsed() / 1e9;
        service().control("release");
        service().control("hold off");
        state.SetIterationTime(elapsed);
        worst = std::max(worst, elapsed);
    }
    state.counters["worst_stop_s"] = worst;
}
BENCHMARK(BM_CommissionStop)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
