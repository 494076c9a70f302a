// Colours each language's benchmark input as a whole document, once through
// our editor control with its highlighter bridge and once in a plain
// QScintilla control with QScintilla's own lexer for the same language, in
// the same run. Prints one row per language: MB, our MB/s, the peer's MB/s and
// the ratio (ours / peer; above 1 means we are faster).
//
//   bench_colouring            QP_BENCH_MB=4 sets the input size, QP_BENCH_RUNS=3 the repeats
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "highlighters/languages.h"
#include "highlighters/sql.h"
#include "inputs.h"
#include "platform/editor_control.h"
#include "platform/highlighter_bridge.h"
#include "platform/scintilla_view.h"

namespace {

using S = QsciScintillaBase;

std::unique_ptr<QsciLexer> PeerLexer(std::string_view lang) {
    if (lang == "html" || lang == "php") return std::make_unique<QsciLexerHTML>();
    if (lang == "css") return std::make_unique<QsciLexerCSS>();
    if (lang == "js") return std::make_unique<QsciLexerJavaScript>();
    if (lang == "sql") return std::make_unique<QsciLexerSQL>();
    if (lang == "cpp") return std::make_unique<QsciLexerCPP>();
    if (lang == "java") return std::make_unique<QsciLexerJava>();
    if (lang == "pas") return std::make_unique<QsciLexerPascal>();
    if (lang == "perl") return std::make_unique<QsciLexerPerl>();
    return nullptr;  // no Visual Basic lexer in QScintilla
}

int Runs() {
    const char* r = std::getenv("QP_BENCH_RUNS");
    const int n = r ? std::atoi(r) : 3;
    return n > 0 ? n : 3;
}

// Best time in seconds of styling the whole document from scratch.
double BestOf(QsciScintilla& editor, const std::function<void()>& invalidate) {
    double best = 1e30;
    for (int i = 0; i < Runs(); ++i) {
        invalidate();
        QElapsedTimer t;
        t.start();
        editor.SendScintilla(S::SCI_COLOURISE, 0L, -1L);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::size_t target = bench::TargetBytes();
    std::printf("%-6s %8s %12s %12s %8s\n", "lang", "MB", "ours MB/s", "peer MB/s", "ratio");
    for (const hl::TLanguage& l : hl::Languages()) {
        std::string origin;
        const QByteArray text = QByteArray::fromStdString(bench::LanguageInput(l, target, &origin));
        const double mb = text.size() / 1e6;

        auto highlighter = l.Class.Create();
        if (auto* sql = dynamic_cast<hl::TSqlHighlighter*>(highlighter.get()))
            sql->SetSQLDialect(hl::TSqlHighlighter::sqlSybase);
        platform::EditorControl ours(platform::EditorControl::Pane::Lower);
        ours.SetTextBytes(text);
        platform::SetHighlighter(ours, highlighter.get());
        const double oursTime = BestOf(platform::ScintillaOf(ours), [&] {
            platform::ScintillaOf(ours).SendScintilla(S::SCI_CLEARDOCUMENTSTYLE);
            platform::BridgeOf(ours)->InvalidateAll();
        });

        double peerTime = 0;
        if (auto lexer = PeerLexer(l.Name)) {
            QsciScintilla peer;
            peer.setUtf8(true);
            peer.setLexer(lexer.get());
            peer.SendScintilla(S::SCI_CLEARALL);
            peer.SendScintilla(S::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                               text.constData());
            peerTime = BestOf(peer, [&] { peer.SendScintilla(S::SCI_CLEARDOCUMENTSTYLE); });
            peer.setLexer(nullptr);
        }
        platform::SetHighlighter(ours, nullptr);
        if (peerTime > 0)
            std::printf("%-6s %8.2f %12.1f %12.1f %8.2f\n", l.Name, mb, mb / oursTime,
                        mb / peerTime, peerTime / oursTime);
        else
            std::printf("%-6s %8.2f %12.1f %12s %8s\n", l.Name, mb, mb / oursTime, "-", "-");
        std::fflush(stdout);
    }
    return 0;
}
