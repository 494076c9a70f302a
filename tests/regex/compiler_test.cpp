// Compiling: program bytes, compile errors with positions, start optimisations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/program.h"
#include "regex/regex_engine.h"
#include "support/regex_test_util.h"

namespace {

// Compares what the compiler makes of a pattern with exact expectations: program bytes, node
// listings, error fields and the hints that speed up a search. The table-driven suites feed rows
// of cases to one test body each, while the single tests cover damaged programs, class bitmaps,
// numeric limits and the reuse of an engine. The helpers and test bodies apply modifier letters
// before compiling, because the letters change which nodes come out. Engines are local to a helper
// call or test, so no setting leaks from one table row to the next. Node sizes and offsets are
// part of the expectations, so a change of program layout shows in several tables at once.
std::string Compile(const std::string& pattern, const std::string& letters = "") {
    TRegexEngine re;
    rxtest::ApplyLetters(re, letters);
    re.SetExpression(pattern);
    re.CompileExpression();
    return rxtest::Hex(re.Program());
}

struct ProgramCase {
    const char* pattern;
    // Modifier letters in the form ParseModifierLetters reads: letters after a minus are switched
    // off, as in "-g".
    const char* letters;
    // The whole program as rxtest::Hex prints it, two upper-case digits per byte with single
    // spaces between. The comparison is of text, so a row split over two string literals needs the
    // space at the end of the first part.
    const char* bytes;
};

class ProgramBytesTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramBytesTest, Exact) {
    EXPECT_EQ(Compile(GetParam().pattern, GetParam().letters), GetParam().bytes)
        << GetParam().pattern;
}

// The rows pin links and padding as well as opcodes. When the layout changes on purpose, derive
// new rows from the node structure and check them against kListings, rather than pasting whatever
// the compiler now prints.
const ProgramCase kPrograms[] = {
    {"abc", "", "D8 06 0E 00 00 00 08 09 00 00 00 61 62 63 00 00 00 00 00 00"},
    {"a*", "", "D8 06 11 00 00 00 0A 0C 00 00 00 08 00 00 00 00 61 00 00 00 00 00 00"},
    {"[abc]", "", "D8 06 0D 00 00 00 19 08 00 00 00 61 62 63 00 00 00 00 00"},
    // one member repeated, two members padded with the larger
    {"[a]", "", "D8 06 0D 00 00 00 19 08 00 00 00 61 61 61 00 00 00 00 00"},
    {"[^ca]", "", "D8 06 0D 00 00 00 1A 08 00 00 00 61 63 63 00 00 00 00 00"},
    {"a{2,3}", "",
     "D8 06 19 00 00 00 12 14 00 00 00 02 00 00 00 03 00 00 00 08 00 00 00 00 61 00 00 00 00 "
     "00 00"},
    {"(a|b)c", "",
     "D8 06 2E 00 00 00 28 05 00 00 00 06 0C 00 00 00 08 13 00 00 00 61 00 06 0C 00 00 00 08 "
     "07 00 00 00 62 00 37 05 00 00 00 08 07 00 00 00 63 00 00 00 00 00 00"},
    // x* over a group: branch, body, back link, second branch, empty
    {"(ab)*", "",
     "D8 06 30 00 00 00 06 21 00 00 00 28 05 00 00 00 06 0D 00 00 00 08 08 00 00 00 61 62 00 "
     "37 05 00 00 00 07 E4 FF FF FF 06 05 00 00 00 09 05 00 00 00 00 00 00 00 00"},
    // non-greedy repeat of a group: loop entry, body, loop node with its body offset
    {"(a)*?", "",
     "D8 06 31 00 00 00 17 1B 00 00 00 28 05 00 00 00 06 0C 00 00 00 08 07 00 00 00 61 00 37 "
     "05 00 00 00 21 11 00 00 00 00 00 00 00 FE FF FF 7F EA FF FF FF 00 00 00 00 00"},
    {"a|", "",
     "D8 06 0C 00 00 00 08 11 00 00 00 61 00 06 0A 00 00 00 09 05 00 00 00 00 00 00 00 00"},
    {"\\1", "i", "D8 06 0B 00 00 00 1D 06 00 00 00 01 00 00 00 00 00"},
    {"ab", "i", "D8 06 0D 00 00 00 14 08 00 00 00 61 62 00 00 00 00 00 00"},
};
INSTANTIATE_TEST_SUITE_P(Programs, ProgramBytesTest, ::testing::ValuesIn(kPrograms));

