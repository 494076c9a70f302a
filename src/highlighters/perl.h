// Perl highlighter: reserved words and built-in functions, word operators, pragma modules and
// special variables (all case-sensitive), '#' comments, strings, numbers and operators of up
// to three characters. Every line scans on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

class TPerlHighlighter : public TCustomHighlighter {
  public:
    enum class Kind : int {
        Comment = 0,
        Identifier = 1,
        Key = 2,
        EndOfLine = 3,
        Number = 4,
        Operator = 5,
        Pragma = 6,
        Space = 7,
        String = 8,
        Symbol = 9,
        Invalid = 10,
        Variable = 11,
    };

    static constexpr const char* kBuiltInFilter = "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi";

    TPerlHighlighter();

    const char* ClassName() const override { return "TPerlHighlighter"; }

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool FilterIsCustom() const override { return DefaultFilter() != kBuiltInFilter; }
    std::string LanguageTitle() const override { return "Perl"; }

    void StartLine(const char* line, int lineIndex) override;
    void AdvanceToken() override;
    bool LineEnded() const override { return fTokenKind == static_cast<int>(Kind::EndOfLine); }

    THighlighterAttributes* CommentAttri() const { return KindAttribute(Kind::Comment); }
    THighlighterAttributes* IdentifierAttri() const { return KindAttribute(Kind::Identifier); }
    THighlighterAttributes* InvalidAttri() const { return KindAttribute(Kind::Invalid); }
    THighlighterAttributes* KeyAttri() const { return KindAttribute(Kind::Key); }
    THighlighterAttributes* NumberAttri() const { return KindAttribute(Kind::Number); }
    THighlighterAttributes* OperatorAttri() const { return KindAttribute(Kind::Operator); }
    THighlighterAttributes* PragmaAttri() const { return KindAttribute(Kind::Pragma); }
    THighlighterAttributes* SpaceAttri() const { return KindAttribute(Kind::Space); }
    THighlighterAttributes* StringAttri() const { return KindAttribute(Kind::String); }
    THighlighterAttributes* SymbolAttri() const { return KindAttribute(Kind::Symbol); }
    THighlighterAttributes* VariableAttri() const { return KindAttribute(Kind::Variable); }

  private:
    void SetKind(Kind k) { fTokenKind = static_cast<int>(k); }
    void WordOrVariable();
    void KeywordRun();
    void NumberOrDot();
    void DoubleQuoted();

    const unsigned char* fEnd;  // the NUL that ends fLine
};

}  // namespace hl
