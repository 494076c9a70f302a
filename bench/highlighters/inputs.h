// Large inputs per language for the highlighter benchmarks: real files that
// installed Debian packages put on this machine, or the language's sample text
// repeated where none exist (see README.md).
#pragma once

#include <cstddef>
#include <string>

#include "highlighters/languages.h"

namespace bench {

// QP_BENCH_MB megabytes (default 4).
std::size_t TargetBytes();
// About `target` bytes of the language; `origin` says where they came from.
std::string LanguageInput(const hl::TLanguage& language, std::size_t target, std::string* origin);

}  // namespace bench
