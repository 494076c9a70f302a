// The languages by their short names (html, php, css, js, sql, cpp, java, pas, perl, vb):
// used by tools, tests, fuzzing and benchmarks to reach every highlighter the same way.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "highlighters/highlighter.h"

namespace hl {

struct TLanguage {
    const char* Name;  // short name, e.g. "html"
    THighlighterClass Class;
};

// Every language that exists, in the order html, php, css, js, sql, cpp, java, pas, perl, vb.
std::span<const TLanguage> Languages();
// Null when no language has that name.
const TLanguage* FindLanguage(std::string_view name);
// A new instance of the named language, or null.
std::unique_ptr<TCustomHighlighter> CreateHighlighter(std::string_view name);
// Puts every language class into HighlighterList in the order the program registers them
// (PHP, SQL, HTML, Visual Basic, CSS, Perl, JavaScript, Pascal, Java, C++). Idempotent.
void RegisterHighlighterClasses();

}  // namespace hl
