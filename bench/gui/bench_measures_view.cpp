// The measures window on a saved-measures file of a million lines of four
// channels (about twenty years of 10-minute frames): time from open to the
// first complete drawing, resident memory then, and a redraw after a zoom.
#include "common/GuiBenchMain.h"
#include "common/ProcessMemory.h"
#include "text/NumberText.h"
#include "view/measures/MeasuresPlot.h"
#include "view/measures/MeasuresWindow.h"

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

constexpr int LINES = 1000000;

// Written once per run, in the save's own form (CR LF, units as the boards name them).
const QString& millionLineFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("million.txt"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(p));
        QByteArray chunk;
        const qint64 t0 = 1514764800; // 2018-01-01
        for (int i = 0; i < LINES; ++i) {
            const QDateTime t =
                QDateTime::fromSecsSinceEpoch(t0 + qint64(i) * 600 + (i > LINES / 2 ? 86400 : 0), Qt::UTC);
            chunk += t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                     "+0000,NA,NA,NA,0011223344556677";
            chunk += ",1,DEGREES_CELSIUS," +
                     QByteArray(numberText(std::round(200 + 100 * std::sin(i / 144.0)) / 10).c_str());
            chunk += ",2,MILLI_AMP," + QByteArray(numberText(4 + (i % 16000) / 1000.0).c_str());
            chunk += ",3,MILLI_METER," + QByteArray(numberText(10 + (i % 977) / 10000.0).c_str());
            chunk += ",4,HERTZ," + QByteArray(numberText(1000 + (i % 311) / 1000.0).c_str()) + "\r\n";
            if (chunk.size() > (1 << 22)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        return p;
    }();
    return path;
}

bool openAndWait(MeasuresWindow& window, const QString& path) {
    QSignalSpy opened(&window.viewModel(), &MeasuresViewModel::signal_opened);
    window.open(path);
    // The window draws its plot as it takes the groups, inside signal_opened.
    return QTest::qWaitFor([&] { return !opened.isEmpty(); }, 120000);
}

void BM_OpenAndDraw(benchmark::State& state) {
    const QString path = millionLineFile();
    for (auto _ : state) {
        resetPeakResident();
        // What the process held before: Qt, the fonts, the benchmark itself.
        state.counters["before_open_MB"] = static_cast<double>(statusKiB("VmRSS")) / 1024;
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<MeasuresWindow>();
        window->resize(1400, 900);
        window->show();
        if (!openAndWait(*window, path)) {
            state.SkipWithError("the file did not open");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.counters["peak_resident_MB"] = static_cast<double>(statusKiB("VmHWM")) / 1024;
        state.counters["resident_MB"] = static_cast<double>(statusKiB("VmRSS")) / 1024;
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_OpenAndDraw)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RedrawAfterZoom(benchmark::State& state) {
    MeasuresWindow window;
    window.resize(1400, 900);
    window.show();
    if (!openAndWait(window, millionLineFile())) {
        state.SkipWithError("the file did not open");
        return;
    }
    QCPAxis* time = window.measuresPlot().rects().first()->axis(QCPAxis::atBottom);
    int step = 0;
    for (auto _ : state) {
        // In to a tenth of the record and back out, as a wheel does.
        time->scaleRange(step++ % 20 < 10 ? 0.8 : 1.25);
        QElapsedTimer timer;
        timer.start();
        window.plot()->replot(QCustomPlot::rpImmediateRefresh);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_RedrawAfterZoom)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks<QApplication>(argc, argv, QStringLiteral("qt.qpa.*=false"));
}
