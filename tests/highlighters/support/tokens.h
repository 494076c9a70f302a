// Test helpers: a line's tokens as (kind, text) pairs of one language's kind enum, with the
// protocol checks every language's tests make on the way, and the case tables and fixtures the
// languages' tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "highlighters/highlighter.h"

namespace hltest {

template <class Kind>
struct Tok {
    Kind kind;  // the reported kind
    std::string text;
    friend bool operator==(const Tok&, const Tok&) = default;
};

template <class Kind>
void PrintTo(const Tok<Kind>& t, std::ostream* os) {
    *os << "{" << static_cast<int>(t.kind) << ", \"" << t.text << "\"}";
}

// The mark that cuts a line into its expected tokens in the cases: "if¦ ¦x" is the line "if x"
// in the three tokens "if", " " and "x". A mark at either end or two marks in a row cut out an
// empty token ("¦&amp;" is an empty token before "&amp;").
inline constexpr std::string_view kCut = "¦";

// The line a cut line stands for.
inline std::string Uncut(std::string_view cut) {
    std::string line;
    for (std::size_t start = 0;;) {
        const std::size_t p = cut.find(kCut, start);
        line += cut.substr(start, p - start);
        if (p == std::string_view::npos) return line;
        start = p + kCut.size();
    }
}

// The tokens of a cut line, the pieces paired with the kinds in order. An empty line with no
// kinds has no tokens; a piece without a kind, or a kind without a piece, is written as a token
// that matches no scan.
template <class Kind>
std::vector<Tok<Kind>> CutTokens(std::string_view cut, const std::vector<Kind>& kinds) {
    std::vector<Tok<Kind>> tokens;
    if (cut.empty() && kinds.empty()) return tokens;
    std::size_t start = 0;
    for (Kind kind : kinds) {
        if (start > cut.size()) {
            tokens.push_back({kind, "<kind without a piece>"});
            continue;
        }
        const std::size_t p = std::min(cut.find(kCut, start), cut.size());
        tokens.push_back({kind, std::string(cut.substr(start, p - start))});
        start = p + kCut.size();
    }
    if (start <= cut.size())
        tokens.push_back({static_cast<Kind>(-1),
                          "<pieces without kinds: " + std::string(cut.substr(start)) + ">"});
    return tokens;
}

// Checks beyond contiguous, non-empty tokens that cover the line.
enum ScanChecks : unsigned {
    kCheckCover = 0,
    // EndOfLine has no attribute and stays put when advanced once more.
    kCheckEndOfLine = 1,
    // The range after the line is 0.
    kCheckNoRange = 2,
    // Tokens may be empty (HTML gives an empty text token before a reference).
    kAllowEmptyTokens = 4,
};

// Scans one line, from `from` when given (RestoreRange), else from the range the highlighter
// holds.
template <class Kind, class Range = int>
std::vector<Tok<Kind>> ScanTokens(hl::TCustomHighlighter& h, const std::string& line,
                                  std::type_identity_t<std::optional<Range>> from,
                                  unsigned checks = kCheckCover) {
    if (from) h.RestoreRange(static_cast<std::uintptr_t>(*from));
    h.StartLine(line.c_str(), 0);
    std::vector<Tok<Kind>> out;
    int expectedStart = 0;
    while (!h.LineEnded()) {
        EXPECT_EQ(h.TokenStart(), expectedStart) << line;
        if (!(checks & kAllowEmptyTokens)) {
            EXPECT_FALSE(h.TokenText().empty()) << line;
        }
        out.push_back({static_cast<Kind>(h.TokenKindOf()), std::string(h.TokenText())});
        expectedStart += static_cast<int>(h.TokenText().size());
        h.AdvanceToken();
        if (out.size() > line.size() + 1) break;
    }
    EXPECT_EQ(h.TokenStart(), static_cast<int>(line.size())) << line;
    if (checks & kCheckEndOfLine) {
        EXPECT_EQ(h.TokenAttribute(), nullptr);
        h.AdvanceToken();
        EXPECT_TRUE(h.LineEnded());
        EXPECT_EQ(h.TokenStart(), static_cast<int>(line.size()));
    }
    if (checks & kCheckNoRange) {
        EXPECT_EQ(h.SaveRange(), 0u);
    }
    return out;
}

// One line written cut into the tokens it gives from the cleared range, their kinds and the
// range it leaves (unset: the cleared range). `setting` is what a language's fixture applies
// before the scan (a dialect, the range to start from).
template <class Kind, class Range = int, class Setting = int>
struct LineCase {
    using KindType = Kind;
    using RangeType = Range;
    const char* name;
    std::string line;
    std::vector<Tok<Kind>> tokens;
    std::optional<Range> rangeAfter;
    Setting setting;

