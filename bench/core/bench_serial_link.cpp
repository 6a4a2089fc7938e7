// The board link over a pseudo-terminal, against the simulated board:
//  - exchange overhead: a "read debug" round trip minus the board's 0.1 s pause;
//  - CPU time spent while an exchange waits 2 s for a silent board;
//  - a fast-mode dump reply of 10 and 20 MB: time and peak memory.
#include "common/ProcessMemory.h"
#include "common/SimulatedBoard.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <ctime>
#include <malloc.h>

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_ExchangeOverhead(benchmark::State& state) {
    SimulatedBoard board({"--quiet"});
    SerialCom serial;
    serial.openPort(board.path(), BAUD_RATE);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const ExchangeResult r = serial.sendAndWaitForAnswer("read debug");
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9 - 0.1;
        if (r.code != 0)
            state.SkipWithError("board did not answer");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ExchangeOverhead)
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

// The same round trip with the pause set to zero: what the link itself costs.
void BM_ExchangeWithoutPause(benchmark::State& state) {
    SimulatedBoard board({"--quiet"});
    SerialCom serial;
    serial.openPort(board.path(), BAUD_RATE);
    serial.setPauseAfterExchange(0);
    for (auto _ : state) {
        if (serial.sendAndWaitForAnswer("read debug").code != 0)
            state.SkipWithError("board did not answer");
    }
}
BENCHMARK(BM_ExchangeWithoutPause)->Iterations(200)->Repetitions(5)->Unit(benchmark::kMicrosecond);

void BM_SilentBoardCpu(benchmark::State& state) {
    SimulatedBoard board({"--quiet"});
    board.control("fault silence");
    SerialCom serial;
    serial.openPort(board.path(), BAUD_RATE);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const ExchangeResult r = serial.sendAndWaitForAnswer("read debug", 2.0);
        cpu = processCpuSeconds() - before;
        if (r.code != -1)
            state.SkipWithError("expected a time-out");
    }
    state.counters["cpu_ms"] = cpu * 1000.0;
}
BENCHMARK(BM_SilentBoardCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FastDumpReply(benchmark::State& state) {
    const long megabytes = state.range(0);
    // A typed frame line of the simulator is 46 bytes.
    const long frames = megabytes * 1000 * 1000 / 46;
    SimulatedBoard board({"--quiet", "--dump-frames", QString::number(frames)});
    SerialCom serial;
    serial.openPort(board.path(), BAUD_RATE);
    long long bytes = 0;
    double peakRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        serial.sendAndWaitForAnswer("read flash", 10, true); // the board prepares its dump
        resetPeakResident();
        const long rssBefore = statusKiB("VmRSS");
        state.ResumeTiming();
        const ExchangeResult r = serial.sendAndWaitForAnswer("", 10, true);
        state.PauseTiming();
        bytes = r.text.size();
        peakRatio = static_cast<double>(statusKiB("VmHWM") - rssBefore) * 1024.0 / static_cast<double>(bytes);
        state.ResumeTiming();
    }
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_mem_ratio"] = peakRatio;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_FastDumpReply)->Arg(10)->Arg(20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Large blocks go back to the system when freed, so the resident size
    // before each run does not hide the next run's peak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
