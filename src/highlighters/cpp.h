// C and C++: keywords (with one compiler family's extensions), preprocessor lines, strings and
// directives continued with a backslash, every C number form with malformed ones marked, and
// inline assembler statements and blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

enum class TCppTokenKind : int {
    Asm = 0,
    Comment = 1,
    Direc = 2,
    Identifier = 3,
    Key = 4,
    EndOfLine = 5,
    Number = 6,
    Space = 7,
    String = 8,
    Symbol = 9,
    Invalid = 10,
    Char = 11,
    Float = 12,
    Hex = 13,
    Octal = 14,
};
enum class TCppRangeState : std::uint8_t {
    NoRange = 0,
    InComment = 1,
    InCommentInAsm = 2,
    InCommentInAsmBlock = 3,
    InAsm = 4,
    InAsmBlock = 5,
    InDirectiveComment = 7,
    InMultiLineString = 10,
    InMultiLineDirective = 11,
};

class TCppHighlighter final : public TRangedHighlighter<TCppTokenKind, TCppRangeState> {
  public:
    // Largest keyword hash plus one: hashes from here on are never keywords.
    static constexpr int kKeywordTableSize = 207;

    TCppHighlighter();

    void AdvanceToken() override;
    // Inside assembler code every token but comments and spaces is reported as Asm.
    int TokenKindOf() const override;
    THighlighterAttributes* TokenAttribute() const override { return KindAttribute(TokenKindOf()); }

    // Keyword hash of the identifier run at the start of `word`.
    static int KeywordHash(std::string_view word);
    // The keywords, in alphabetical order.
    static std::span<const std::string_view> Keywords();

    THighlighterAttributes* AsmAttri() const { return KindAttribute(Kind::Asm); }
    THighlighterAttributes* InvalidAttri() const { return KindAttribute(Kind::Invalid); }
    THighlighterAttributes* CharAttri() const { return KindAttribute(Kind::Char); }
    THighlighterAttributes* FloatAttri() const { return KindAttribute(Kind::Float); }
    THighlighterAttributes* HexAttri() const { return KindAttribute(Kind::Hex); }
    THighlighterAttributes* OctalAttri() const { return KindAttribute(Kind::Octal); }
    THighlighterAttributes* DirecAttri() const { return KindAttribute(Kind::Direc); }

  private:
    void IdentifierProc();
    void NumberProc();
    void CharProc();
    void StringProc();
    void StringScan();
    void StringContinuation();
    void PreprocessorProc();
    void DirectiveScan();
    void DirectiveContinuation();
    void SlashProc();
    void CommentContinuation();
    void CommentScan();
    void DotProc();

    bool fAsmStart = false;  // the current token opened assembler code
};

}  // namespace hl
