// The command-line runner: its output lines, exit codes and options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/tool_run.h"

namespace fs = std::filesystem;

namespace {

class RxRun : public testsupport::ToolTest {
  protected:
    RxRun() : ToolTest("rx-run") {}
    void SetUp() override {
        ToolTest::SetUp();
        // A NUL ends the subject: "abd" behind it is never searched.
        subject_ = Write("subject", std::string("xx abc ABD\0abd", 14));
    }

    // Runs the tool on the subject file.
    std::string Run(const std::string& args, int* code) const {
        return ToolTest::Run(args + " " + subject_.string(), code);
    }

    fs::path subject_;
};

TEST_F(RxRun, PrintsGroupsOfMatchesAndErrors) {
    const struct {
        const char* args;
        const char* out;
        int code;
    } cases[] = {
        {"'a(b)(c)?'", "MATCH\t0\t4\t3\nMATCH\t1\t5\t1\nMATCH\t2\t6\t1\n", 0},
        // An unset group inside the last set one shows -1.
        {"'a(x)?(b)'", "MATCH\t0\t4\t2\nMATCH\t1\t-1\t-1\nMATCH\t2\t5\t1\n", 0},
        {"-a -m i '(a)b'", "MATCH\t0\t4\t2\nMATCH\t1\t4\t1\nMATCH\t0\t8\t2\nMATCH\t1\t8\t1\n", 0},
        {"'abd'", "NOMATCH\n", 1},
        {"'a('", "ERROR\t103\t2\tTRegexEngine(comp): ParseReg Unmatched () (pos 2)\n", 2},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(Run(c.args, &code), c.out) << c.args;
        EXPECT_EQ(code, c.code) << c.args;
    }
}

TEST_F(RxRun, DumpShowsProgramAndStartFields) {
    int code = -1;
    const std::string out = Run("--dump 'ab'", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.rfind("D8 ", 0), 0u) << out;  // the program's magic byte first
    EXPECT_NE(out.find("StartLiteralChar\t97"), std::string::npos) << out;
    EXPECT_NE(out.find("AnchoredAtStart\t0"), std::string::npos) << out;
    // The node listing follows the fields.
    EXPECT_NE(
        out.find("StartCharSet\t0000000000000000000000000200000000000000000000000000000000000000\n"
                 "    1  Branch -> 14\n"
                 "    6  Literal \"ab\" -> 14\n"
                 "   14  End\n"),
        std::string::npos)
        << out;
}

}  // namespace
