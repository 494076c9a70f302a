// DLL plug-in calls: "Großbuchstaben" on a 1 MiB and a 20 MiB selection
//   Call/host        the call through the plug-in host process (start it, send
//                    the text, run, take the result back), as the editor makes it
//   Call/inprocess   the peer: the same call inside this process (load the
//                    library, check the name, run, copy the result, unload)
//   Window           end to end through the real window: the menu item on the
//                    selected text until the selection is replaced
//   HostRoundTrip    a call on an empty selection: what a fresh host costs
// and describing the shipped DLLs for the "&Plugins" menu, through one host
// (Describe/host) and inside this process (Describe/inprocess); and building a
// window with the shipped plug-ins (WindowSetUp/dlls) and with Pexamo alone
// (WindowSetUp/nodlls): the difference is what the scan of the DLLs adds to
// the start, where the host describes them while the window is being built.
//
// Runs on the offscreen platform unless DISPLAY selects an X server.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <optional>

#include "../qt_gbench_main.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/editor_control.h"
#include "platform/plugin_host.h"
#include "platform/program_dir.h"

namespace {

QString Plugin(const char* file) {
    return platform::ProgramFile(QStringLiteral("plugins/") + QLatin1String(file));
}

// Mixed 1252 text of `mib` MiB with CR LF line breaks.
QByteArray Text(int mib) {
    const QByteArray line =
        "Stra\xDF"
        "e und Gr\xF6\xDF"
        "e: abc xyz \xE4\xF6\xFC 0123456789\r\n";
    QByteArray out;
    out.reserve(qsizetype(mib) << 20);
    while (out.size() + line.size() <= (qsizetype(mib) << 20)) out += line;
    out.append(QByteArray((qsizetype(mib) << 20) - out.size(), 'x'));
    return out;
}

// CPU time of this process and of its reaped children, in milliseconds.
double CpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// Waits until every host has ended and been reaped (in the background).
void WaitForHosts() {
    const QByteArray me = QByteArray::number(getpid());
    for (int i = 0; i < 500; ++i) {
        bool any = false;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray s = stat.readAll();
            const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 1 && f[1] == me) any = true;
        }
        if (!any) return;
        QThread::msleep(10);
    }
}

// Reports the CPU time per call of the editor side and of the host, which
// does not depend on how loaded the machine is, unlike the wall time.
class CpuCounter {
  public:
    explicit CpuCounter(benchmark::State& state) : state_(state) {}
    ~CpuCounter() {
        WaitForHosts();
        const double n = double(std::max<benchmark::IterationCount>(state_.iterations(), 1));
        state_.counters["caller_cpu_ms"] = (CpuMs(RUSAGE_SELF) - self_) / n;
        state_.counters["host_cpu_ms"] = (CpuMs(RUSAGE_CHILDREN) - children_) / n;
    }

  private:
    benchmark::State& state_;
    double self_ = CpuMs(RUSAGE_SELF);
    double children_ = CpuMs(RUSAGE_CHILDREN);
};

const QByteArray kName =
    "Gro\xDF"
    "buchstaben";

