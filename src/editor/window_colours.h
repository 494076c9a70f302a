#pragma once

#include <string>
#include <vector>

#include "highlighters/highlighter.h"

// Gives a highlighter of the named language (short name: "php", "html", ...)
// the window's colours, bold style and filter text; notifications are held
// back until all are set.
void ApplyWindowColours(const char* language, hl::TCustomHighlighter& highlighter);

// Settings of the window's colour table that name an attribute the language
// does not have ("language:Member"); empty when every setting lands.
std::vector<std::string> UnresolvedWindowColours();
