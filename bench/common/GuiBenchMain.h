#pragma once
// The start of every window benchmark: the offscreen platform unless another
// is asked for, the console quietened so it does not drown the report, then
// Google Benchmark's own run.

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>

template <class Application>
int runGuiBenchmarks(int argc, char** argv, const QString& quietRules,
                     const std::function<void()>& setUp = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QLoggingCategory::setFilterRules(quietRules);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
