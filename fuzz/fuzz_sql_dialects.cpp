// Feeds random lines to the SQL highlighter in every dialect, with a random table-name list:
// tokens are non-empty, contiguous and cover the line up to its NUL, EndOfLine repeats at the
// same place, and the saved range alone decides how the next line scans.
//
// Input: byte 0 picks the dialect, byte 1 the starting range, byte 2 how many of the first
// lines are table names; the rest is split at '\n' into lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "highlighters/sql.h"

namespace {

#define CHECK(cond)           \
    do {                      \
        if (!(cond)) {        \
            __builtin_trap(); \
        }                     \
    } while (0)

struct Token {
    int start;
    int length;
    int kind;
    bool operator==(const Token&) const = default;
};

std::vector<Token> Walk(hl::TSqlHighlighter& h, const std::string& line) {
    const int end = static_cast<int>(std::strlen(line.c_str()));
    std::vector<Token> tokens;
    h.StartLine(line.c_str(), 0);
    int expect = 0;
    while (!h.LineEnded()) {
        const int start = h.TokenStart();
        const int length = static_cast<int>(h.TokenText().size());
        CHECK(start == expect && length > 0 && start + length <= end);
        CHECK(h.TokenAttribute() != nullptr);
        tokens.push_back({start, length, h.TokenKindOf()});
        expect = start + length;
        h.AdvanceToken();
    }
    CHECK(expect == end && h.TokenStart() == end);
    h.AdvanceToken();
    CHECK(h.LineEnded() && h.TokenStart() == end);
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static hl::TSqlHighlighter main;
    static hl::TSqlHighlighter check;
    const auto dialect =
        static_cast<hl::TSqlHighlighter::TSQLDialect>(data[0] % hl::TSqlHighlighter::kDialectCount);

    std::vector<std::string> lines;
    std::size_t from = 3;
    for (std::size_t i = 3; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            lines.emplace_back(reinterpret_cast<const char*>(data) + from, i - from);
            from = i + 1;
        }
    }
    const std::size_t names = data[2] % 4 < lines.size() ? data[2] % 4 : lines.size();
    std::vector<std::string> tableNames(lines.begin(), lines.begin() + static_cast<long>(names));
    for (auto* h : {&main, &check}) {
        h->SetSQLDialect(dialect);
        if (h->TableNames() != tableNames) h->SetTableNames(tableNames);
    }

    std::uintptr_t range = data[1] % 4;
    for (std::size_t li = names; li < lines.size() && li < 256; ++li) {
        main.RestoreRange(range);
        const std::vector<Token> tokens = Walk(main, lines[li]);
        const std::uintptr_t after = main.SaveRange();
        CHECK(after <= 3);
        check.RestoreRange(range);
        CHECK(Walk(check, lines[li]) == tokens);
        CHECK(check.SaveRange() == after);
        // Every identifier the scanner classified is classified the same by KeywordTest.
        for (const Token& t : tokens) {
            using K = hl::TSqlHighlighter::TtkTokenKind;
            const auto kind = static_cast<K>(t.kind);
            if (kind == K::Key || kind == K::DataType || kind == K::Function)
                CHECK(main.KeywordTest(std::string_view(lines[li]).substr(
                    static_cast<std::size_t>(t.start), static_cast<std::size_t>(t.length))));
        }
        range = after;
    }
    return 0;
}
