// Java highlighter: case-sensitive keywords, documentation comments ("/**") apart from ordinary
// ones, operators up to ">>>=", and characters that cannot appear in Java source.
#pragma once

#include <cstdint>

#include "highlighters/highlighter.h"

namespace hl {

enum class TJavaKind : int {
    Comment = 0,
    Document = 1,
    Identifier = 2,
    Invalid = 3,
    Key = 4,
    EndOfLine = 5,
    Number = 6,
    Space = 7,
    String = 8,
    Symbol = 9,
    Unknown = 10,
};
// NoRange is 3, not 0: the value 0 never comes out of SaveRange.
enum class TJavaRange : std::uint8_t {
    InComment = 1,
    InDocument = 2,
    NoRange = 3,
};

class TJavaHighlighter : public TRangedHighlighter<TJavaKind, TJavaRange> {
  public:
    TJavaHighlighter();

    void AdvanceToken() override;

    THighlighterAttributes* DocumentAttri() const { return KindAttribute(Kind::Document); }
    THighlighterAttributes* InvalidAttri() const { return KindAttribute(Kind::Invalid); }

  private:
    void Dispatch();
    void NumberTail();
    void StringRule(unsigned char quote);
    void CommentBody();
};

}  // namespace hl
