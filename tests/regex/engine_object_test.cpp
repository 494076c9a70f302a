// The engine object: modifiers, settings, case mapping, error texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "regex/regex_engine.h"
#include "support/regex_test_util.h"

namespace {

// Checks the settings of an engine and the texts and codes it reports, without looking at compiled
// programs. Modifiers are reached in three ways, by number, by letter string and as a bit mask,
// and the tests hold these views against each other. Rejected settings have to raise an error or
// return false and leave the old value in place. The last tests stop searches through an atomic
// flag that the engine reads by pointer, so the flag has to live as long as searches use it.
TEST(EngineObject, Defaults) {
    TRegexEngine re;
    // The bits are i = 1, r = 2, s = 4, g = 8, m = 16 and x = 32, so 14 means r, s and g.
    // ReadModifier numbers them 1 to 6 in the same order.
    EXPECT_EQ(re.Modifiers(), 14u);
    EXPECT_EQ(re.ModifierStr(), "rsg-imx");
    const bool expected[] = {false, true, true, true, false, false};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(re.ReadModifier(n), expected[n - 1]) << n;
    EXPECT_EQ(re.SpaceCharList(), std::string(" \t\n\r\f"));
    EXPECT_EQ(re.WordCharList(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    EXPECT_EQ(re.LineBreakChars(), "\r\n");
    EXPECT_EQ(re.LinePairedSeparator(), "\r\n");
    EXPECT_TRUE(re.Expression().empty());
    EXPECT_FALSE(re.HasInputString());
    EXPECT_EQ(re.ErrorOffset(), 0);
}

TEST(EngineObject, ReadAndWriteModifiers) {
    TRegexEngine re;
    re.WriteModifier(1, true);
    re.WriteModifier(3, false);
    re.WriteModifier(6, true);
    // From the default 14, i adds 1, s takes away 4 and x adds 32, which makes 43.
    EXPECT_EQ(re.Modifiers(), 1u | 2u | 8u | 32u);
    EXPECT_EQ(re.ModifierStr(), "irgx-sm");
    // Both neighbours of the valid range 1 to 6 and a negative number, which must not end up as a
    // shift count.
    for (int bad : {0, 7, -1}) {
        const ERegexEngine e = rxtest::ErrorOf([&] { re.WriteModifier(bad, true); });
        EXPECT_EQ(e.ErrorId, 1013) << bad;
        EXPECT_STREQ(e.what(), "Unknown error");
        EXPECT_THROW(re.ReadModifier(bad), ERegexEngine);
    }
    EXPECT_TRUE(re.SetModifierStr("-x"));
    EXPECT_FALSE(re.ReadModifier(6));
    // The m is valid and stands before the bad letter, so this catches a setter that applies
    // letters one by one. ParseModifierLetters itself does leave such partial results in its
    // argument.
    EXPECT_FALSE(re.SetModifierStr("mq"));
    EXPECT_FALSE(re.ReadModifier(5)) << "a rejected letter string changes nothing";
}

TEST(EngineObject, ParseModifierLetters) {
    struct Case {
        const char* letters;
        uint32_t before;
        bool ok;
        uint32_t after;
    };
    // Letters work from left to right, in either case, and a minus holds for the letters after it.
    // For "i-s!g" from 12, i gives 13, minus s gives 9, and the unknown sign ends parsing there
    // with false, so g is not reached.
    const Case cases[] = {
        {"", 14, true, 14},       {"i", 0, true, 1},       {"I", 0, true, 1},
        {"-i", 1, true, 0},       {"i-s", 4, true, 1},     {"irsgmx", 0, true, 63},
        {"-irsgmx", 63, true, 0}, {"x-ix", 1, true, 0},    {"iq", 0, false, 1},
        {"q", 0, false, 0},       {"i-s!g", 12, false, 9}, {"-", 5, true, 5},
        {"M-G", 8, true, 16},
    };
    for (const Case& c : cases) {
        uint32_t bits = c.before;
        EXPECT_EQ(TRegexEngine::ParseModifierLetters(c.letters, bits), c.ok) << c.letters;
        EXPECT_EQ(bits, c.after) << c.letters;
    }
}

TEST(EngineObject, LinePairedSeparator) {
    TRegexEngine re;
    // Wrong lengths and doubled characters fail alike; the empty string is valid and switches the
    // pair off.
    for (const char* bad : {"aa", "a", "abc", "\r\r"}) {
        const ERegexEngine e = rxtest::ErrorOf([&] { re.SetLinePairedSeparator(bad); });
        EXPECT_EQ(e.ErrorId, 128) << bad;
        EXPECT_STREQ(e.what(),
                     "TRegexEngine(comp): LinePairedSeparator must countain two different "
                     "chars or no chars at all (pos 0)");
    }
    EXPECT_EQ(re.LinePairedSeparator(), "\r\n") << "a rejected pair keeps the old one";
    re.SetLinePairedSeparator("\n\r");
    EXPECT_EQ(re.LinePairedSeparator(), "\n\r");
    re.SetLinePairedSeparator("");
    EXPECT_EQ(re.LinePairedSeparator(), "");
}

TEST(EngineObject, DefaultFlipCaseCodePage1252) {
    // Most letter pairs lie 0x20 apart, but the table holds the exceptions: 0xD7 and 0xF7 have
    // that distance without being letters, 0xFF pairs with 0x9F and not with 0xDF, and 0x9A lies
    // only 0x10 from 0x8A. Characters without a partner on the page come back unchanged.
    const std::pair<unsigned char, unsigned char> cases[] = {
        {'a', 'A'},   {'A', 'a'},   {'z', 'Z'},   {'1', '1'},   {0xE4, 0xC4}, {0xC4, 0xE4},
        {0xF6, 0xD6}, {0xFC, 0xDC}, {0xDF, 0xDF}, {0xF7, 0xF7}, {0xD7, 0xD7}, {0x9A, 0x8A},
        {0x8C, 0x9C}, {0xFF, 0x9F}, {0x9F, 0xFF}, {0x00, 0x00}, {0xB5, 0xB5},
    };
    for (auto [in, out] : cases) EXPECT_EQ(TRegexEngine::DefaultFlipCase(in), out) << int(in);
}

TEST(EngineObject, ErrorTexts) {
    // The messages are compared letter by letter, so any rewording, even of spelling, has to be
    // made here as well.
    TRegexEngine re;
    EXPECT_EQ(re.ErrorText(0), "No errors");
    EXPECT_EQ(re.ErrorText(101), "TRegexEngine(comp): Regexp Too Big");
    EXPECT_EQ(re.ErrorText(105), "TRegexEngine(comp): ParseReg Junk On End");
    EXPECT_EQ(re.ErrorText(114), "TRegexEngine(comp): Internal Urp");
    EXPECT_EQ(re.ErrorText(119), "TRegexEngine(comp): RarseAtom Internal Disaster");
    EXPECT_EQ(re.ErrorText(126),
              "TRegexEngine(comp): Complex braces and non-greedy operators are not enabled");
    EXPECT_EQ(re.ErrorText(1000), "TRegexEngine(exec): RegRepeat Called Inappropriately");
    EXPECT_EQ(re.ErrorText(1001), "TRegexEngine(exec): MatchPrim Memory Corruption");
    EXPECT_EQ(re.ErrorText(1002), "TRegexEngine(exec): MatchPrim Corrupted Pointers");
    EXPECT_EQ(re.ErrorText(1004), "TRegexEngine(exec): Corrupted Program");
    EXPECT_EQ(re.ErrorText(1008), "TRegexEngine(exec): GetInputString Without InputString");
    EXPECT_EQ(re.ErrorText(1011), "TRegexEngine(dump): Corrupted Opcode");
    EXPECT_EQ(re.ErrorText(1013), "Unknown error");
    EXPECT_EQ(re.ErrorText(1015), "TRegexEngine(exec): Loop Without LoopEntry !");
    EXPECT_EQ(re.ErrorText(42), "Unknown error");
    // codes below 1000 carry the position, the others do not
    EXPECT_STREQ(rxtest::ErrorOf([&] { re.RaiseError(101); }).what(),
                 "TRegexEngine(comp): Regexp Too Big (pos 0)");
    // From 1000 upwards the position is left out of the text, though the ErrorPos field is still
    // there and 0.
    const ERegexEngine e = rxtest::ErrorOf([&] { re.RaiseError(1004); });
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): Corrupted Program");
    EXPECT_EQ(e.ErrorPos, 0);
}

// A derived engine can reword its messages.
class GermanEngine : public TRegexEngine {
  public:
    std::string ErrorText(int code) const override {
        // Other codes go to the base class, so only the wording of 113 changes. The engine adds
        // the position itself, and an override must not include it.
        return code == 113 ? "Klasse ohne ]" : TRegexEngine::ErrorText(code);
    }
};

TEST(EngineObject, ErrorTextIsVirtual) {
    GermanEngine re;
    re.SetExpression("[ab");
    const ERegexEngine e = rxtest::ErrorOf([&] { re.CompileExpression(); });
    EXPECT_STREQ(e.what(), "Klasse ohne ] (pos 3)");
}

}  // namespace

// A search on another thread stops soon after its abort flag is raised.
TEST(AbortFlag, StopsASearchFromAnotherThread) {
    TRegexEngine re;
    std::atomic<bool> abort{false};
    re.SetAbortFlag(&abort);
    re.SetExpression("(a|a)*[bc]");  // exponential backtracking on a run of a's
    // Each a can be taken by either branch, which gives about 2^40 ways through the run, and no b
    // or c ever ends it. The search cannot finish before the flag is raised.
    const std::string subject(40, 'a');
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    // Runs on this thread while the other one sleeps. The checks are EXPECT and not ASSERT so that
    // join is reached; destroying a thread that is still joinable would end the test program.
    const ERegexEngine e = rxtest::ErrorOf([&] { re.Exec(subject); });
    EXPECT_EQ(e.ErrorId, TRegexEngine::ErrAborted) << "the search was not stopped";
    stopper.join();
    // Without the flag the same engine searches normally again.
    re.SetAbortFlag(nullptr);
    EXPECT_TRUE(re.Exec("xab"));
}

TEST(AbortFlag, RaisedBeforeTheSearchStopsAtOnce) {
    TRegexEngine re;
    // The subject matches right away, so this passes only if the flag is looked at early and not
    // just after a long stretch of work.
    std::atomic<bool> abort{true};
    re.SetAbortFlag(&abort);
    re.SetExpression("a+");
    const ERegexEngine e = rxtest::ErrorOf([&] { re.Exec("aaa"); });
    EXPECT_EQ(e.ErrorId, TRegexEngine::ErrAborted) << "the search ran";
    EXPECT_NE(std::string(e.what()).find("Aborted"), std::string::npos);
}