// The node structure each construct compiles to, as the program listing shows it.
struct ListingCase {
    const char* pattern;
    const char* letters;
    const char* listing;
};

// Renders the same bytes that Compile turns into hex, but through rx::Dump, which gets only a
// pointer and a size and so has to find each node from the bytes alone.
std::string Listing(const std::string& pattern, const std::string& letters) {
    TRegexEngine re;
    rxtest::ApplyLetters(re, letters);
    re.SetExpression(pattern);
    re.CompileExpression();
    return rx::Dump(re.Program().data(), re.Program().size());
}

class ProgramListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ProgramListingTest, Exact) {
    EXPECT_EQ(Listing(GetParam().pattern, GetParam().letters), GetParam().listing)
        << GetParam().pattern;
}

// The number before a node is its offset in the program and the arrow is the offset its link leads
// to. Offsets follow from the node sizes: Literal "ab" at 16 takes 5 bytes of node head, two
// letters and a NUL, so the next node is at 24. A FullSet adds 32 bytes to its head (16 to 53),
// and a braces node adds two 4-byte bounds (30 to 43). One changed node size therefore moves the
// later numbers in a listing.
const ListingCase kListings[] = {
    // greedy x+ over a group: body, then (back to the body | empty)
    {"(ab)+c", "",
     "    1  Branch -> 56\n"
     "    6  Open 1 -> 11\n"
     "   11  Branch -> 24\n"
     "   16  Literal \"ab\" -> 24\n"
     "   24  Close 1 -> 29\n"
     "   29  Branch -> 39\n"
     "   34  Back -> 6\n"
     "   39  Branch -> 44\n"
     "   44  Empty -> 49\n"
     "   49  Literal \"c\" -> 56\n"
     "   56  End\n"},
    // without g every repeat is lazy; one-character operands follow their repeat node
    {"a*b+?c??", "-g",
     "    1  Branch -> 50\n"
     "    6  StarNonGreedy -> 18\n"
     "   11  Literal \"a\"\n"
     "   18  PlusNonGreedy -> 30\n"
     "   23  Literal \"b\"\n"
     "   30  BracesNonGreedy {0,1} -> 50\n"
     "   43  Literal \"c\"\n"
     "   50  End\n"},
    // a counted repeat of a group is a loop with its body
    {"(a|b){2,}?", "",
     "    1  Branch -> 62\n"
     "    6  LoopEntry -> 45\n"
     "   11  Open 1 -> 16\n"
     "   16  Branch -> 28\n"
     "   21  Literal \"a\" -> 40\n"
     "   28  Branch -> 40\n"
     "   33  Literal \"b\" -> 40\n"
     "   40  Close 1 -> 45\n"
     "   45  LoopNonGreedy {2,} body 11 -> 62\n"
     "   62  End\n"},
    // anchors, word boundaries, back references and classes with i and m
    {"^\\b[x-z\\d]\\1$", "im",
     "    1  Branch -> 64\n"
     "    6  LineStart -> 11\n"
     "   11  WordBoundary -> 16\n"
     "   16  FullSet [0-9X-Zx-z] -> 53\n"
     "   53  BackRefCI \\1 -> 59\n"
     "   59  LineEnd -> 64\n"
     "   64  End\n"},
    // texts show quotes, backslashes and what is not printable as escapes; each escape is
    // a literal of its own, and an escaped NUL is stored as NUL NUL
    {"\\x00|\"\\xE4\\\\", "",
     "    1  Branch -> 13\n"
     "    6  Literal \"\\x00\" -> 39\n"
     "   13  Branch -> 39\n"
     "   18  Literal \"\\\"\" -> 25\n"
     "   25  Literal \"\\xE4\" -> 32\n"
     "   32  Literal \"\\\\\" -> 39\n"
     "   39  End\n"},
};
INSTANTIATE_TEST_SUITE_P(Listings, ProgramListingTest, ::testing::ValuesIn(kListings));

