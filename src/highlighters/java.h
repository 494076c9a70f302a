// Java highlighter: case-sensitive keywords, documentation comments ("/**") apart from ordinary
// ones, operators up to ">>>=", and characters that cannot appear in Java source.
#pragma once

#include <cstdint>

#include "highlighters/highlighter.h"

namespace hl {

enum class TJavaKind : int {
    Comment,
    Document,
    Identifier,
    Invalid,
    Key,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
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
