// Lists every occurrence of a word with the window's extended search and
// compares the time with command-line peers listing the same occurrences in
// the same file: grep -n -o -F, rg -n -o -F (one line per occurrence, as our
// list has one entry per occurrence) and grep -n -F (every matching line
// whole, as our entries hold the whole line). Each peer runs as a whole
// process with its output going into a pipe that the benchmark reads to the
// end, timed from its start until it has exited and its output is read: GNU
// grep writing to /dev/null stops at the first match, so that is never used.
//
// While the search runs, a 1 ms timer measures how long the window goes
// without answering (the longest gap between two ticks), up to the point where
// the list is laid out and the window is idle again.
//
// The first search also shows how much memory it had to make resident: on a
// virtual machine whose host takes back free guest memory, that memory costs
// far more on its first touch than memory the process had used before.
//
// Usage: bench_search [megabytes] [hits]   (defaults: 50, 100000)
// QP_BENCH_IDLE_MS=n lets the window idle n ms before the first search, as a
// user would take to type the word (default 0).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "editor/result_list.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/search_engine.h"

namespace {

const QByteArray kWord = "quillword";

// Lines of varied filler; every k-th line holds the word once.
QByteArray Generate(qsizetype bytes, int hits) {
    static const char* const kFiller[] = {
        "    $total = $total + $price * $amount; // running sum of the order",
        "function render_row($row) { return '<td>' . htmlspecialchars($row) . '</td>'; }",
        "  SELECT name, street, city FROM customers WHERE id = :id ORDER BY name;",
        "for (int i = 0; i < count; ++i) { values[i] = compute(i, offset); }",
        "<p class=\"note\">Bitte beachten Sie die geänderten Öffnungszeiten.</p>",
    };
    QByteArray text;
    text.reserve(bytes + 4096);
    qsizetype lines = 0;
    // Average filler line with break: about 75 bytes.
    const qsizetype totalLines = bytes / 75;
    const qsizetype every = std::max<qsizetype>(1, totalLines / hits);
    int placed = 0;
    while (text.size() < bytes || placed < hits) {
        const char* filler = kFiller[lines % 5];
        if (lines % every == every / 2 && placed < hits) {
            text += filler;
            text += " ";
            text += kWord;
            ++placed;
        } else {
            text += filler;
        }
        text += "\r\n";
        ++lines;
    }
    return text;
}

struct PeerRun {
    double seconds = 1e9;  // best of the runs
    long long lines = -1;  // lines of output, -1 when it could not run
};

// Runs a command with its output into a pipe, reads all of it and waits for
// the command to end; the whole of that is timed. Best of `runs`.
PeerRun RunPeer(const std::vector<std::string>& command, int runs) {
    PeerRun result;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> args = command;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return result;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        QElapsedTimer t;
        t.start();
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            return result;
        }
        long long lines = 0;
        static char buffer[1 << 16];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            lines += std::count(buffer, buffer + n, '\n');
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
        result.seconds = std::min(result.seconds, seconds);
        result.lines = lines;
    }
    return result;
}

struct SearchRun {
    double commandSeconds;  // the click's command alone
    double shownSeconds;    // until the list has been painted with the result
    double maxGapMs;        // longest time the window did not answer
    int entries;
    long pageFaults;   // minor page faults during the command
    long residentKiB;  // growth of the resident memory during the command
};

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

