// Perl highlighter: reserved words and built-in functions, word operators, pragma modules and
// special variables (all case-sensitive), '#' comments, strings, numbers and operators of up
// to three characters. Every line scans on its own.
#pragma once

#include "highlighters/highlighter.h"

namespace hl {

enum class TPerlKind : int {
    Comment = 0,
    Identifier = 1,
    Key = 2,
    EndOfLine = 3,
    Number = 4,
    Operator = 5,
    Pragma = 6,
    Space = 7,
    String = 8,
    Symbol = 9,
    Invalid = 10,
    Variable = 11,
};

class TPerlHighlighter : public TWithLineEnd<TLanguageHighlighter<TPerlKind>> {
  public:
    TPerlHighlighter();

    void AdvanceToken() override;

    THighlighterAttributes* InvalidAttri() const { return KindAttribute(Kind::Invalid); }
    THighlighterAttributes* OperatorAttri() const { return KindAttribute(Kind::Operator); }
    THighlighterAttributes* PragmaAttri() const { return KindAttribute(Kind::Pragma); }
    THighlighterAttributes* VariableAttri() const { return KindAttribute(Kind::Variable); }

  private:
    void WordOrVariable();
    void NumberOrDot();
    void DoubleQuoted();
};

}  // namespace hl
