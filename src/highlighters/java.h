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

    THighlighterAttributes* CommentAttri() const { return fCommentAttri; }
    THighlighterAttributes* DocumentAttri() const { return fDocumentAttri; }
    THighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
    THighlighterAttributes* InvalidAttri() const { return fInvalidAttri; }
    THighlighterAttributes* KeyAttri() const { return fKeyAttri; }
    THighlighterAttributes* NumberAttri() const { return fNumberAttri; }
    THighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
    THighlighterAttributes* StringAttri() const { return fStringAttri; }
    THighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void Dispatch();
    void IdentifierOrKeyword();
    void NumberTail();
    void StringRule(unsigned char quote);
    void CommentBody();

    THighlighterAttributes* fCommentAttri;
    THighlighterAttributes* fDocumentAttri;
    THighlighterAttributes* fIdentifierAttri;
    THighlighterAttributes* fInvalidAttri;
    THighlighterAttributes* fKeyAttri;
    THighlighterAttributes* fNumberAttri;
    THighlighterAttributes* fSpaceAttri;
    THighlighterAttributes* fStringAttri;
    THighlighterAttributes* fSymbolAttri;
};

}  // namespace hl
