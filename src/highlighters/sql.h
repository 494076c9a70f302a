// SQL in eight dialects: keywords from hashed word lists per dialect, comments (line, block and
// MySQL's conditional ones), strings that run across lines, delimited identifiers, variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "highlighters/highlighter.h"
#include "highlighters/keyword_hash.h"

namespace hl {

enum class TSqlTokenKind : int {
    Comment = 0,
    DataType = 1,
    DefaultPackage = 2,
    Exception = 3,
    Function = 4,
    Identifier = 5,
    Key = 6,
    EndOfLine = 7,
    Number = 8,
    Space = 9,
    PLSQL = 10,
    SQLPlus = 11,
    String = 12,
    Symbol = 13,
    TableName = 14,
    Unknown = 15,
    Variable = 16,
    ConditionalComment = 17,
    DelimitedIdentifier = 18,
};
enum class TSqlRangeState : std::uint8_t {
    NoRange = 0,
    InComment = 1,
    InString = 2,
    InConditionalComment = 3,
};

class TSqlHighlighter final : public TRangedHighlighter<TSqlTokenKind, TSqlRangeState> {
  public:
    enum TSQLDialect : int {
        sqlStandard,
        sqlInterbase6,
        sqlMSSQL7,
        sqlMySQL,
        sqlOracle,
        sqlSybase,
        sqlIngres,
        sqlMSSQL2K,
    };
    static constexpr int kDialectCount = 8;

    TSqlHighlighter();
    ~TSqlHighlighter() override;

    TCharSet IdentifierSet() const override;
    std::string SampleText() const override;
    bool KeywordTest(std::string_view word) override;
    void Assign(const TPersistent& source) override;

    void AdvanceToken() override;

    // The dialect decides the word lists, the character tables and a few scanning rules.
    // Changing it rebuilds the keyword table and asks attached editors to rescan.
    TSQLDialect SQLDialect() const { return fDialect; }
    void SetSQLDialect(TSQLDialect value);
    // "sqlSybase" or "Sybase" (any case) -> dialect; false for an unknown name.
    static bool DialectFromName(std::string_view name, TSQLDialect& dialect);
    static std::string_view DialectName(TSQLDialect dialect);

    // Names painted as table names unless they are keywords already. Every change rebuilds.
    const std::vector<std::string>& TableNames() const { return fTableNames; }
    void SetTableNames(std::vector<std::string> names);
    void AddTableName(std::string name);
    void ClearTableNames();

    // The keyword table, for inspection.
    const TKeywordHashList& Keywords() const { return fKeywords; }
    // Keyword hash of the leading identifier run of `word` with the current tables.
    int KeywordHash(std::string_view word) const;

    THighlighterAttributes* ConditionalCommentAttri() const {
        return KindAttribute(Kind::ConditionalComment);
    }
    THighlighterAttributes* DataTypeAttri() const { return KindAttribute(Kind::DataType); }
    THighlighterAttributes* DefaultPackageAttri() const {
        return KindAttribute(Kind::DefaultPackage);
    }
    THighlighterAttributes* DelimitedIdentifierAttri() const {
        return KindAttribute(Kind::DelimitedIdentifier);
    }
    THighlighterAttributes* ExceptionAttri() const { return KindAttribute(Kind::Exception); }
    THighlighterAttributes* FunctionAttri() const { return KindAttribute(Kind::Function); }
    THighlighterAttributes* PLSQLAttri() const { return KindAttribute(Kind::PLSQL); }
    THighlighterAttributes* SQLPlusAttri() const { return KindAttribute(Kind::SQLPlus); }
    THighlighterAttributes* TableNameAttri() const { return KindAttribute(Kind::TableName); }
    THighlighterAttributes* VariableAttri() const { return KindAttribute(Kind::Variable); }

  private:
    void RebuildKeywords();
    // Kind of the identifier at p (at most maxLen bytes); sets fToIdent and fStringLen.
    TtkTokenKind LookupIdentifier(const char* p, int maxLen);

    void IdentifierProc();
    void NumberProc();
    void StringProc();
    void DelimitedProc(char close);
    void MinusProc();
    void SlashProc();
    void CommentScan();
    void HashProc();
    void VariableProc();
    void ToLineEnd();

    TSQLDialect fDialect = sqlStandard;
    std::vector<std::string> fTableNames;
    TKeywordHashList fKeywords;
    const bool* fIdentTable = nullptr;         // scanner identifier table of the dialect
    const std::int32_t* fHashTable = nullptr;  // hash value table of the dialect
};

}  // namespace hl
