// The peer: a QScintilla window that reads a file into a QString and sets it
// as its text, coloured by QScintilla's lexer for the file's language, then
// reports its first paint like Quillpad does.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "../peer_lexer.h"

namespace {

class FirstPaint : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_ && watched->isWidgetType()) {
            done_ = true;
            QTimer::singleShot(0, [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("first-paint %lld.%09ld\n", static_cast<long long>(ts.tv_sec),
                            ts.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new FirstPaint(&app));
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.resize(800, 600);
    std::unique_ptr<QsciLexer> lexer;
    if (argc > 1) {
        lexer = PeerLexerFor(QString::fromLocal8Bit(argv[1]));
        if (lexer) editor.setLexer(lexer.get());
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (f.open(QIODevice::ReadOnly)) editor.setText(QString::fromUtf8(f.readAll()));
    }
    editor.show();
    return app.exec();
}
