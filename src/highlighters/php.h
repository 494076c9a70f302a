// PHP highlighter: the whole text is taken as script (no switching at "<?php" / "?>").
// Knows keywords, variables (also those embedded in double-quoted strings), numbers, comments
// and operators. Strings and block comments carry over to the next line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

class TPhpHighlighter : public TCustomHighlighter {
  public:
    enum class Kind : int {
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
    enum class Range : std::uint8_t {
        NoRange = 0,
        InSingleQuotedString = 1,
        InDoubleQuotedString = 2,
        InComment = 3,
        InStringVariable = 4,
    };

    static constexpr const char* kBuiltInFilter =
        "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc";

    TPhpHighlighter();

    const char* ClassName() const override { return "TPhpHighlighter"; }

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool FilterIsCustom() const override { return DefaultFilter() != kBuiltInFilter; }
    std::string LanguageTitle() const override { return "PHP"; }

    void AdvanceToken() override;
    bool LineEnded() const override { return fTokenKind == static_cast<int>(Kind::EndOfLine); }
    std::uintptr_t SaveRange() const override { return fRange; }
    void RestoreRange(std::uintptr_t value) override {
        fRange = static_cast<std::uint8_t>(value & 0xFF);
    }
    void ClearRange() override { fRange = static_cast<std::uint8_t>(Range::NoRange); }

    THighlighterAttributes* CommentAttri() const { return KindAttribute(Kind::Comment); }
    THighlighterAttributes* IdentifierAttri() const { return KindAttribute(Kind::Identifier); }
    THighlighterAttributes* KeyAttri() const { return KindAttribute(Kind::Key); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }
    THighlighterAttributes* VariableAttri() const { return KindAttribute(Kind::Variable); }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void SetRange(Range r) { fRange = static_cast<std::uint8_t>(r); }
    void Dispatch();
    void IdentifierOrKeyword();
    void BlockCommentRest();
    void StringRule();
    void EmbeddedVariable();
    int BraceGroupEnd(int from) const;
    bool IsEscaped(int pos) const;
};

}  // namespace hl
