// JavaScript highlighter: reserved words, the names of the browser scripting objects
// (non-reserved keywords) and event handlers, all matched case-sensitively. Only block
// comments carry over to the next line.
#pragma once

#include <cstdint>

#include "highlighters/highlighter.h"

namespace hl {

enum class TJScriptKind : int {
    Comment = 0,
    Identifier = 1,
    Key = 2,
    EndOfLine = 3,
    Number = 4,
    Space = 5,
    String = 6,
    Symbol = 7,
    Unknown = 8,
    NonReservedKey = 9,
    Event = 10,
};
enum class TJScriptRange : std::uint8_t {
    NoRange = 0,
    InComment = 1,
};

class TJScriptHighlighter : public TWithLineEnd<TRangedHighlighter<TJScriptKind, TJScriptRange>> {
  public:
    TJScriptHighlighter();

    void AdvanceToken() override;

    THighlighterAttributes* NonReservedKeyAttri() const {
        return KindAttribute(Kind::NonReservedKey);
    }
    THighlighterAttributes* EventAttri() const { return KindAttribute(Kind::Event); }

  private:
    void Dispatch();
    void NumberRule();
    void StringRule();
    void CommentBody();
};

}  // namespace hl