// Cuts or alters a copy of a good program and checks that the listing ends at the first thing it
// cannot lay out, keeping the lines before it. The intact program for "ab" has Branch at 1,
// Literal at 6 and End at 14.
TEST(Compiler, ListingOfDamagedPrograms) {
    TRegexEngine re;
    re.SetExpression("ab");
    re.CompileExpression();
    // A copy, since the bytes are overwritten below and the engine's own program should stay as
    // compiled.
    std::vector<uint8_t> p = re.Program();
    EXPECT_EQ(rx::Dump(p.data(), 0), "    0  not a program\n");
    // With 8 bytes the Branch at 1 to 5 is whole, but the Literal at 6 has only two of its bytes
    // left.
    EXPECT_EQ(rx::Dump(p.data(), 8), "    1  Branch -> 14\n    6  truncated\n");
    p[6] = 200;  // no opcode: the rest cannot be laid out
    EXPECT_EQ(rx::Dump(p.data(), p.size()), "    1  Branch -> 14\n    6  ? -> 14\n");
    // The first byte marks a valid program. Without it nothing is listed, not even the Branch that
    // is still intact.
    p[0] = 0;
    EXPECT_EQ(rx::Dump(p.data(), p.size()), "    0  not a program\n");
}

TEST(Compiler, ClassBitmaps) {
    // [abcd]: 4 members -> bitmap; [^abcd]: its complement over 0..255
    TRegexEngine re;
    re.SetExpression("[abcd]");
    re.CompileExpression();
    const auto& p = re.Program();
    // One marker byte, the Branch head, the class node head, the 32-byte bitmap and the End node.
    // The opcode of the class is thus at 1 + 5 = 6 and its bitmap starts at 11.
    ASSERT_EQ(p.size(), 1u + 5 + 5 + 32 + 5);
    EXPECT_EQ(p[6], TRegexEngine::OpFullSet);
    // Character c has bit c & 7 of byte c >> 3. 'a' to 'd' are 97 to 100, which gives byte 12 and
    // bits 1 to 4, so 0x1E.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[11 + i], i == 12 ? 0x1E : 0x00) << i;

    re.SetExpression("[^abcd]");
    re.CompileExpression();
    const auto& q = re.Program();
    // The exact inverse of the bitmap above: 0xFF - 0x1E = 0xE1 in byte 12, and full bytes
    // elsewhere.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(q[11 + i], i == 12 ? 0xE1 : 0xFF) << i;

    // with i, [a-c] gains A..C; \w stays as the word list says
    rxtest::ApplyLetters(re, "i");
    re.SetExpression("[a-c]");
    re.CompileExpression();
    // 0x41 is 65, so byte 8 and bit 1; three letters in a row set bits 1 to 3, which is 0x0E.
    EXPECT_EQ(re.Program()[11 + 8], 0x0E);   // 'A'..'C' = 0x41..0x43
    EXPECT_EQ(re.Program()[11 + 12], 0x0E);  // 'a'..'c'
    // Modifier i is still on here. The bare \w nevertheless holds just the two listed letters, in
    // the short form padded to three members.
    re.SetWordCharList("ab");
    re.SetExpression("\\w");
    re.CompileExpression();
    EXPECT_EQ(rxtest::Hex(re.Program()),
              "D8 06 0D 00 00 00 19 08 00 00 00 61 62 62 00 00 00 00 00");
    // Inside brackets the same \w gains A and B. That makes four members, one more than the short
    // form takes, so a bitmap is expected.
    re.SetExpression("[\\w]");
    re.CompileExpression();
    EXPECT_EQ(re.Program()[6], TRegexEngine::OpFullSet) << "inside a class, i adds the other case";
}

