// JavaScript highlighter: reserved words, the names of the browser scripting objects
// (non-reserved keywords) and event handlers, all matched case-sensitively. Only block
// comments carry over to the next line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

class TJScriptHighlighter : public TCustomHighlighter {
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
        NonReservedKey = 9,
        Event = 10,
    };
    enum class Range : std::uint8_t {
        NoRange = 0,
        InComment = 1,
    };

    static constexpr const char* kBuiltInFilter = "Javascript Files (*.js)|*.js";

    TJScriptHighlighter();

    const char* ClassName() const override { return "TJScriptHighlighter"; }

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool FilterIsCustom() const override { return DefaultFilter() != kBuiltInFilter; }
    std::string LanguageTitle() const override { return "JavaScript"; }

    void StartLine(const char* line, int lineIndex) override;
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
    THighlighterAttributes* NonReservedKeyAttri() const {
        return KindAttribute(Kind::NonReservedKey);
    }
    THighlighterAttributes* EventAttri() const { return KindAttribute(Kind::Event); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void Dispatch();
    void IdentifierOrKeyword();
    void NumberRule();
    void StringRule();
    void CommentBody();

    const unsigned char* fEnd;  // the NUL that ends fLine
};

}  // namespace hl
