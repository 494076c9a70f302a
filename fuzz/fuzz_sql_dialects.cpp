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

#include "highlighter_walk.h"
#include "highlighters/sql.h"

namespace {

// The protocol walk, and every SQL token is non-empty and painted.
std::vector<fuzzwalk::Token> Walk(hl::TSqlHighlighter& h, const std::string& line) {
    const std::vector<fuzzwalk::Token> tokens = fuzzwalk::Walk(h, line, 0);
    for (const fuzzwalk::Token& t : tokens) CHECK(t.length > 0 && t.attr != nullptr);
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static hl::TSqlHighlighter main;
    static hl::TSqlHighlighter check;
    const auto dialect =
        static_cast<hl::TSqlHighlighter::TSQLDialect>(data[0] % hl::TSqlHighlighter::kDialectCount);

    const std::vector<std::string> lines = fuzzwalk::SplitLines(data, size, 3);
    const std::size_t names = data[2] % 4 < lines.size() ? data[2] % 4 : lines.size();
    std::vector<std::string> tableNames(lines.begin(), lines.begin() + static_cast<long>(names));
    for (auto* h : {&main, &check}) {
        h->SetSQLDialect(dialect);
        if (h->TableNames() != tableNames) h->SetTableNames(tableNames);
    }

    std::uintptr_t range = data[1] % 4;
    for (std::size_t li = names; li < lines.size() && li < 256; ++li) {
        main.RestoreRange(range);
        const std::vector<fuzzwalk::Token> tokens = Walk(main, lines[li]);
        const std::uintptr_t after = main.SaveRange();
        CHECK(after <= 3);
        check.RestoreRange(range);
        CHECK(fuzzwalk::SameTokens(Walk(check, lines[li]), tokens));
        CHECK(check.SaveRange() == after);
        // Every identifier the scanner classified is classified the same by KeywordTest.
        for (const fuzzwalk::Token& t : tokens) {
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
