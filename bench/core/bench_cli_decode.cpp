// `ostrell-cli decode` as a technician runs it: a whole process decoding a
// saved dump of 300,000 frames, each holding an item of a unit code the
// decoder does not know, with standard error kept in a file. Reports frames
// per second of wall time (items_per_second), the same over the child's CPU
// time (frames_per_cpu_s, steadier on a busy machine), and the console lines
// the run left on standard error. OSTRELL_BENCH_CLI names another build of
// ostrell-cli to measure, for a before-and-after figure.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int FRAMES = 300000;

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Frames as a board with a newer firmware writes them: an item of code 17,
// which this decoder does not know, before two it does.
bool writeDump(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    out.reserve(FRAMES * 40 + 64);
    out += "Size, Timestamp, Payload\n";
    char line[96];
    for (int i = 0; i < FRAMES; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "10, %lld, 01110107%04X0206%04X\n", 1714564800LL + 600LL * i,
                          static_cast<unsigned>(i * 7 % 1200), static_cast<unsigned>(4000 + i % 16000));
        out.append(line, n);
    }
    out += "errorCode: 0\n";
    return file.write(out) == out.size();
}

void BM_CliDecodeUnknownUnits(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("dump.txt"));
    if (!dir.isValid() || !writeDump(dump)) {
        state.SkipWithError("cannot write the dump");
        return;
    }
    const QString errors = dir.filePath(QStringLiteral("stderr.txt"));
    const QString program = qEnvironmentVariable("OSTRELL_BENCH_CLI", QStringLiteral(OSTRELL_CLI_PATH));
    int run = 0;
    double cpuSeconds = 0.0;
    int errorLines = 0;

    for (auto _ : state) {
        // A new file each run, as a technician saves one per dump.
        const QString saved = dir.filePath(QStringLiteral("measures-%1.txt").arg(run++));
        QProcess cli;
        cli.setStandardOutputFile(dir.filePath(QStringLiteral("stdout.txt")));
        cli.setStandardErrorFile(errors);
        const double cpuBefore = childrenCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        cli.start(program, {QStringLiteral("decode"), QStringLiteral("--kind"), QStringLiteral("PELORN"),
                            QStringLiteral("--dev-eui"), QStringLiteral("0011223344556677"), dump, saved});
        const bool finished = cli.waitForFinished(120000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        cpuSeconds += childrenCpuSeconds() - cpuBefore;
        if (!finished || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            state.SkipWithError("ostrell-cli decode failed");
            return;
        }
        QFile errorFile(errors);
        errorLines = errorFile.open(QIODevice::ReadOnly) ? errorFile.readAll().count('\n') : -1;
        QFile::remove(saved);
    }

    state.SetItemsProcessed(state.iterations() * FRAMES);
    state.counters["frames_per_cpu_s"] =
        cpuSeconds > 0 ? static_cast<double>(state.iterations()) * FRAMES / cpuSeconds : 0.0;
    state.counters["stderr_lines"] = errorLines;
}

} // namespace

BENCHMARK(BM_CliDecodeUnknownUnits)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