SearchRun RunSearch(TfrmViewer& w) {
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    ticks.reserve(4096);
    qint64 maxGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!ticks.empty()) maxGap = std::max(maxGap, now - ticks.back());
        ticks.push_back(now);
    });
    struct PaintWatch : QObject {
        QElapsedTimer* clock = nullptr;
        qint64 last = -1;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) last = clock->nsecsElapsed();
            return false;
        }
    } paints;
    paints.clock = &clock;
    w.lstFundstellen->viewport()->installEventFilter(&paints);
    clock.start();
    ticker.start();
    // The command runs from the event loop, as a click would run it.
    qint64 start = 0, end = 0;
    long faults = 0, resident = 0;
    bool done = false;
    QTimer::singleShot(5, [&] {
        faults = MinorFaults();
        resident = ResidentKiB();
        start = clock.nsecsElapsed();
        w.btnSearchClick();
        end = clock.nsecsElapsed();
        faults = MinorFaults() - faults;
        resident = ResidentKiB() - resident;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The list lays itself out and paints after the command: the time until
    // then counts, and so do the gaps it makes. The list is shown once its
    // last paint (which may have come while the command let the window
    // answer) is over and the window answers again.
    const qint64 deadline = end + 500 * 1000 * 1000;
    while (clock.nsecsElapsed() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ticker.stop();
    w.lstFundstellen->viewport()->removeEventFilter(&paints);
    qint64 shown = deadline;
    if (paints.last >= start) {
        const auto after = std::upper_bound(ticks.begin(), ticks.end(), std::max(end, paints.last));
        if (after != ticks.end()) shown = *after;
    }
    return {(end - start) / 1e9,
            (shown - start) / 1e9,
            maxGap / 1e6,
            w.lstFundstellen->count(),
            faults,
            resident};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    const qsizetype megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    const int hits = argc > 2 ? std::atoi(argv[2]) : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(Generate(megabytes * 1000 * 1000, hits));
    }
    const std::string file = path.toStdString();
    const std::string word = kWord.toStdString();
    struct Peer {
        const char* name;
        std::vector<std::string> command;
        PeerRun run;
    } peers[] = {
        {"grep -n -o -F", {"grep", "-n", "-o", "-F", word, file}, {}},
        {"rg -n -o -F", {"rg", "-n", "-o", "-F", word, file}, {}},
        {"grep -n -F (whole lines)", {"grep", "-n", "-F", word, file}, {}},
    };
    for (Peer& peer : peers) peer.run = RunPeer(peer.command, 3);

    platform::DialogHooks quiet;
    quiet.message = [](const QString&, const QString&) {};
    platform::ScopedDialogHooks hooks(quiet);
    auto* w = new TfrmViewer;
    w->show();
    w->synDoc->LoadFile(path);
    w->mnuSuchenClick();
    w->pageSearch->setCurrentWidget(w->Erweitert);
    w->edtSearch->setEditText(QString::fromLatin1(kWord));
    QCoreApplication::processEvents();

    {
        // The figures depend on what else the machine does.
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            std::printf("load average: %s, %d processors\n", load.readLine().trimmed().constData(),
                        QThread::idealThreadCount());
    }
    std::printf("file: %.1f MB, %d occurrences of the word\n", QFileInfo(path).size() / 1e6, hits);
    for (const Peer& peer : peers) {
        if (peer.run.lines < 0)
            std::printf("peer %-24s: did not run\n", peer.name);
        else
            std::printf("peer %-24s: %8.3f s (best of 3, %lld lines read from its output)\n",
                        peer.name, peer.run.seconds, peer.run.lines);
    }
    const int idleMs = qEnvironmentVariableIntValue("QP_BENCH_IDLE_MS");
    if (idleMs > 0) {
        std::printf("the window idles %d ms before the first search\n", idleMs);
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            idleMs);
    }
    for (int run = 1; run <= 3; ++run) {
        const SearchRun r = RunSearch(*w);
        std::printf(
            "extended search, run %d: %8.3f s until shown (command %.3f s), %d entries, longest "
            "gap %.1f ms, %ld page faults, %.1f MiB made resident (%s)\n",
            run, r.shownSeconds, r.commandSeconds, r.entries, r.maxGapMs, r.pageFaults,
            r.residentKiB / 1024.0, qPrintable(w->lblFundstellen->text()));
    }
    // Where the time goes: the scan alone over the same bytes, and the scan
    // filling the result list's model without a view.
    {
        const QByteArray bytes = w->synDoc->TextBytes();
        double best = 1e9;
        std::size_t found = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            // Hits are taken in small batches, as the search does.
            platform::OccurrenceScanner scanner(bytes);
            std::vector<platform::OccurrenceScanner::Hit> batch;
            batch.reserve(512);
            found = 0;
            bool more = true;
            while (more) {
                batch.clear();
                more = scanner.Scan(kWord, 1 << 16, batch, 512);
                found += batch.size();
            }
            best = std::min(best, t.nsecsElapsed() / 1e9);
        }
        std::printf("scan alone             : %8.3f s (%zu hits, best of 3)\n", best, found);
        // The result list's model taking as many entries, without a view.
        for (int run = 0; run < 2; ++run) {
            TResultModel model;
            platform::OccurrenceScanner scanner(bytes);
            std::vector<platform::OccurrenceScanner::Hit> batch;
            QElapsedTimer t;
            t.start();
            for (bool more = true; more;) {
                batch.clear();
                more = scanner.Scan(kWord, 1 << 16, batch, 512);
                for (const auto& hit : batch) model.AppendLine(scanner.LineOf(hit), hit.line);
            }
            model.Publish();
            std::printf("scan into a new model  : %8.3f s (%d entries)\n", t.nsecsElapsed() / 1e9,
                        model.rowCount());
        }
    }
    delete w;
    return 0;
}
