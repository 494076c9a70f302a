// Cascading style sheets: selectors outside rule blocks, known and unknown property names
// inside them, values after ':' with numbers, colour codes and strings, and comments.
#pragma once

#include <cstdint>
#include <memory>

#include "highlighters/highlighter.h"
#include "highlighters/keyword_hash.h"

namespace hl {

enum class TCssTokenKind : int {
    Comment = 0,
    Property = 1,
    Key = 2,
    EndOfLine = 3,
    Space = 4,
    String = 5,
    Symbol = 6,
    Text = 7,
    UndefProperty = 8,
    Value = 9,
    Color = 10,
    Number = 11,
};
enum class TCssRangeState : std::uint8_t {
    InComment = 0,
    InRule = 2,
    NoRange = 3,
    InRuleAfterSemicolon = 4,
    InValue = 5,
};

class TCssHighlighter : public TRangedHighlighter<TCssTokenKind, TCssRangeState> {
  public:
    static constexpr int kMaxKeyHash = 258;

    TCssHighlighter();
    ~TCssHighlighter() override;

    void AdvanceToken() override;
    // Low byte: the range state. Inside a comment, bits 8..15 also carry the range the comment
    // returns to (stored xor NoRange, so a comment outside rules saves as the plain byte).
    std::uintptr_t SaveRange() const override;
    void RestoreRange(std::uintptr_t value) override;
    void ClearRange() override;

    const TKeywordHashList& Keywords() const { return *fKeywords; }

    THighlighterAttributes* PropertyAttri() const { return KindAttribute(Kind::Property); }
    THighlighterAttributes* UndefPropertyAttri() const {
        return KindAttribute(Kind::UndefProperty);
    }
    THighlighterAttributes* ColorAttri() const { return KindAttribute(Kind::Color); }
    THighlighterAttributes* TextAttri() const { return KindAttribute(Kind::Text); }
    THighlighterAttributes* ValueAttri() const { return KindAttribute(Kind::Value); }

    // The keyword hash of a word and the number of characters it takes.
    static int KeywordHash(const char* word, int* length);

  private:
    void Dispatch(unsigned char c);
    void SlashProc();
    void CommentProc();
    void SelectorProc();
    void WordProc();

    std::unique_ptr<TKeywordHashList> fKeywords;
    std::uint8_t fCommentReturn = static_cast<std::uint8_t>(TRangeState::NoRange);
};

}  // namespace hl
