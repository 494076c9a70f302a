// Java highlighter: case-sensitive keywords, documentation comments ("/**") apart from ordinary
// ones, operators up to ">>>=", and characters that cannot appear in Java source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

class TJavaHighlighter : public TCustomHighlighter {
  public:
    enum class Kind : int {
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
    enum class Range : std::uint8_t {
        InComment = 1,
        InDocument = 2,
        NoRange = 3,
    };

    static constexpr const char* kBuiltInFilter = "Java Files (*.java)|*.java";

    TJavaHighlighter();

    const char* ClassName() const override { return "TJavaHighlighter"; }

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool FilterIsCustom() const override { return DefaultFilter() != kBuiltInFilter; }
    std::string LanguageTitle() const override { return "Java"; }

    void AdvanceToken() override;
    bool LineEnded() const override { return fTokenKind == static_cast<int>(Kind::EndOfLine); }
    std::uintptr_t SaveRange() const override { return fRange; }
    void RestoreRange(std::uintptr_t value) override {
        fRange = static_cast<std::uint8_t>(value & 0xFF);
    }
    void ClearRange() override { fRange = static_cast<std::uint8_t>(Range::NoRange); }

    THighlighterAttributes* CommentAttri() const { return KindAttribute(Kind::Comment); }
    THighlighterAttributes* DocumentAttri() const { return KindAttribute(Kind::Document); }
    THighlighterAttributes* IdentifierAttri() const { return KindAttribute(Kind::Identifier); }
    THighlighterAttributes* InvalidAttri() const { return KindAttribute(Kind::Invalid); }
    THighlighterAttributes* KeyAttri() const { return KindAttribute(Kind::Key); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void Dispatch();
    void IdentifierOrKeyword();
    void NumberTail();
    void StringRule(unsigned char quote);
    void CommentBody();
};

}  // namespace hl
