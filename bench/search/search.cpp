// Lists every occurrence of a word with the window's extended search and
// compares the time with grep -n -o -F on the same file. While the search
// runs, a 1 ms timer measures how long the window goes without answering
// (the longest gap between two ticks).
//
// Usage: bench_search [megabytes] [hits]   (defaults: 50, 100000)
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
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

double GrepSeconds(const QString& path, qsizetype* lines) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        QProcess grep;
        grep.setStandardOutputFile(QProcess::nullDevice());
        grep.start(QStringLiteral("grep"), {"-n", "-o", "-F", QString::fromLatin1(kWord), path});
        grep.waitForFinished(-1);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    QProcess count;
    count.start(
        QStringLiteral("sh"),
        {"-c",
         QStringLiteral("grep -n -o -F %1 '%2' | wc -l").arg(QString::fromLatin1(kWord), path)});
    count.waitForFinished(-1);
    *lines = count.readAllStandardOutput().trimmed().toLongLong();
    return best;
}

struct SearchRun {
    double seconds;
    double maxGapMs;
    int entries;
};

SearchRun RunSearch(TfrmViewer& w) {
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 maxGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0) maxGap = std::max(maxGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    // The command runs from the event loop, as a click would run it.
    double seconds = 0;
    bool done = false;
    QTimer::singleShot(5, [&] {
        QElapsedTimer searchTime;
        searchTime.start();
        w.btnSearchClick();
        seconds = searchTime.nsecsElapsed() / 1e9;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // One more tick after the command, so the gap at its end is counted.
    const qint64 end = clock.nsecsElapsed();
    maxGap = std::max(maxGap, end - lastTick);
    ticker.stop();
    return {seconds, maxGap / 1e6, w.lstFundstellen->count()};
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
    qsizetype grepLines = 0;
    const double grep = GrepSeconds(path, &grepLines);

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
            std::printf("load average: %s, %d processors\n",
                        load.readLine().trimmed().constData(), QThread::idealThreadCount());
    }
    std::printf("file: %.1f MB, grep -n -o -F finds %lld occurrences\n",
                QFileInfo(path).size() / 1e6, static_cast<long long>(grepLines));
    std::printf("grep -n -o -F          : %8.3f s (best of 3)\n", grep);
    for (int run = 1; run <= 3; ++run) {
        const SearchRun r = RunSearch(*w);
        std::printf(
            "extended search, run %d: %8.3f s, %d entries, %.2fx grep, longest gap %.1f ms (%s)\n",
            run, r.seconds, r.entries, r.seconds / grep, r.maxGapMs,
            qPrintable(w->lblFundstellen->text()));
    }
    // Where the time goes: the scan alone over the same bytes, and the
    // result list alone taking and dropping as many entries.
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
        QStringList entries;
        for (int i = 0; i < w->lstFundstellen->count(); ++i)
            entries << w->lstFundstellen->item(i)->text();
        QListWidget list;
        list.setUniformItemSizes(true);
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer t;
            t.start();
            list.addItems(entries);
            const double add = t.nsecsElapsed() / 1e9;
            t.restart();
            list.clear();
            std::printf("list alone, run %d      : %8.3f s adding, %.3f s clearing %lld entries\n",
                        run + 1, add, t.nsecsElapsed() / 1e9,
                        static_cast<long long>(entries.size()));
        }
    }
    delete w;
    return 0;
}
