// Start-up time (exec to first painted window) and peak memory of Quillpad on
// generated 1 MB and 100 MB PHP files, beside a bare QScintilla window.
// Runs under the X server in DISPLAY, or on the offscreen platform without one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

// Each iteration reuses or writes a PHP file of the asked size, spawns the program on it, and
// reads the child's standard output until it closes. The start-up time is the child's reported
// first-paint clock value minus the clock read here just before the spawn, so both sides must use
// the same monotonic clock. Peak memory comes from the child's resource usage when it is reaped.
extern char** environ;

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Deterministic PHP text of about `bytes` bytes, CR LF line breaks.
std::string MakeFile(std::size_t bytes) {
    const std::string path = "/tmp/qp-bench-startup-" + std::to_string(bytes) + ".php";
    std::ifstream existing(path, std::ios::binary | std::ios::ate);
    // A file left by an earlier run is reused if it is long enough; its content is not compared,
    // so a change to the generated text needs the old files deleted.
    if (existing && std::size_t(existing.tellg()) >= bytes) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?php\r\n";
    // Counts the 7 bytes of the opening tag and its CR LF.
    std::size_t written = 7;
    unsigned seed = 1;
    for (std::size_t n = 0; written < bytes; ++n) {
        // Unsigned wrap-around keeps the sequence the same on every run: the first step gives
        // 1103527590, hence index 590 and "Text 7663".
        seed = seed * 1103515245u + 12345u;
        char line[160];
        const int len =
            std::snprintf(line, sizeof line,
                          "    $wert%zu = berechne($eingabe[%u], \"Text %u\"); // Zeile %zu\r\n",
                          n % 97, seed % 1000, (seed >> 10) % 10000, n);
        out.write(line, len);
        written += std::size_t(len);
    }
    return path;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

Run Start(const char* program, const std::string& file) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);

    std::vector<std::string> env = {"QP_REPORT_FIRST_PAINT=1", "QP_QUIT_AFTER_FIRST_PAINT=1"};
    if (!std::getenv("DISPLAY")) env.push_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Pointers are taken only once env is complete, since growing the vector may move the strings.
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = file;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    const double start = Now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or the read loop below would never see end of file.
    close(pipefd[1]);
    Run run;
    if (rc != 0) {
        close(pipefd[0]);
        return run;
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would mix in earlier runs.
    wait4(pid, &status, 0, &usage);
    const std::size_t at = output.find("first-paint ");
    if (at == std::string::npos) return run;
    // Skips the 12 characters of the marker; atof stops at the line break.
    run.seconds = std::atof(output.c_str() + at + 12) - start;
    run.peakKb = usage.ru_maxrss;
    run.ok = true;
    return run;
}

void StartUp(benchmark::State& state, const char* program) {
    // The argument is in MiB: 1 becomes 1048576 bytes.
    const std::string file = MakeFile(std::size_t(state.range(0)) << 20);
    long peak = 0;
    for (auto _ : state) {
        const Run run = Start(program, file);
        if (!run.ok) {
            state.SkipWithError("the program reported no first paint");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKb);
    }
    // ru_maxrss is in KiB on Linux; the highest run counts.
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

void BM_Quillpad(benchmark::State& state) {
    StartUp(state, QP_QUILLPAD);
}
void BM_BareQScintilla(benchmark::State& state) {
    StartUp(state, QP_PEER);
}

// Manual time leaves the child's shutdown out of the result.
BENCHMARK(BM_Quillpad)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_BareQScintilla)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