// The bounds follow the 5-byte head of the braces node at 6, as two little-endian 32-bit numbers
// in bytes 11 to 14 and 15 to 18.
TEST(Compiler, BracesBounds) {
    TRegexEngine re;
    re.SetExpression("a{3,}");
    re.CompileExpression();
    const auto& p = re.Program();
    ASSERT_EQ(p[6], TRegexEngine::OpBraces);
    // An open upper bound is stored as the large number 0x7FFFFFFE, so the node has the same size
    // with or without a maximum.
    EXPECT_EQ(rxtest::Hex({p.begin() + 11, p.begin() + 19}), "03 00 00 00 FE FF FF 7F");
    // Eight digits are still accepted, while kErrors has a nine-digit count that fails with 122.
    // 12345678 is 0xBC614E, stored low byte first, and a single count fills both bounds.
    re.SetExpression("a{12345678}");
    re.CompileExpression();
    EXPECT_EQ(rxtest::Hex({re.Program().begin() + 11, re.Program().begin() + 19}),
              "4E 61 BC 00 4E 61 BC 00");
}

struct ErrorCase {
    const char* pattern;
    const char* letters;
    int code;
    // Offset in the pattern where the compiler stood when it gave up. It also appears in the text
    // of the exception.
    int pos;
    const char* message;
};

class CompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Goes through Exec rather than CompileExpression, which also shows that a search compiles a
// pending expression and passes on the compile error.
TEST_P(CompileErrorTest, CodeMessageAndPosition) {
    const ErrorCase& c = GetParam();
    TRegexEngine re;
    rxtest::ApplyLetters(re, c.letters);
    re.SetExpression(c.pattern);
    // The second round uses the same engine without setting the expression again. It would catch a
    // half-built program left behind by the first failure and then taken for a finished one.
    for (int attempt = 0; attempt < 2; ++attempt) {  // a failed compilation fails again
        const ERegexEngine e = rxtest::ErrorOf([&] { re.Exec("abc"); });
        EXPECT_EQ(e.ErrorId, c.code) << c.pattern;
        EXPECT_EQ(e.ErrorPos, c.pos) << c.pattern;
        EXPECT_EQ(std::string(e.what()),
                  std::string(c.message) + " (pos " + std::to_string(c.pos) + ")");
        EXPECT_FALSE(re.Compiled());
        EXPECT_TRUE(re.Program().empty());
        EXPECT_EQ(re.ErrorOffset(), 0) << "offset only while compiling";
        // The code stays readable after the exception, although the offset has already gone back
        // to 0.
        EXPECT_EQ(re.LastError(), c.code);
    }
}

