// Object Pascal: case-insensitive keywords, some only in a context (property declarations,
// exports clauses), from a language version on or in package sources; "{$" directives; brace
// and parenthesis comments across lines; inline assembler blocks.
#pragma once

#include <cstdint>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

enum class TPascalTokenKind : int {
    Asm = 0,
    Comment = 1,
    Identifier = 2,
    Key = 3,
    EndOfLine = 4,
    Number = 5,
    Space = 6,
    String = 7,
    Symbol = 8,
    Unknown = 9,
    Float = 10,
    Hex = 11,
    Directive = 12,
    Char = 13,
};
enum class TPascalRangeState : std::uint8_t {
    InParenComment = 1,
    InParenCommentInAsm = 2,
    InAsm = 3,
    InBraceComment = 4,
    InBraceCommentInAsm = 5,
    InProperty = 6,
    InExports = 7,
    InDirective = 8,
    InDirectiveInAsm = 9,
    NoRange = 10,
};

class TPascalHighlighter final : public TRangedHighlighter<TPascalTokenKind, TPascalRangeState> {
  public:
    enum TDelphiVersion : int {
        dvDelphi1,
        dvDelphi2,
        dvDelphi3,
        dvDelphi4,
        dvDelphi5,
        dvDelphi6,
        dvDelphi7,
        dvDelphi8,
        dvDelphi2005,
    };

    // Hashes from here on are never keywords.
    static constexpr int kKeywordTableSize = 192;

    TPascalHighlighter();

    void AdvanceToken() override;
    // Inside assembler code every token but comments, spaces and directives is reported as Asm.
    int TokenKindOf() const override;
    THighlighterAttributes* TokenAttribute() const override { return KindAttribute(TokenKindOf()); }

    // The language version whose keywords and comment forms are recognised. Changing it asks
    // attached editors to rescan; Delphi 1 and 2 know no packages.
    TDelphiVersion DelphiVersion() const { return fDelphiVersion; }
    void SetDelphiVersion(TDelphiVersion value);
    // Whether "package", "contains" and "requires" are keywords.
    bool PackageSource() const { return fPackageSource; }
    void SetPackageSource(bool value);

    // Keyword hash of the letters at the start of `word`.
    static int KeywordHash(std::string_view word);

    THighlighterAttributes* AsmAttri() const { return KindAttribute(Kind::Asm); }
    THighlighterAttributes* DirectiveAttri() const { return KindAttribute(Kind::Directive); }
    THighlighterAttributes* FloatAttri() const { return KindAttribute(Kind::Float); }
    THighlighterAttributes* HexAttri() const { return KindAttribute(Kind::Hex); }
    THighlighterAttributes* CharAttri() const { return KindAttribute(Kind::Char); }

  private:
    void IdentifierProc();
    void NumberProc();
    void StringProc();
    void BraceContinuation();
    void ParenCommentScan();
    void ParenCommentContinuation();
    void OpenParenProc();

    TDelphiVersion fDelphiVersion = dvDelphi2005;
    bool fPackageSource = true;
    bool fAsmStart = false;  // the current token is the "asm" that opened assembler code
};

}  // namespace hl
