// Visual Basic highlighter: apostrophe comments, strings, date literals between '#', numbers,
// case-insensitive keywords and built-in functions. Every line scans on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

class TVBHighlighter : public TCustomHighlighter {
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
    };

    static constexpr const char* kBuiltInFilter = "Visual Basic Files (*.bas)|*.bas";

    TVBHighlighter();

    const char* ClassName() const override { return "TVBHighlighter"; }

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool FilterIsCustom() const override { return DefaultFilter() != kBuiltInFilter; }
    std::string LanguageTitle() const override { return "Visual Basic"; }

    void AdvanceToken() override;
    bool LineEnded() const override { return fTokenKind == static_cast<int>(Kind::EndOfLine); }

    THighlighterAttributes* CommentAttri() const { return KindAttribute(Kind::Comment); }
    THighlighterAttributes* IdentifierAttri() const { return KindAttribute(Kind::Identifier); }
    THighlighterAttributes* KeyAttri() const { return KindAttribute(Kind::Key); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void IdentifierOrKeyword();
    void Delimited(unsigned char delimiter);
};

}  // namespace hl