    LineCase(const char* name, std::string_view cut, const std::vector<Kind>& kinds,
             std::optional<Range> rangeAfter = std::nullopt, Setting setting = {})
        : name(name),
          line(Uncut(cut)),
          tokens(CutTokens(cut, kinds)),
          rangeAfter(rangeAfter),
          setting(setting) {}

    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

// Applies a case's setting before its scan: `Apply(h, setting)`, or nothing when Apply is
// nullptr.
template <auto Apply, class Highlighter, class Setting>
void ApplySetting(Highlighter& h, const Setting& setting) {
    if constexpr (!std::is_null_pointer_v<decltype(Apply)>) Apply(h, setting);
}

// The base of a case table's fixture: a new highlighter in its cleared range with the case's
// setting applied.
template <class Highlighter, class Case, auto Apply>
class CaseTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        h.ClearRange();
        cleared = h.SaveRange();
        ApplySetting<Apply>(h, this->GetParam().setting);
    }
    Highlighter h;
    std::uintptr_t cleared = 0;  // SaveRange in the cleared range
};

// The fixture of a language's LineCase table: each line is scanned with `Checks`.
template <class Highlighter, class Case, unsigned Checks, auto Apply = nullptr>
class LineTest : public CaseTest<Highlighter, Case, Apply> {
  protected:
    // Scans the case's line and checks its tokens and the range after it.
    void ExpectTokens() {
        const Case& c = this->GetParam();
        using Kind = typename Case::KindType;
        using Range = typename Case::RangeType;
        EXPECT_EQ((ScanTokens<Kind, Range>(this->h, c.line, std::nullopt, Checks)), c.tokens);
        const std::uintptr_t expected =
            c.rangeAfter ? static_cast<std::uintptr_t>(*c.rangeAfter) : this->cleared;
        EXPECT_EQ(this->h.SaveRange(), expected);
    }
};

// A setting for cases that start from the range they name (unset: NoRange).
template <class Range>
void StartFrom(hl::TCustomHighlighter& h, const std::optional<Range>& start) {
    h.RestoreRange(static_cast<std::uintptr_t>(start.value_or(Range::NoRange)));
}

// The value SaveRange gives for a range.
template <class Range>
constexpr std::uintptr_t Saved(Range r) {
    return static_cast<std::uintptr_t>(r);
}

// The range after the last scanned line.
template <class Range>
Range RangeOf(const hl::TCustomHighlighter& h) {
    return static_cast<Range>(h.SaveRange());
}

// A language's scan for its tests: one line's tokens from the given range (RestoreRange) with
// the checks the language's tests make on every line.
template <class Kind, class Range = void>
struct LanguageScan {
    unsigned checks = kCheckCover;
    std::vector<Tok<Kind>> operator()(hl::TCustomHighlighter& h, const std::string& line,
                                      Range from = Range::NoRange) const {
        return ScanTokens<Kind, Range>(h, line, from, checks);
    }
};

// A language without ranges: scans from the range the highlighter holds.
template <class Kind>
struct LanguageScan<Kind, void> {
    unsigned checks = kCheckCover;
    std::vector<Tok<Kind>> operator()(hl::TCustomHighlighter& h, const std::string& line) const {
        return ScanTokens<Kind>(h, line, std::nullopt, checks);
    }
};

// One line of a multi-line case, written cut into its tokens, their kinds and the range it
// leaves.
template <class Kind, class Range>
struct Step {
    using KindType = Kind;
    using RangeType = Range;
    std::string line;
    std::vector<Tok<Kind>> tokens;
    Range rangeAfter;

    Step(std::string_view cut, const std::vector<Kind>& kinds, Range rangeAfter = Range::NoRange)
        : line(Uncut(cut)), tokens(CutTokens(cut, kinds)), rangeAfter(rangeAfter) {}
};

// Scans the steps one after the other, the first from NoRange, each next one from the range the
// previous one left.
template <class Kind, class Range>
void ExpectSteps(const LanguageScan<Kind, Range>& scan, hl::TCustomHighlighter& h,
                 const std::vector<Step<Kind, Range>>& steps) {
    Range range = Range::NoRange;
    for (const auto& s : steps) {
        EXPECT_EQ(scan(h, s.line, range), s.tokens) << s.line;
        range = RangeOf<Range>(h);
        EXPECT_EQ(range, s.rangeAfter) << s.line;
    }
}

// Lines scanned one after the other as steps; `setting` is what a language's fixture applies
// before the first.
template <class Kind, class Range, class Setting = int>
struct MultiLineCase {
    using StepType = Step<Kind, Range>;
    const char* name;
    std::vector<StepType> steps;
    Setting setting{};

