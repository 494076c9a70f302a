// The token dump tool: line splitting, escaping, range rows and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Names the tool under test; the cases write an input file, run the tool on it and compare output
// and exit code.
class HlDump : public testsupport::ToolTest {
  protected:
    HlDump() : ToolTest("hl-dump") {}
};

TEST_F(HlDump, SplitsMixedLineBreaksAndCarriesRanges) {
    // CR LF, CR and LF; the final line break adds no empty line.
    const fs::path f = Write("a.html", "<!-- a\r\nb -->\r<p>\n");
    int code = 0;
    const std::string out = Run("--lang html " + f.string(), &code);
    EXPECT_EQ(code, 0);
    // Lines and offsets count from 0, so " a" behind the four characters of "<!--" starts at 4.
    // The range row gives the state after the line: 1 with the comment still open, 4 once it is
    // closed.
    EXPECT_EQ(out,
              "0\t0\tComment\t<!--\n"
              "0\t4\tComment\t a\n"
              "0\trange\t1\n"
              "1\t0\tComment\tb -->\n"
              "1\trange\t4\n"
              "2\t0\tSymbol\t<\n"
              "2\t1\tKey\tp\n"
              "2\t2\tSymbol\t>\n"
              "2\trange\t4\n");
}

TEST_F(HlDump, EscapesTextAndPrintsAttributeNames) {
    const fs::path f = Write("b.css", "a\\b\t{");
    int code = 0;
    // Offsets count the characters read, not the escaped ones: a\b is three characters, so the tab
    // is at 3 although the printed a\\b has four.
    EXPECT_EQ(Run("--lang css " + f.string(), &code),
              "0\t0\tKey\ta\\\\b\n"
              "0\t3\tSpace\t\\t\n"
              "0\t4\tSymbol\t{\n"
              "0\trange\t2\n");
    EXPECT_EQ(Run("--attr --lang css " + f.string(), &code),
              "0\t0\tReserved Word\ta\\\\b\n"
              "0\t3\tSpace\t\\t\n"
              "0\t4\tSymbol\t{\n"
              "0\trange\t2\n");
    EXPECT_EQ(code, 0);
}

TEST_F(HlDump, EmptyLinesAndNulInsideALine) {
    // The length of 6 keeps the text behind the NUL, where the constructor would otherwise stop.
    // The expected rows show that scanning ends at the NUL: y is not reported.
    const fs::path f = Write("c.html", std::string("\n\nx\0y\n", 6));
    int code = 0;
    EXPECT_EQ(Run("--lang html " + f.string(), &code),
              "0\trange\t4\n"
              "1\trange\t4\n"
              "2\t0\tText\tx\n"
              "2\trange\t4\n");
    EXPECT_EQ(code, 0);
}

TEST_F(HlDump, ErrorsExitWithTwo) {
    const fs::path f = Write("d.html", "x");
    int code = 0;
    // In order: unknown language, file that does not exist, directory instead of a file, no file,
    // no language.
    const std::string cases[] = {"--lang klingon " + f.string(),
                                 "--lang html " + (Scratch() / "missing").string(),
                                 "--lang html " + Scratch().string(), "--lang html", f.string()};
    for (const std::string& args : cases) {
        EXPECT_EQ(Run(args, &code), "") << args;
        EXPECT_EQ(code, 2) << args;
    }
}

TEST_F(HlDump, SqlDialectDefaultsToSybase) {
    const fs::path f = Write("c.sql", "#t @v");
    int code = 0;
    EXPECT_EQ(Run("--lang sql " + f.string(), &code),
              "0\t0\tUnknown\t#\n"
              "0\t1\tIdentifier\tt\n"
              "0\t2\tSpace\t \n"
              "0\t3\tVariable\t@v\n"
              "0\trange\t0\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Run("--lang sql --dialect sybase " + f.string(), &code),
              Run("--lang sql " + f.string(), &code));
    // In MySQL # opens a comment, so the whole line becomes one token. The option also works with
    // an equals sign.
    EXPECT_EQ(Run("--dialect=MySQL --lang sql " + f.string(), &code),
              "0\t0\tComment\t#t @v\n"
              "0\trange\t0\n");
    EXPECT_EQ(code, 0);
    // An unknown dialect fails, and so does a dialect given for C++.
    for (const std::string args : {"--lang sql --dialect db2 ", "--lang cpp --dialect oracle "}) {
        EXPECT_EQ(Run(args + f.string(), &code), "");
        EXPECT_EQ(code, 2) << args;
    }
}

}  // namespace
