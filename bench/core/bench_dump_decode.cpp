// Flash dump to saved file: parse, decode and write 1,000,000 typed frames of
// three items each. Reports frames per second (items_per_second) and the
// peak memory of the save relative to the dump text (peak_mem_ratio: dump
// text plus peak resident growth during the save, over the dump text).

#include "common/ProcessMemory.h"
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int FRAMES = 1000000;

// A dump as the board sends it: a title line, the frames, the result line.
const QByteArray& dumpText() {
    static const QByteArray text = [] {
        QByteArray out;
        out.reserve(FRAMES * 48 + 64);
        out += "Size, Timestamp, Payload\n";
        char line[96];
        for (int i = 0; i < FRAMES; ++i) {
            const unsigned celsius = static_cast<unsigned>(i * 7 % 1200);      // 0.0 to 119.9
            const unsigned milliAmp = static_cast<unsigned>(4000 + i % 16000); // 4.000 to 19.999
            const unsigned milliVolt =
                static_cast<unsigned>((i * 13) & 0xFFFFFF) | (i % 3 == 0 ? 0x800000 : 0);
            const int n = std::snprintf(line, sizeof line, "13, %lld, 0107%04X0206%04X0305%06X\n",
                                        1714564800LL + 600LL * i, celsius, milliAmp, milliVolt);
            out.append(line, n);
        }
        out += "errorCode: 0\n";
        return out;
    }();
    return text;
}

void BM_DumpToFile(benchmark::State& state) {
    const QByteArray& dump = dumpText();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QDateTime now(QDate(2024, 5, 1), QTime(14, 3, 9), Qt::LocalTime);
    long worstGrowthKiB = 0;
    bool peakWasReset = true;

    for (auto _ : state) {
        peakWasReset = resetPeakResident() && peakWasReset;
        const long before = statusKiB("VmRSS");
        const auto result = SavedMeasuresModel::saveDump(dump, BoardName::PELORN,
                                                         QStringLiteral("0011223344556677"), dir.path(), now);
        const long peak = statusKiB("VmHWM");
        worstGrowthKiB = std::max(worstGrowthKiB, peak - before);
        if (result.failure || result.linesWritten != FRAMES || result.undecodableFrames != 0) {
            state.SkipWithError("unexpected line count");
            return;
        }
    }

    state.SetItemsProcessed(state.iterations() * FRAMES);
    state.SetBytesProcessed(state.iterations() * dump.size());
    const double dumpBytes = static_cast<double>(dump.size());
    state.counters["dump_MB"] = dumpBytes / 1e6;
    state.counters["peak_mem_ratio"] = (dumpBytes + 1024.0 * static_cast<double>(worstGrowthKiB)) / dumpBytes;
    // Without the reset the peak may include the dump's own creation: an overestimate.
    state.counters["peak_reset"] = peakWasReset ? 1 : 0;
}

} // namespace

BENCHMARK(BM_DumpToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
