/*
 * Walks a highlighter over text and records each token as a string, asserting on the way that the
 * tokens join up without gaps. ScanLines hands the range left by one ScanLine to the next, so
 * state left open on a line carries on below it. SampleLines and Split only cut strings.
 */
#include "scan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hltest {

LineScan ScanLine(hl::TCustomHighlighter& h, const std::string& line, std::uintptr_t range) {
    LineScan out;
    h.RestoreRange(range);
    h.StartLine(line.c_str(), 0);
    const int end = static_cast<int>(std::strlen(line.c_str()));
    int expectStart = 0;
    // Bounds a scan that never reaches the end: a 3-byte line gets 12 passes, then the failure is
    // recorded and the closing checks still run.
    for (int guard = 0; !h.LineEnded(); ++guard) {
        if (guard > end + 8) {
            ADD_FAILURE() << "no end of line reached in «" << line << "»";
            break;
        }
        EXPECT_EQ(h.TokenStart(), expectStart) << "gap or overlap in «" << line << "»";
        // Counts on from the reported start, so a single gap fails once and not again at the
        // tokens after it.
        expectStart = h.TokenStart() + static_cast<int>(h.TokenText().size());
        out.tokens.push_back(std::string(h.TokenKindName(h.TokenKindOf())) + ":" +
                             std::string(h.TokenText()));
        h.AdvanceToken();
    }
    EXPECT_EQ(h.TokenStart(), end) << "tokens do not cover «" << line << "»";
    EXPECT_EQ(h.TokenText(), "");
    EXPECT_EQ(h.TokenKindName(h.TokenKindOf()), "EndOfLine");
    EXPECT_EQ(h.TokenAttribute(), nullptr);
    h.AdvanceToken();
    EXPECT_TRUE(h.LineEnded());
    EXPECT_EQ(h.TokenStart(), end);
    out.range = h.SaveRange();
    return out;
}

std::vector<LineScan> ScanLines(hl::TCustomHighlighter& h, const std::vector<std::string>& lines) {
    std::vector<LineScan> out;
    h.ClearRange();
    std::uintptr_t range = h.SaveRange();
    for (const std::string& l : lines) {
        out.push_back(ScanLine(h, l, range));
        range = out.back().range;
    }
    return out;
}

std::vector<std::string> SampleLines(const hl::TCustomHighlighter& h) {
    const std::string text = h.SampleText();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Whatever follows the last break, so text without CR LF comes back as one line.
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    // Without this the loop would return one empty part. Neighbouring separators do give empty
    // parts: "a||b" has three.
    if (s.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

}  // namespace hltest
