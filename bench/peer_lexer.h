#pragma once
// The lexer a bare QScintilla peer colours a file with, chosen by the end of
// its name as Quillpad chooses its highlighter, so that the peer does the same
// job: show the text coloured for its language. QScintilla's HTML lexer also
// colours embedded PHP. Null where QScintilla has no lexer for the language.
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexersql.h>

#include <QFileInfo>
#include <QString>
#include <memory>

inline std::unique_ptr<QsciLexer> PeerLexerFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("php") || suffix == QLatin1String("html"))
        return std::make_unique<QsciLexerHTML>();
    if (suffix == QLatin1String("sql")) return std::make_unique<QsciLexerSQL>();
    if (suffix == QLatin1String("js")) return std::make_unique<QsciLexerJavaScript>();
    return nullptr;
}
