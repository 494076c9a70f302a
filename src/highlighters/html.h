// HTML: text between tags, tag names (known and unknown), attribute names and values,
// character references and comments.
#pragma once

#include <cstdint>

#include "highlighters/highlighter.h"

namespace hl {

enum class THtmlTokenKind : int {
    And = 0,
    Comment = 1,
    Identifier = 2,
    Key = 3,
    EndOfLine = 4,
    Space = 5,
    Symbol = 6,
    Text = 7,
    UndefKey = 8,
    Value = 9,
};
enum class THtmlRangeState : std::uint8_t {
    InEntity = 0,
    InComment = 1,
    InTagName = 2,
    InTag = 3,
    NoRange = 4,
    InTagValue = 6,
    InSingleQuotedValue = 7,
    InDoubleQuotedValue = 8,
};

class THtmlHighlighter : public TRangedHighlighter<THtmlTokenKind, THtmlRangeState> {
  public:
    THtmlHighlighter();

    void AdvanceToken() override;
    void RestoreRange(std::uintptr_t value) override;
    void ClearRange() override;

    // Number of keyword slots (hash values 0..250) and of named references.
    static constexpr int kMaxKeyHash = 250;
    static constexpr int kEntityCount = 249;

    THighlighterAttributes* AndAttri() const { return KindAttribute(Kind::And); }
    THighlighterAttributes* TextAttri() const { return KindAttribute(Kind::Text); }
    THighlighterAttributes* UndefKeyAttri() const { return KindAttribute(Kind::UndefKey); }
    THighlighterAttributes* ValueAttri() const { return KindAttribute(Kind::Value); }

  private:
    void Dispatch(unsigned char c);
    void QuoteProc();
    void ReferenceProc();
    void TagOpenProc();
    void WordProc();
    void TextProc();
    void CommentProc();
    void QuotedValueScan();
    int ClassifyTagName();

    int fEntityIndex = -1;  // named reference recognised by the text rule, -1 for none
};

}  // namespace hl
