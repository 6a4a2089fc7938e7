// The live graph's plot (offscreen, 1200 x 600):
// - append: cost of adding points to a line (axes fitted at each point);
// - redraw: one more point, then the redraw the timer would make, on a line
//   already holding 10^4, 10^5 or 10^6 points; median and max per redraw;
// - for reference, the same redraw with every point handed to QCustomPlot
//   (its own adaptive sampling, axes rescaled over all points).

#include "addOns/ui/GraphWidget.h"

#include "common/GuiBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int WIDTH = 1200;
constexpr int HEIGHT = 600;

// A measurement that wanders, with an overflow now and then.
double sample(std::int64_t i) {
    // With i from 0, the first gap falls at 500 and the next at 1497, so a line of 10,000 points
    // holds ten of them.
    if (i % 997 == 500)
        return std::numeric_limits<double>::quiet_NaN();
    // Both sines together keep the values between 14.7 and 25.3.
    return 20.0 + 5.0 * std::sin(static_cast<double>(i) / 3000.0) +
           0.3 * std::sin(static_cast<double>(i) / 7.0);
}

// Four samples a second, so times rise strictly with i and 1,000,000 points span 250,000 s.
double seconds(std::int64_t i) {
    return static_cast<double>(i) * 0.25;
}

// Takes its own copy because it sorts. The median is the upper middle value: of 60 redraws, index
// 30, the 31st smallest. With no samples it sets no counters, as back() needs at least one
// element.
void reportRedraws(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

void BM_GraphAppend(benchmark::State& state) {
    const std::int64_t points = state.range(0);
    for (auto _ : state) {
        // Each iteration fills a fresh widget, so every run starts from an empty line; building it
        // stays off the clock.
        state.PauseTiming();
        auto plot = std::make_unique<GraphWidget>();
        plot->resize(WIDTH, HEIGHT);
        state.ResumeTiming();
        for (std::int64_t i = 0; i < points; ++i)
            plot->updatePlot(seconds(i), sample(i), "channel 1", "mm");
        benchmark::DoNotOptimize(plot->pointCount());
        state.PauseTiming();
        // Destroyed here while timing is paused; left to the end of the scope, freeing the points
        // would count as append time.
        plot.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_GraphAppend)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BM_GraphRedraw(benchmark::State& state) {
    const std::int64_t points = state.range(0);
    GraphWidget plot;
    plot.resize(WIDTH, HEIGHT);
    plot.show();
    std::int64_t i = 0;
    // i outlives the loop, so the timed appends carry on the time axis where the filling stopped.
    for (; i < points; ++i)
        plot.updatePlot(seconds(i), sample(i), "channel 1", "mm");
    // The first full draw and the events of showing the window are done here, so they do not land
    // in the first sample.
    plot.redrawNow();
    QCoreApplication::processEvents();

    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        plot.updatePlot(seconds(i), sample(i), "channel 1", "mm");
        ++i;
        plot.redrawNow();
        // Delivers pending paint events before the clock is read, so their cost belongs to this
        // redraw.
        QCoreApplication::processEvents();
        const double elapsed = clock.nsecsElapsed() / 1e6;
        ms.push_back(elapsed);
        // Manual time is given in seconds, while the samples are kept in milliseconds.
        state.SetIterationTime(elapsed / 1e3);
    }
    reportRedraws(state, ms);
    // Read after the last redraw, to compare with the points appended.
    state.counters["drawn_points"] = plot.graph(0)->dataCount();
}
BENCHMARK(BM_GraphRedraw)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

void BM_PlainQCustomPlotRedraw(benchmark::State& state) {
    const std::int64_t points = state.range(0);
    QCustomPlot plot;
    plot.resize(WIDTH, HEIGHT);
    plot.show();
    QCPGraph* line = plot.addGraph();
    line->setPen(QPen(Qt::blue));
    std::int64_t i = 0;
    for (; i < points; ++i)
        line->addData(seconds(i), sample(i));
    plot.rescaleAxes();
    plot.replot();
    QCoreApplication::processEvents();

    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The line grows by one point per iteration, from 10,000 to 10,030 over the 30 iterations,
        // so its size stays practically constant.
        line->addData(seconds(i), sample(i));
        ++i;
        plot.rescaleAxes();
        plot.replot();
        QCoreApplication::processEvents();
        const double elapsed = clock.nsecsElapsed() / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e3);
    }
    reportRedraws(state, ms);
}
BENCHMARK(BM_PlainQCustomPlotRedraw)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks<QApplication>(argc, argv, QStringLiteral("qt.qpa.*=false"));
}
