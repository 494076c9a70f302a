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

    THighlighterAttributes* CommentAttri() const { return fCommentAttri; }
    THighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
    THighlighterAttributes* KeyAttri() const { return fKeyAttri; }
    THighlighterAttributes* NumberAttri() const { return fNumberAttri; }
    THighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
    THighlighterAttributes* StringAttri() const { return fStringAttri; }
    THighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void IdentifierOrKeyword();
    void Delimited(unsigned char delimiter);

    THighlighterAttributes* fCommentAttri;
    THighlighterAttributes* fIdentifierAttri;
    THighlighterAttributes* fKeyAttri;
    THighlighterAttributes* fNumberAttri;
    THighlighterAttributes* fSpaceAttri;
    THighlighterAttributes* fStringAttri;
    THighlighterAttributes* fSymbolAttri;
};

}  // namespace hl
