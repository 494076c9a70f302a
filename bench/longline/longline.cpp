// Working in a file of one very long line: how long does the window go
// without answering? A 5 ms timer pings the event loop while a script opens
// the file through the real window and then moves, types, deletes, pastes,
// selects and scrolls in it like a user; the longest gap between two pings
// (work plus the paint that follows it) is the figure, per phase and overall.
//
// Beside it the same script in a bare QScintilla pane of the same build, in
// the same font, filled the straightforward way (QString + setText).
//
// Files (generated deterministically into /tmp once): minified JavaScript of
// 10 MiB and 50 MiB on one line, with a few non-ASCII characters in strings.
// Runs on the offscreen platform unless DISPLAY selects an X server; both
// paint every update into a real backing store. With QP_BENCH_OPEN_ONLY set
// our window only opens the file (to profile the open alone).
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "../open_file_hooks.h"
#include "../qt_gbench_main.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace {

std::string MakeOneLineJs(std::size_t bytes) {
    const std::string path = "/tmp/qp-bench-longline-" + std::to_string(bytes >> 20) + "mib.js";
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in && std::size_t(in.tellg()) == bytes) return path;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    unsigned s = 7;
    auto next = [&s] { return s = s * 1103515245u + 12345u, s >> 8; };
    std::string text;
    text.reserve(bytes + 256);
    for (unsigned n = 0; text.size() < bytes; ++n) {
        char buf[256];
        const int len = std::snprintf(
            buf, sizeof buf,
            "var a%u=function(b,c){return b+c*%u;};if(a%u(1,2)>%u){x=\"%s%u\";}else{y=[%u,%u];}",
            next() % 1000, next() % 100, next() % 1000, next() % 500,
            n % 64 == 0 ? "Gr\xC3\xB6\xC3\x9F"
                          "e \xE2\x82\xAC"
                        : "s",
            next(), next() % 10, next() % 10);
        text.append(buf, std::size_t(len));
    }
    text.resize(bytes);
    out.write(text.data(), std::streamsize(text.size()));
    return path;
}

// The longest time between two fires of a 5 ms timer since the last Reset.
class Ping : public QObject {
  public:
    Ping() {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worstNs_ = std::max(worstNs_, now - lastNs_);
            lastNs_ = now;
        });
        timer_.start();
        Reset();
    }
    void Reset() {
        lastNs_ = clock_.nsecsElapsed();
        worstNs_ = 0;
    }
    double WorstMs() const { return std::max(worstNs_, clock_.nsecsElapsed() - lastNs_) * 1e-6; }

  private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 lastNs_ = 0;
    qint64 worstNs_ = 0;
};

// Lets the event loop run (pings, paints) for a while.
void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

using Step = std::function<void()>;

// One worst gap per phase: every step runs, then the loop idles so that the
// paint it caused happens inside the phase.
class Script {
  public:
    explicit Script(QsciScintilla* pane) : pane_(pane) {}