    friend void PrintTo(const MultiLineCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture of a language's MultiLineCase table: each line is scanned with `Checks`.
template <class Highlighter, class Case, unsigned Checks, auto Apply = nullptr>
class LinesTest : public CaseTest<Highlighter, Case, Apply> {
  protected:
    // Scans the case's steps one after the other.
    void ExpectSteps() {
        using Step = typename Case::StepType;
        using Scan = LanguageScan<typename Step::KindType, typename Step::RangeType>;
        hltest::ExpectSteps(Scan{Checks}, this->h, this->GetParam().steps);
    }
};

// A language's test vocabulary: its tokens, its scan of one line, its case tables and their
// fixtures, all with the same checks. `Range` is void for a language without ranges; `Apply`
// applies a case's `Setting` before the scan (nullptr: none).
template <class Highlighter, class Kind, class Range, unsigned Checks, class Setting = int,
          auto Apply = nullptr>
struct Language {
    using Tok = hltest::Tok<Kind>;
    using LineCase =
        hltest::LineCase<Kind, std::conditional_t<std::is_void_v<Range>, int, Range>, Setting>;
    using MultiLineCase = hltest::MultiLineCase<Kind, Range, Setting>;
    using LineTest = hltest::LineTest<Highlighter, LineCase, Checks, Apply>;
    using LinesTest = hltest::LinesTest<Highlighter, MultiLineCase, Checks, Apply>;
    static constexpr LanguageScan<Kind, Range> Scan{Checks};
    static Range RangeOf(const hl::TCustomHighlighter& h) { return hltest::RangeOf<Range>(h); }
};

// A parameterised test's name: the case's own.
inline constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// The highlighter's attributes, in their order, have these names and default styles.
template <std::size_t N>
void ExpectAttributes(const hl::TCustomHighlighter& h,
                      const std::pair<const char*, hl::TFontStyles> (&expected)[N]) {
    ASSERT_EQ(h.AttributeCount(), static_cast<int>(N));
    for (int i = 0; i < static_cast<int>(N); ++i) {
        EXPECT_EQ(h.AttributeAt(i)->Name(), expected[i].first);
        EXPECT_EQ(h.AttributeAt(i)->Style(), expected[i].second);
    }
}

// The first token of each text, scanned alone from the cleared range, is painted with the
// attribute it is paired with.
template <std::size_t N>
void ExpectPainted(hl::TCustomHighlighter& h,
                   const std::pair<const char*, hl::THighlighterAttributes*> (&painted)[N]) {
    for (const auto& [text, attr] : painted) {
        h.ClearRange();
        h.StartLine(text, 0);
        EXPECT_EQ(h.TokenAttribute(), attr) << text;
    }
}

// After SkipToLineEnd the next AdvanceToken ends the line at its length, with no attribute.
inline void ExpectSkipEndsLine(hl::TCustomHighlighter& h, const std::string& line) {
    h.StartLine(line.c_str(), 0);
    h.SkipToLineEnd();
    h.AdvanceToken();
    EXPECT_TRUE(h.LineEnded());
    EXPECT_EQ(h.TokenStart(), static_cast<int>(line.size()));
    EXPECT_EQ(h.TokenAttribute(), nullptr);
}

// The kinds (TokenKindOf) the lines give, scanned in order from ClearRange.
template <class Kind>
std::set<Kind> KindsSeen(hl::TCustomHighlighter& h, const std::vector<std::string>& lines) {
    std::set<Kind> kinds;
    h.ClearRange();
    for (const std::string& l : lines) {
        h.StartLine(l.c_str(), 0);
        for (; !h.LineEnded(); h.AdvanceToken()) kinds.insert(static_cast<Kind>(h.TokenKindOf()));
    }
    return kinds;
}

// Each word alone on a line is one token of the given kind.
template <class Scan, class Kind>
void ExpectWordsOfKind(const Scan& scan, hl::TCustomHighlighter& h, Kind kind,
                       std::initializer_list<const char*> words) {
    for (const char* word : words) {
        const auto toks = scan(h, word);
        ASSERT_EQ(toks.size(), 1u) << word;
        EXPECT_EQ(toks[0].kind, kind) << word;
    }
}

// In a language without ranges no state carries over: an empty line ends at once and a string
// left open on a line ends with it, whatever range is restored after it.
template <class Kind>
void ExpectLinesScanOnTheirOwn(const LanguageScan<Kind>& scan, hl::TCustomHighlighter& h,
                               Kind identifier, Kind string) {
    h.StartLine("", 0);
    EXPECT_TRUE(h.LineEnded());
    scan(h, "\"open");
    h.RestoreRange(5);
    EXPECT_EQ(scan(h, "x\""), (std::vector<Tok<Kind>>{{identifier, "x"}, {string, "\""}}));
    ExpectSkipEndsLine(h, "ab");
}

}  // namespace hltest
