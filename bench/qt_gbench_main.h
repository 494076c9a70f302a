#pragma once

// The main() of the benchmarks that drive Qt windows, and the registration of
// a benchmark that runs once and reports the time it measured itself.

#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

// Offscreen unless a display or a platform is set; Google Benchmark's own
// flags are taken from the command line after Qt's.
inline int RunQtBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

#define QP_ONE_SHOT_BENCHMARK(fn) \
    BENCHMARK(fn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
