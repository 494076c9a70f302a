// "&Öffnen ..." on large files through the real window: read, decode, fill
// the panes, first paint, until the window handles input again; and the peak
// memory the open added. Beside it a bare QScintilla pane loading the same
// file the straightforward way (QString + setText), coloured by QScintilla's
// lexer for the language as Quillpad colours it with its highlighter.
//
// Files (generated deterministically into /tmp once): 20 MB PHP, 100 and 400 MB SQL
// (the 100 MB once more in UTF-8 with umlauts) and 10 MB of JavaScript on one
// single line. For the long line the benchmark also scrolls through it page by
// page and reports the slowest step. After each open one character is typed at
// the start of the text (the costliest place for a first edit: everything
// behind it moves) and timed until the pane has painted it, with the peak
// memory up to then.
//
// Runs on the offscreen platform unless DISPLAY selects an X server.
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "../open_file_hooks.h"
#include "../peer_lexer.h"
#include "../qt_gbench_main.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace {

// ---- inputs ---------------------------------------------------------------

struct Lcg {
    unsigned s = 1;
    unsigned operator()() { return s = s * 1103515245u + 12345u, s >> 8; }
};

bool HasSize(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in && std::size_t(in.tellg()) >= bytes;
}

std::string MakePhp(std::size_t bytes) {
    const std::string path = "/tmp/qp-bench-open-20mb.php";
    if (HasSize(path, bytes)) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    Lcg r;
    std::size_t n = 0;
    out << "<?php\r\n";
    for (std::size_t line = 0; n < bytes; ++line) {
        char buf[256];
        int len;
        switch (line % 6) {
            case 0:
                len = std::snprintf(buf, sizeof buf, "function f%zu($a, $b = %u) {\r\n", line,
                                    r() % 100);
                break;
            case 1:
                len =
                    std::snprintf(buf, sizeof buf,
                                  "    $x = \"Wert $a: %u\" . strtoupper($b); // %u\r\n", r(), r());
                break;
            case 2:
                len = std::snprintf(buf, sizeof buf,
                                    "    if ($x == %u && isset($a['k%u'])) { return $x; }\r\n",
                                    r() % 999, r() % 50);
                break;
            case 3:
                len = std::snprintf(buf, sizeof buf,
                                    "    /* Kommentar %u */ echo '<td>' . $a . '</td>';\r\n", r());
                break;
            case 4:
                len = std::snprintf(buf, sizeof buf, "    return array(%u, %u, 'x%u');\r\n",
                                    r() % 7, r() % 9, r());
                break;
            default:
                len = std::snprintf(buf, sizeof buf, "}\r\n");
                break;
        }
        out.write(buf, len);
        n += std::size_t(len);
    }
    return path;
}

// With `utf8`, names and places hold umlauts, so the file is read as UTF-8.
std::string MakeSql(std::size_t bytes, bool utf8 = false) {
    const std::string path =
        "/tmp/qp-bench-open-" + std::to_string(bytes >> 20) + "mb" + (utf8 ? "-utf8" : "") + ".sql";
    if (HasSize(path, bytes)) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    Lcg r;
    std::size_t n = 0;
    const char* name = utf8 ? "M\xC3\xBCller" : "Name";
    const char* place = utf8 ? "G\xC3\xB6ttingen" : "Ort";
    for (std::size_t line = 0; n < bytes; ++line) {
        char buf[256];
        const int len = std::snprintf(buf, sizeof buf,
                                      "INSERT INTO kunden (id, name, ort, umsatz) VALUES (%zu, "
                                      "'%s %u', '%s %u', %u.%02u); -- %u\n",
                                      line, name, r() % 100000, place, r() % 5000, r() % 100000,
                                      r() % 100, r());
        out.write(buf, len);
        n += std::size_t(len);
    }
    return path;
}

