// PHP highlighter: the whole text is taken as script (no switching at "<?php" / "?>").
// Knows keywords, variables (also those embedded in double-quoted strings), numbers, comments
// and operators. Strings and block comments carry over to the next line.
#pragma once

#include <cstdint>

#include "highlighters/highlighter.h"

namespace hl {

enum class TPhpKind : int {
    Comment = 0,
    Identifier = 1,
    Key = 2,
    EndOfLine = 3,
    Number = 4,
    Space = 5,
    String = 6,
    Symbol = 7,
    Unknown = 8,
    Variable = 9,
};
enum class TPhpRange : std::uint8_t {
    NoRange = 0,
    InSingleQuotedString = 1,
    InDoubleQuotedString = 2,
    InComment = 3,
    InStringVariable = 4,
};

class TPhpHighlighter : public TRangedHighlighter<TPhpKind, TPhpRange> {
  public:
    TPhpHighlighter();

    void AdvanceToken() override;

    THighlighterAttributes* VariableAttri() const { return KindAttribute(Kind::Variable); }

  private:
    void Dispatch();
    void BlockCommentRest();
    void StringRule();
    void EmbeddedVariable();
    int BraceGroupEnd(int from) const;
};

}  // namespace hl