// The position may lie before or after the offending character, depending on the check. In "a**"
// the second star is at index 2 and 2 is reported; in "*a" the star is at index 0 but 1 is
// reported, because it has been consumed by then. Work out the position for a new row from the
// check that raises it.
const ErrorCase kErrors[] = {
    {"a)", "", 104, 1, "TRegexEngine(comp): ParseReg Unmatched ()"},
    {"(a", "", 103, 2, "TRegexEngine(comp): ParseReg Unmatched ()"},
    {"(((((((((((((((a)))))))))))))))", "", 102, 15, "TRegexEngine(comp): ParseReg Too Many ()"},
    {"a**", "", 107, 2, "TRegexEngine(comp): Nested *?+"},
    {"a+?+", "", 107, 3, "TRegexEngine(comp): Nested *?+"},
    {"a{2}*", "", 107, 4, "TRegexEngine(comp): Nested *?+"},
    {"a?{x", "", 107, 2, "TRegexEngine(comp): Nested *?+"},
    {"(a*)*", "", 106, 4, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"(a|)+", "", 106, 4, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"^*", "", 106, 1, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"^{2}", "", 106, 1, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"^{x", "", 106, 1, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"(a{0})+", "", 106, 6, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"ab *", "x", 106, 3, "TRegexEngine(comp): *+ Operand Could Be Empty"},
    {"*a", "", 115, 1, "TRegexEngine(comp): ?+*{ Follows Nothing"},
    {"a|?", "", 115, 3, "TRegexEngine(comp): ?+*{ Follows Nothing"},
    {"a{123456789}", "", 122, 11, "TRegexEngine(comp): BRACES Argument Too Big"},
    {"a{3,2}", "", 124, 6, "TRegexEngine(comp): BRACE Min Param Greater then Max"},
    {"(?#abc", "", 125, 6, "TRegexEngine(comp): Unclosed (?#Comment)"},
    {"(?z)", "", 127, 3, "TRegexEngine(comp): Urecognized Modifier"},
    {"(?:a)", "", 127, 3, "TRegexEngine(comp): Urecognized Modifier"},
    {"(?=a)", "", 127, 3, "TRegexEngine(comp): Urecognized Modifier"},
    {"(?i", "", 127, 3, "TRegexEngine(comp): Urecognized Modifier"},
    {"[z-a]", "", 109, 4, "TRegexEngine(comp): Invalid [] Range"},
    {"[a\\", "", 110, 3, "TRegexEngine(comp): Parse Atom Trailing \\"},
    {"[a-\\", "", 110, 4, "TRegexEngine(comp): Parse Atom Trailing \\"},
    {"\\x{100}", "", 112, 6, "TRegexEngine(comp): Hex Code After \\x Is Too Big"},
    {"\\x4", "", 111, 3, "TRegexEngine(comp): No Hex Code After \\x"},
    {"\\x", "", 111, 2, "TRegexEngine(comp): No Hex Code After \\x"},
    {"\\x{41", "", 111, 5, "TRegexEngine(comp): No Hex Code After \\x"},
    {"\\xg1", "", 108, 3, "TRegexEngine(comp): Bad Hex Digit"},
    {"\\x4g", "", 108, 4, "TRegexEngine(comp): Bad Hex Digit"},
    {"[", "", 113, 1, "TRegexEngine(comp): Unmatched []"},
    {"[^", "", 113, 2, "TRegexEngine(comp): Unmatched []"},
    {"[abc", "", 113, 4, "TRegexEngine(comp): Unmatched []"},
    {"a\\", "", 116, 2, "TRegexEngine(comp): Trailing \\"},
};
INSTANTIATE_TEST_SUITE_P(Errors, CompileErrorTest, ::testing::ValuesIn(kErrors));

// Fourteen is the highest group count that compiles; the fifteenth opening parenthesis fails with
// 102, as a row of kErrors shows.
TEST(Compiler, FourteenGroupsCompile) {
    std::string p;
    for (int i = 0; i < 14; ++i) p += "(a)";
    TRegexEngine re;
    re.SetExpression(p);
    ASSERT_TRUE(re.Exec(std::string(14, 'a')));
    EXPECT_EQ(re.LastGroupIndex(), 14);
    // Match positions count from 1, so the fourteenth group, which holds the last of 14 letters,
    // starts at 14.
    EXPECT_EQ(re.MatchStart(14), 14);
}

TEST(Compiler, EmptyExpression) {
    TRegexEngine re;
    // Code 1003 is not below 1000, so its text carries no position, unlike the compile errors
    // above.
    const ERegexEngine e = rxtest::ErrorOf([&] { re.CompileExpression(); });
    EXPECT_EQ(e.ErrorId, 1003);
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): Not Assigned Expression Property");
    re.SetExpression("a");
    ASSERT_TRUE(re.Exec("a"));
    // A successful search comes first on purpose: if clearing the expression kept the old program,
    // the next Exec would quietly match "a" again.
    re.SetExpression("");
    EXPECT_THROW(re.Exec("a"), ERegexEngine) << "the earlier program is gone";
    EXPECT_EQ(re.LastError(), 1003);
}

struct StartCase {
    const char* pattern;
    const char* letters;
    // The character a match has to begin with, or 0 if the compiler records none, as for
    // alternatives, groups and modifier i.
    int literalChar;
    bool anchored;
    // A literal that has to occur somewhere in the subject, or an empty string if none is
    // recorded.
    const char* required;
};

class StartOptimisationTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOptimisationTest, Fields) {
    const StartCase& c = GetParam();
    TRegexEngine re;
    rxtest::ApplyLetters(re, c.letters);
    re.SetExpression(c.pattern);
    re.CompileExpression();
    EXPECT_EQ(re.StartLiteralChar(), c.literalChar) << c.pattern;
    EXPECT_EQ(re.AnchoredAtStart(), c.anchored) << c.pattern;
    EXPECT_EQ(re.RequiredLiteral(), c.required) << c.pattern;
}

// The rows show how the hints exclude each other: "a.*bc" has a start character and so no required
// literal. Among several literals the longest is taken, and of two equally long ones the later, so
// ".*ab.*cd" gives "cd". With m, ^ can match after any line break and no longer anchors the
// search, whereas \A still does.
const StartCase kStarts[] = {
    {"abc", "", 'a', false, ""},        {"abc|d", "", 0, false, ""},
    {"(abc)", "", 0, false, ""},        {"abc", "i", 0, false, ""},
    {"^abc", "", 0, true, ""},          {"^abc", "m", 0, false, ""},
    {"\\Aabc", "m", 0, true, ""},       {".*foo.*barbaz", "", 0, false, "barbaz"},
    {".*ab.*cd", "", 0, false, "cd"},   {"a.*bc", "", 'a', false, ""},
    {"x*(ab)cde", "", 0, false, "cde"}, {".*AB", "i", 0, false, ""},
};
INSTANTIATE_TEST_SUITE_P(Starts, StartOptimisationTest, ::testing::ValuesIn(kStarts));

TEST(Compiler, StartCharSet) {
    // Turns the start set into a string in ascending character order, which is why the pattern k
    // with modifier i gives "Kk" and not "kK".
    auto members = [](const std::string& pattern, const std::string& letters = "") {
        TRegexEngine re;
        rxtest::ApplyLetters(re, letters);
        re.SetExpression(pattern);
        re.CompileExpression();
        std::string out;
        // Begins at 1, so NUL is left out of the result and "." comes to 255 members rather than
        // 256.
        for (int c = 1; c < 256; ++c)
            if ((re.StartCharSet()[c >> 3] >> (c & 7)) & 1) out += char(c);
        return out;
    };
    // A repeat that may match nothing lets the following character start a match too. x+ needs at
    // least one x, so y is missing in the next case.
    EXPECT_EQ(members("x*y"), "xy");
    EXPECT_EQ(members("x+y"), "x");
    EXPECT_EQ(members("a{0,2}b|c"), "abc");
    EXPECT_EQ(members("a{1,2}b"), "a");
    EXPECT_EQ(members("(a|bc)?d"), "abd");
    EXPECT_EQ(members("\\bk"), "k");
    EXPECT_EQ(members("k", "i"), "Kk");
    EXPECT_EQ(members("\\d"), "0123456789");
    EXPECT_EQ(members("(a)*?b"), "ab");
    EXPECT_EQ(members("(a){2}b"), "a");
    // An end anchor consumes nothing and nothing follows it, so no character is recorded.
    EXPECT_EQ(members("$"), "");
    EXPECT_EQ(members(".").size(), 255u);
    EXPECT_EQ(members("(a{0,3})*"), "a") << "a loop that can repeat nothing still terminates";
}

TEST(Compiler, ExpressionDiscardRules) {
    TRegexEngine re;
    // The length is passed because the constructor would otherwise stop at the NUL itself, and the
    // cut made by SetExpression would go untested.
    re.SetExpression(std::string("ab\0cd", 5));
    EXPECT_EQ(re.Expression(), "ab");
    re.CompileExpression();
    EXPECT_TRUE(re.Compiled());
    re.SetExpression("ab");
    EXPECT_TRUE(re.Compiled()) << "the same text keeps the program";
    re.SetExpression("abc");
    EXPECT_FALSE(re.Compiled());
    EXPECT_TRUE(re.Program().empty());
    re.CompileExpression();
    re.SetLinePairedSeparator("\r\n");
    EXPECT_TRUE(re.Compiled()) << "assigning the current pair changes nothing";
    // A different pair discards the program even though the expression is unchanged, so the next
    // search has to compile again.
    re.SetLinePairedSeparator("ab");
    EXPECT_FALSE(re.Compiled());
}

}  // namespace