std::string MakeJsLine(std::size_t bytes) {
    const std::string path = "/tmp/qp-bench-open-10mb-line.js";
    if (HasSize(path, bytes)) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    Lcg r;
    std::size_t n = 0;
    while (n < bytes) {
        char buf[256];
        const int len = std::snprintf(
            buf, sizeof buf,
            "var a%u=function(b,c){return b+c*%u;};if(a%u(1,2)>%u){x=\"s%u\";}else{y=[%u,%u];}",
            r() % 1000, r() % 100, r() % 1000, r() % 500, r(), r() % 10, r() % 10);
        out.write(buf, len);
        n += std::size_t(len);
    }
    return path;
}

// ---- measuring -------------------------------------------------------------

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string k;
    long v = 0;
    while (in >> k) {
        if (k == key) {
            in >> v;
            return v;
        }
    }
    return 0;
}

// Resets the peak resident size so that VmHWM covers only what follows.
// Memory an earlier case freed is handed back first: kept by the C library,
// it would serve this case without showing in its peak.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Records when a widget paints for the first time after arming.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Waits until the first paint is done and a posted event comes through: the
// window answers input again.
void WaitUntilAnswering(PaintWatch& watch) {
    struct Probe : QObject {
        bool seen = false;
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) seen = true;
            return QObject::event(e);
        }
    } probe;
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::postEvent(&probe, new QEvent(QEvent::User));
    while (!probe.seen) QApplication::processEvents();
}

struct Result {
    double seconds = 0;
    double peakMb = 0;  // above the resident size before the open
    double slowestScrollMs = 0;
    double firstKeyMs = 0;
    double peakAfterKeyMb = 0;
};

// Types one character at the caret (the start of the text after an open)
// and waits until the pane has painted it and answers again. Afterwards
// `length` must give the file's size and one (the files are ASCII or UTF-8
// without a byte order mark): the character arrived.
void TypeFirstKey(QWidget* pane, const std::string& file, const std::function<qsizetype()>& length,
                  PaintWatch& watch, long before, Result& r) {
    watch.painted = false;
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(pane, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(pane, &release);
    WaitUntilAnswering(watch);
    r.firstKeyMs = double(t.nsecsElapsed()) * 1e-6;
    r.peakAfterKeyMb = double(StatusKb("VmHWM:") - before) / 1024.0;
    if (length() != QFileInfo(QString::fromStdString(file)).size() + 1)
        std::fprintf(stderr, "the typed character did not arrive\n");
}

Result OpenInWindow(const std::string& file, bool scroll) {
    platform::ScopedDialogHooks scoped(OpenFileHooks(file));

    auto* w = StartQuillpad(QString());
    QApplication::processEvents();
    PaintWatch watch;
    w->synDoc->viewport()->installEventFilter(&watch);
    ResetPeak();
    const long before = StatusKb("VmRSS:");

    QElapsedTimer t;
    t.start();
    w->mnuOpenClick();
    WaitUntilAnswering(watch);
    Result r;
    r.seconds = double(t.nsecsElapsed()) * 1e-9;
    r.peakMb = double(StatusKb("VmHWM:") - before) / 1024.0;
    TypeFirstKey(
        w->synDoc, file, [w] { return w->synDoc->TextBytes().size(); }, watch, before, r);

    if (scroll) {
        // Page to the right through the long line and to its end; the worst
        // step tells whether the window freezes.
        QScrollBar* bar = platform::ScintillaOf(*w->synDoc).horizontalScrollBar();
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer step;
            step.start();
            bar->setValue(bar->value() + w->synDoc->viewport()->width());
            w->synDoc->viewport()->repaint();
            r.slowestScrollMs = std::max(r.slowestScrollMs, double(step.nsecsElapsed()) * 1e-6);
        }
        QElapsedTimer step;
        step.start();
        platform::ScintillaOf(*w->synDoc).SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        w->synDoc->viewport()->repaint();
        r.slowestScrollMs = std::max(r.slowestScrollMs, double(step.nsecsElapsed()) * 1e-6);
    }
    app::Ending = true;
    delete w;
    app::Ending = false;
    QApplication::processEvents();
    return r;
}