void CallHost(benchmark::State& state) {
    const QByteArray input = Text(int(state.range(0)));
    const QString path = Plugin("Grossbuchstaben.dll");
    const CpuCounter cpu(state);
    for (auto _ : state) {
        const platform::PluginRunResult r =
            platform::RunDllPlugin(path, kName, [&] { return std::optional<QByteArray>(input); });
        if (r.status != platform::PluginRunStatus::Ran || r.result.size() != input.size()) {
            state.SkipWithError("the plug-in did not run");
            break;
        }
        benchmark::DoNotOptimize(r.result.constData());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}

void CallInProcess(benchmark::State& state) {
    using TextFn = const char* (*)();
    using RunFn = const char* (*)(const char*);
    const QByteArray input = Text(int(state.range(0)));
    const QByteArray path = QFile::encodeName(Plugin("Grossbuchstaben.dll"));
    const CpuCounter cpu(state);
    for (auto _ : state) {
        void* lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        auto name = lib ? reinterpret_cast<TextFn>(dlsym(lib, "pluginname")) : nullptr;
        auto run = lib ? reinterpret_cast<RunFn>(dlsym(lib, "pluginrun")) : nullptr;
        if (!name || !run || QByteArray(name()) != kName) {
            state.SkipWithError("the plug-in did not load");
            break;
        }
        // The result is copied before the library goes, as the caller must.
        const QByteArray result(run(input.constData()));
        dlclose(lib);
        if (result.size() != input.size()) {
            state.SkipWithError("the plug-in did not run");
            break;
        }
        benchmark::DoNotOptimize(result.constData());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}

void HostRoundTrip(benchmark::State& state) {
    const QString path = Plugin("Grossbuchstaben.dll");
    const CpuCounter cpu(state);
    for (auto _ : state) {
        const platform::PluginRunResult r = platform::RunDllPlugin(
            path, kName, [] { return std::optional<QByteArray>(QByteArray()); });
        if (r.status != platform::PluginRunStatus::Ran) {
            state.SkipWithError("the plug-in did not run");
            break;
        }
    }
}

void Window(benchmark::State& state) {
    const QString text = QString::fromLatin1(Text(int(state.range(0))));
    TfrmViewer window;
    window.show();
    QAction* item = nullptr;
    for (QAction* a : window.mnuPlugins->actions()) {
        if (a->objectName() == QStringLiteral("GrossbuchstabenPUNKTdll")) item = a;
    }
    if (!item) {
        state.SkipWithError("Großbuchstaben is not in the menu");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        window.synDoc->setText(text);
        window.synDoc->selectAll();
        QApplication::processEvents();
        state.ResumeTiming();
        item->trigger();
        state.PauseTiming();
        const bool replaced = window.synDoc->isUndoAvailable();
        state.ResumeTiming();
        if (!replaced) {
            state.SkipWithError("the selection was not replaced");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (qint64(state.range(0)) << 20));
    DocumentModified = false;
}

QStringList ShippedDlls() {
    QStringList out;
    for (const char* f : {"Grossbuchstaben.dll", "HTML-maskieren.dll", "Zeilen-sortieren.dll"})
        out << Plugin(f);
    return out;
}

void DescribeHost(benchmark::State& state) {
    const QStringList paths = ShippedDlls();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        const auto infos = platform::DescribeDllPlugins(paths);
        if (!infos[0].loaded || !infos[1].loaded || !infos[2].loaded) {
            state.SkipWithError("a shipped plug-in did not load");
            break;
        }
    }
}

void DescribeInProcess(benchmark::State& state) {
    using TextFn = const char* (*)();
    using KindFn = std::int32_t (*)();
    const QStringList paths = ShippedDlls();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        for (const QString& p : paths) {
            void* lib = dlopen(QFile::encodeName(p).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!lib) {
                state.SkipWithError("a shipped plug-in did not load");
                return;
            }
            QByteArray name(reinterpret_cast<TextFn>(dlsym(lib, "pluginname"))());
            QByteArray desc(reinterpret_cast<TextFn>(dlsym(lib, "plugindescription"))());
            const std::int32_t kind = reinterpret_cast<KindFn>(dlsym(lib, "pluginbackvalue"))();
            dlclose(lib);
            benchmark::DoNotOptimize(name.constData());
            benchmark::DoNotOptimize(desc.constData());
            benchmark::DoNotOptimize(kind);
        }
    }
}

// The window's set-up on a program folder like the build's, with its DLL
// plug-ins (1) or with Pexamo alone (0).
void WindowSetUp(benchmark::State& state) {
    const QByteArray real = qgetenv("QP_PROGRAM_DIR");
    QTemporaryDir folder;
    const QDir from(QString::fromLocal8Bit(real));
    for (const QString& entry : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QStringLiteral("plugins"))
            QFile::link(from.filePath(entry), folder.filePath(entry));
    }
    QDir(folder.path()).mkdir(QStringLiteral("plugins"));
    for (const QString& entry :
         QDir(from.filePath(QStringLiteral("plugins"))).entryList(QDir::Files)) {
        if (state.range(0) == 1 || entry.endsWith(QStringLiteral(".exe")))
            QFile::link(from.filePath(QStringLiteral("plugins/") + entry),
                        folder.filePath(QStringLiteral("plugins/") + entry));
    }
    qputenv("QP_PROGRAM_DIR", QFile::encodeName(folder.path()));
    for (auto _ : state) {
        auto* window = new TfrmViewer;
        state.PauseTiming();
        const auto items = window->mnuPlugins->actions().size();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
        if (items != (state.range(0) == 1 ? 4 : 1)) {
            state.SkipWithError("unexpected plug-in menu");
            break;
        }
    }
    qputenv("QP_PROGRAM_DIR", real);
}

}  // namespace

BENCHMARK(CallHost)->Name("Call/host")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(CallInProcess)->Name("Call/inprocess")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Window)->Name("Window")->Arg(1)->Arg(20)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(HostRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(DescribeHost)->Name("Describe/host")->Unit(benchmark::kMillisecond);
BENCHMARK(DescribeInProcess)->Name("Describe/inprocess")->Unit(benchmark::kMillisecond);
BENCHMARK(WindowSetUp)
    ->Name("WindowSetUp/dlls")
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WindowSetUp)
    ->Name("WindowSetUp/nodlls")
    ->Arg(0)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QP_PROGRAM_DIR"))
        qputenv("QP_PROGRAM_DIR", QP_BENCH_PROGRAM_DIR);
    return bench::RunQtBenchmarks(argc, argv);
}
