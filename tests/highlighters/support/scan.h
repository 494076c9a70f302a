// Test helpers: scan lines with a highlighter the way the editor does and describe the
// tokens compactly as "Kind:text" strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "highlighters/highlighter.h"

namespace hltest {

struct LineScan {
    std::vector<std::string> tokens;  // "Kind:text" per token, EndOfLine not included
    std::uintptr_t range = 0;         // SaveRange after the line
};

// Scans one line starting from `range` (RestoreRange) and checks the protocol on the way:
// contiguous tokens that cover the line up to its NUL, EndOfLine stable on repeat.
LineScan ScanLine(hl::TCustomHighlighter& h, const std::string& line, std::uintptr_t range);

// Scans lines in order, the first from ClearRange, each next one from the previous range.
std::vector<LineScan> ScanLines(hl::TCustomHighlighter& h, const std::vector<std::string>& lines);

// The highlighter's sample text cut at CR LF (a final CR LF leaves an empty last line).
std::vector<std::string> SampleLines(const hl::TCustomHighlighter& h);

// Splits "a|b|c" into {"a", "b", "c"}; "" gives {}.
std::vector<std::string> Split(const std::string& s, char sep = '|');

}  // namespace hltest