Result OpenInBareScintilla(const std::string& file) {
    auto* editor = new QsciScintilla;
    editor->resize(800, 600);
    editor->show();
    QApplication::processEvents();
    PaintWatch watch;
    editor->viewport()->installEventFilter(&watch);
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    // Coloured for its language, as Quillpad shows it.
    const std::unique_ptr<QsciLexer> lexer = PeerLexerFor(QString::fromStdString(file));
    if (lexer) editor->setLexer(lexer.get());
    QElapsedTimer t;
    t.start();
    QFile f(QString::fromStdString(file));
    if (f.open(QIODevice::ReadOnly)) editor->setText(QString::fromUtf8(f.readAll()));
    WaitUntilAnswering(watch);
    Result r;
    r.seconds = double(t.nsecsElapsed()) * 1e-9;
    r.peakMb = double(StatusKb("VmHWM:") - before) / 1024.0;
    TypeFirstKey(
        editor, file, [editor] { return qsizetype(editor->length()); }, watch, before, r);
    delete editor;
    QApplication::processEvents();
    return r;
}

void Report(benchmark::State& state, const Result& r, std::size_t bytes) {
    state.SetIterationTime(r.seconds);
    state.counters["peak_MB"] = r.peakMb;
    state.counters["peak_x_file"] = r.peakMb * 1024 * 1024 / double(bytes);
    if (r.slowestScrollMs > 0) state.counters["slowest_scroll_ms"] = r.slowestScrollMs;
    state.counters["first_key_ms"] = r.firstKeyMs;
    state.counters["peak_key_x_file"] = r.peakAfterKeyMb * 1024 * 1024 / double(bytes);
}

constexpr std::size_t kPhp = 20u << 20, kSql = 100u << 20, kSqlBig = 400u << 20, kJs = 10u << 20;

void BM_Quillpad_Php20MB(benchmark::State& state) {
    const std::string f = MakePhp(kPhp);
    for (auto _ : state) Report(state, OpenInWindow(f, false), kPhp);
}
void BM_Quillpad_Sql100MB(benchmark::State& state) {
    const std::string f = MakeSql(kSql);
    for (auto _ : state) Report(state, OpenInWindow(f, false), kSql);
}
void BM_Quillpad_Sql100MBUtf8(benchmark::State& state) {
    const std::string f = MakeSql(kSql, true);
    for (auto _ : state) Report(state, OpenInWindow(f, false), kSql);
}
void BM_BareQScintilla_Sql100MBUtf8(benchmark::State& state) {
    const std::string f = MakeSql(kSql, true);
    for (auto _ : state) Report(state, OpenInBareScintilla(f), kSql);
}
// Four times the size: the cost of opening must grow no faster than the file.
void BM_Quillpad_Sql400MB(benchmark::State& state) {
    const std::string f = MakeSql(kSqlBig);
    for (auto _ : state) Report(state, OpenInWindow(f, false), kSqlBig);
}
void BM_BareQScintilla_Sql400MB(benchmark::State& state) {
    const std::string f = MakeSql(kSqlBig);
    for (auto _ : state) Report(state, OpenInBareScintilla(f), kSqlBig);
}
void BM_Quillpad_JsOneLine10MB(benchmark::State& state) {
    const std::string f = MakeJsLine(kJs);
    for (auto _ : state) Report(state, OpenInWindow(f, true), kJs);
}
void BM_BareQScintilla_Php20MB(benchmark::State& state) {
    const std::string f = MakePhp(kPhp);
    for (auto _ : state) Report(state, OpenInBareScintilla(f), kPhp);
}
void BM_BareQScintilla_Sql100MB(benchmark::State& state) {
    const std::string f = MakeSql(kSql);
    for (auto _ : state) Report(state, OpenInBareScintilla(f), kSql);
}
void BM_BareQScintilla_JsOneLine10MB(benchmark::State& state) {
    const std::string f = MakeJsLine(kJs);
    for (auto _ : state) Report(state, OpenInBareScintilla(f), kJs);
}

QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Php20MB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Php20MB);
QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Sql100MB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Sql100MB);
QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Sql100MBUtf8);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Sql100MBUtf8);
QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Sql400MB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Sql400MB);
QP_ONE_SHOT_BENCHMARK(BM_Quillpad_JsOneLine10MB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_JsOneLine10MB);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunQtBenchmarks(argc, argv);
}