    // With QP_BENCH_STEPS set, each step's own worst gap goes to stderr, to
    // see which step of a phase is the slow one.
    void Phase(const char* name, const std::vector<Step>& steps, int idleMs = 80) {
        static const bool perStep = qEnvironmentVariableIsSet("QP_BENCH_STEPS");
        double worst = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ping_.Reset();
            steps[i]();
            Idle(idleMs);
            const double ms = ping_.WorstMs();
            if (perStep) std::fprintf(stderr, "  %s step %zu: %.1f ms\n", name, i + 1, ms);
            worst = std::max(worst, ms);
        }
        worst_[name] = std::max(worst_[name], worst);
    }

    Step Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [this, key, mods] { QTest::keyClick(pane_->viewport(), key, mods); };
    }
    Step Type(char c) {
        return [this, c] { QTest::keyClick(pane_->viewport(), c); };
    }
    Step ScrollTo(double fraction) {
        return [this, fraction] {
            QScrollBar* bar = pane_->horizontalScrollBar();
            bar->setValue(bar->minimum() + int((bar->maximum() - bar->minimum()) * fraction));
        };
    }
    Step ClickMiddle() {
        return [this] {
            QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {},
                              pane_->viewport()->rect().center());
        };
    }

    // Everything a user does in a long line, after the open.
    void Work() {
        pane_->setFocus();
        Phase("move", {Key(Qt::Key_End), Key(Qt::Key_Home), Key(Qt::Key_End, Qt::ControlModifier),
                       Key(Qt::Key_Home, Qt::ControlModifier), Key(Qt::Key_End), Key(Qt::Key_Left),
                       Key(Qt::Key_Left), Key(Qt::Key_Right), Key(Qt::Key_Home)});
        Phase("type",
              {Key(Qt::Key_End), Type('a'), Type('b'), Type('('), Type(')'), Type(';'),
               Key(Qt::Key_Home, Qt::ControlModifier), Type('x'), Type('y'), Type('z')},
              100);
        Phase("scroll",
              {ScrollTo(0.25), ScrollTo(0.5), ScrollTo(0.75), ScrollTo(1.0), ScrollTo(0.5)});
        Phase("type", {ClickMiddle(), Type('m'), Type('n'), Type('o')}, 100);
        Phase("delete", {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Delete),
                         Key(Qt::Key_End), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace)});
        Phase("paste", {[] { QApplication::clipboard()->setText(QStringLiteral("paste(1, 2);")); },
                        Key(Qt::Key_V, Qt::ControlModifier), Key(Qt::Key_Home),
                        Key(Qt::Key_V, Qt::ControlModifier)});
        Phase("select", {Key(Qt::Key_End, Qt::ShiftModifier), Key(Qt::Key_Home, Qt::ShiftModifier),
                         Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier),
                         Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_Right)});
        Phase("undo", {Key(Qt::Key_Z, Qt::ControlModifier), Key(Qt::Key_Z, Qt::ControlModifier)});
    }

    Ping ping_;
    std::map<std::string, double> worst_;

  private:
    QsciScintilla* pane_;
};

void Report(benchmark::State& state, const Script& script) {
    double worst = 0;
    for (const auto& [name, ms] : script.worst_) {
        state.counters[name + "_ms"] = ms;
        worst = std::max(worst, ms);
    }
    state.SetIterationTime(worst * 1e-3);
}

void RunInWindow(benchmark::State& state, std::size_t bytes) {
    const std::string file = MakeOneLineJs(bytes);
    for (auto _ : state) {
        platform::ScopedDialogHooks scoped(OpenFileHooks(file));

        auto* w = StartQuillpad(QString());
        w->resize(1000, 700);
        Idle(200);
        Script script(&platform::ScintillaOf(*w->synDoc));
        script.Phase("open", {[w] { w->mnuOpenClick(); }}, 500);
        if (!qEnvironmentVariableIsSet("QP_BENCH_OPEN_ONLY")) script.Work();
        Report(state, script);
        app::Ending = true;
        delete w;
        app::Ending = false;
        Idle(50);
    }
}

void RunInBarePane(benchmark::State& state, std::size_t bytes) {
    const std::string file = MakeOneLineJs(bytes);
    for (auto _ : state) {
        auto* editor = new QsciScintilla;
        editor->setUtf8(true);
        // The font of our pane, so that both measure the same text the same way.
        {
            platform::EditorControl ours(platform::EditorControl::Pane::Lower);
            QFont font(ours.editorFontFamily());
            font.setPointSizeF(ours.editorFontSize());
            editor->setFont(font);
        }
        editor->resize(1000, 700);
        editor->show();
        Idle(200);
        Script script(editor);
        script.Phase("open", {[&] {
                         QFile f(QString::fromStdString(file));
                         if (f.open(QIODevice::ReadOnly))
                             editor->setText(QString::fromUtf8(f.readAll()));
                     }},
                     500);
        script.Work();
        Report(state, script);
        delete editor;
        Idle(50);
    }
}

void BM_Quillpad_Line10MiB(benchmark::State& state) {
    RunInWindow(state, 10u << 20);
}
void BM_Quillpad_Line50MiB(benchmark::State& state) {
    RunInWindow(state, 50u << 20);
}
void BM_BareQScintilla_Line10MiB(benchmark::State& state) {
    RunInBarePane(state, 10u << 20);
}
void BM_BareQScintilla_Line50MiB(benchmark::State& state) {
    RunInBarePane(state, 50u << 20);
}

QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Line10MiB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Line10MiB);
QP_ONE_SHOT_BENCHMARK(BM_Quillpad_Line50MiB);
QP_ONE_SHOT_BENCHMARK(BM_BareQScintilla_Line50MiB);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunQtBenchmarks(argc, argv);
}
