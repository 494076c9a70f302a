// "&Alle Suchen" on a 2 MB input with 100,000 matches, measured through the real window:
// the search on its worker, the red marks, the repaint. The bare engine and PCRE2 find the
// same matches in the same run, so the share of the window's own work shows.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTextCursor>
#include <cstdlib>
#include <memory>
#include <string>

#include "../qt_gbench_main.h"
#include "platform/codepage.h"
#include "regex/regex_engine.h"
#include "tester/TestRE.h"
#include "tester/engine_text.h"

namespace {

// 25,000 lines times 4 matches give the 100,000 that MarkAllInWindow expects as literals in its
// status text and counter, so a change here must be carried over there.
constexpr int kLines = 25000;
constexpr int kMatchesPerLine = 4;
const char* const kExpression = "\\d+";

// 25,000 lines of 80 characters (2,025,000 with the line breaks), four numbers per line.
QString Input() {
    QString text;
    // Four pieces of 20 characters each (the number always has five digits) plus the line break
    // make 81.
    text.reserve(kLines * 81);
    for (int line = 0; line < kLines; ++line) {
        for (int k = 0; k < kMatchesPerLine; ++k) {
            text += QStringLiteral("abcde fghij %1 kl")
                        .arg((line * kMatchesPerLine + k) % 90000 + 10000);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

std::string Subject() {
    // U+2029 is the separator QTextDocument puts between paragraphs, so both engines search line
    // breaks in that form instead of '\n'.
    return tester::TEngineText::FromRaw(Input().replace(QLatin1Char('\n'), QChar(0x2029)), true)
        .Bytes();
}

void MarkAllInWindow(benchmark::State& state) {
    tester::TfmTestRE w;
    w.show();
    w.edRegExpr->setPlainText(QString::fromLatin1(kExpression));
    w.edInputString->setPlainText(Input());
    // Showing the window and laying out the text happen here, before the timed loop.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // The click can return while the search is still running, so the events are pumped until
        // SearchRunning turns false.
        w.Button4Click();
        while (w.SearchRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();  // the repaint of the marks
        state.PauseTiming();
        // A round counts only if the window reports the full number of matches; otherwise the
        // benchmark ends with the status text as its error.
        if (w.StatusPanel1->text() != QStringLiteral("100000 mal gefunden.")) {
            state.SkipWithError(qPrintable(w.StatusPanel1->text()));
            break;
        }
        // Typing removes the marks, so that every round starts from an unmarked text.
        QTextCursor c(w.edInputString->document());
        // A new cursor stands at position 0; the x goes in there and out again, which leaves the
        // text and its matches as they were.
        c.insertText(QStringLiteral("x"));
        c.deletePreviousChar();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["matches"] = 100000;
}
// Real time, because CPU time of the main thread would leave out the work of the search thread.
BENCHMARK(MarkAllInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void EngineFindAll(benchmark::State& state) {
    const std::string subject = Subject();
    TRegexEngine re;
    re.SetExpression(kExpression);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (bool more = re.Exec(subject); more; more = re.ExecNext()) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(subject.size()));
}
BENCHMARK(EngineFindAll)->Unit(benchmark::kMillisecond);

void Pcre2FindAll(benchmark::State& state) {
    const std::string subject = Subject();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Compiled once outside the loop, so the rounds time matching alone.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kExpression),
                                     PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        PCRE2_SIZE at = 0;
        while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), at,
                           0, md, nullptr) > 0) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            ++count;
            // The next search starts at the end of this match, so {12, 17} continues at 17; an
            // empty match moves one further, or the loop would find it forever.
            at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(subject.size()));
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}
BENCHMARK(Pcre2FindAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunQtBenchmarks(argc, argv);
}
