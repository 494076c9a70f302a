// Visual Basic highlighter: apostrophe comments, strings, date literals between '#', numbers,
// case-insensitive keywords and built-in functions. Every line scans on its own.
#pragma once

#include "highlighters/highlighter.h"

namespace hl {

enum class TVBKind : int {
    Comment = 0,
    Identifier = 1,
    Key = 2,
    EndOfLine = 3,
    Number = 4,
    Space = 5,
    String = 6,
    Symbol = 7,
    Unknown = 8,
};

class TVBHighlighter : public TLanguageHighlighter<TVBKind> {
  public:
    TVBHighlighter();

    void AdvanceToken() override;

  private:
    void OperatorToken();
    void Delimited(unsigned char delimiter);
};

}  // namespace hl
