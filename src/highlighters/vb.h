// Visual Basic highlighter: apostrophe comments, strings, date literals between '#', numbers,
// case-insensitive keywords and built-in functions. Every line scans on its own.
#pragma once

#include "highlighters/highlighter.h"

namespace hl {

enum class TVBKind : int {
    Comment,
    Identifier,
    Key,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
};

class TVBHighlighter : public TLanguageHighlighter<TVBKind> {
  public:
    TVBHighlighter();

    void AdvanceToken() override;

  private:
    void Delimited(unsigned char delimiter);
};

}  // namespace hl
