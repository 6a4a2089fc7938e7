// The main window: construction to shown (offscreen), the idle resident
// memory of the real program, and how soon a message reaches the debug line
// when the message worker is idle.

#include "model/Model.h"
#include "view/UiDebugZone.h"
#include "view/View.h"
#include "viewModel/ViewModel.h"

#include "common/GuiBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextBrowser>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// From the constructor call to the window exposed on screen.
void BM_MainWindowConstructToShown(benchmark::State& state) {
    // Set before the model is built, so its constructor already runs with this environment.
    qputenv("OSTRELL_VIRTUAL_PORTS", "");
    Model model;
    ViewModel viewModel(model);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto view = std::make_unique<View>(viewModel);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) {
            state.SkipWithError("window not exposed");
            break;
        }
        // Handles events still queued after the exposure while the clock is running, so their cost
        // counts in the measured time.
        QCoreApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // The window is destroyed after the time is recorded: teardown stays out of the figure,
        // and the next pass starts without an old window.
        view.reset();
        QCoreApplication::processEvents();
    }
}
// Each repetition reports the mean of its five windows, so "max" is the slowest of seven means,
// not the slowest single window.
BENCHMARK(BM_MainWindowConstructToShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// Gives the kernel's figure in kB, or -1 when the status file can't be opened or has no VmRSS
// line. From "VmRSS:   123456 kB", the six-character label is cut, the rest trimmed and split at
// the space, which leaves 123456.
long residentKilobytes(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// The real program, offscreen, two seconds after start.
void BM_OstrellIdleResidentMemory(benchmark::State& state) {
    const QString program = QCoreApplication::applicationDirPath() + "/Ostrell";
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("build the Ostrell target first");
        return;
    }
    double megabytes = 0;
    for (auto _ : state) {
        QProcess ostrell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("OSTRELL_VIRTUAL_PORTS", "");
        ostrell.setProcessEnvironment(env);
        ostrell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ostrell.start(program, QStringList());
        if (!ostrell.waitForStarted(5000)) {
            state.SkipWithError("Ostrell did not start");
            return;
        }
        QTest::qWait(2000);
        // Read while the program still runs; once it has exited there is no resident memory to
        // report.
        const long kilobytes = residentKilobytes(ostrell.processId());
        ostrell.terminate();
        if (!ostrell.waitForFinished(5000)) {
            ostrell.kill();
            ostrell.waitForFinished(2000);
        }
        // Checked only after the process has been stopped, so this early return doesn't leave it
        // running.
        if (kilobytes < 0) {
            state.SkipWithError("no VmRSS for Ostrell");
            return;
        }
        // For example, 204800 kB gives 200 MB.
        megabytes = kilobytes / 1024.0;
    }
    state.counters["rss_MB"] = megabytes;
}
// The reported time includes the two-second wait and the shutdown; the figure to read is the
// rss_MB counter.
BENCHMARK(BM_OstrellIdleResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// From setDebugText to the text delivered on the GUI thread, worker idle.
void BM_DebugLineLatencyWhenIdle(benchmark::State& state) {
    QTextBrowser line;
    UiDebugZone zone(&line);
    zone.minDisplayDuration = std::chrono::milliseconds(0);
    QString shown;
    // With `line` as context, a signal emitted on the worker is queued to the GUI thread, so
    // `shown` is only touched there and needs no lock.
    QObject::connect(zone.workerSignals, &WorkerSignals::update_label, &line, [&](const QString& text) {
        shown = text;
        zone.confirmShown();
    });
    QThreadPool pool;
    pool.start(&zone);
    int n = 0;
    for (auto _ : state) {
        // A new number each pass, so text left from the previous pass can't end the wait early.
        const QString text = QString::number(++n);
        QElapsedTimer clock;
        clock.start();
        zone.setDebugText(text);
        while (shown != text)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    // The wait below has no time limit, so the worker is told to stop first; `zone` must outlive
    // it.
    zone.stop();
    pool.waitForDone();
}
BENCHMARK(BM_DebugLineLatencyWhenIdle)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks<QApplication>(argc, argv,
                                          QStringLiteral("ostrell.*.info=false\nostrell.*.warning=false"));
}
