/*
 * Ties each short language name to its highlighter class and to a function that creates one.
 * Languages() copies the table once into a fixed order, and lookup, creation and registration all
 * go through that ordered copy. The copy has static storage, so the pointers that FindLanguage
 * returns and the class addresses passed to RegisterHighlighterClass stay valid until the program
 * ends.
 */
#include "highlighters/languages.h"

#include <array>
#include <string_view>

// One include per language.
#include "highlighters/cpp.h"
#include "highlighters/css.h"
#include "highlighters/html.h"
#include "highlighters/java.h"
#include "highlighters/jscript.h"
#include "highlighters/pascal.h"
#include "highlighters/perl.h"
#include "highlighters/php.h"
#include "highlighters/sql.h"
#include "highlighters/vb.h"

namespace hl {

namespace {

template <class T>
std::unique_ptr<TCustomHighlighter> Make() {
    return std::make_unique<T>();
}

// One line per language: {"name", {"TClassName", &Make<TClassName>}},
const TLanguage kLanguages[] = {
    {"html", {"THtmlHighlighter", &Make<THtmlHighlighter>}},
    {"css", {"TCssHighlighter", &Make<TCssHighlighter>}},
    {"php", {"TPhpHighlighter", &Make<TPhpHighlighter>}},
    {"js", {"TJScriptHighlighter", &Make<TJScriptHighlighter>}},
    {"java", {"TJavaHighlighter", &Make<TJavaHighlighter>}},
    {"sql", {"TSqlHighlighter", &Make<TSqlHighlighter>}},
    {"vb", {"TVBHighlighter", &Make<TVBHighlighter>}},
    {"cpp", {"TCppHighlighter", &Make<TCppHighlighter>}},
    {"perl", {"TPerlHighlighter", &Make<TPerlHighlighter>}},
    {"pas", {"TPascalHighlighter", &Make<TPascalHighlighter>}},
    {nullptr, {nullptr, nullptr}},  // end marker, keeps the array non-empty
};

// The end marker is left out of the count, so loops bounded by it never compare a name with the
// marker's null pointer.
constexpr std::size_t kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]) - 1;

}  // namespace

std::span<const TLanguage> Languages() {
    // Keep the table in this order whatever order the lines were added in.
    static const auto ordered = [] {
        constexpr std::string_view order[] = {"html", "php",  "css", "js",   "sql",
                                              "cpp",  "java", "pas", "perl", "vb"};
        std::array<TLanguage, kLanguageCount + 1> out{};
        std::size_t n = 0;
        // A name that has no table entry is skipped here and leaves no gap, because n advances
        // only on a match.
        for (std::string_view name : order)
            for (std::size_t i = 0; i < kLanguageCount; ++i)
                if (name == kLanguages[i].Name) out[n++] = kLanguages[i];
        // Entries the list above does not name follow in table order, so an eleventh language
        // would land at index 10, after "vb", instead of being lost.
        for (std::size_t i = 0; i < kLanguageCount; ++i) {
            bool known = false;
            for (std::string_view name : order) known = known || name == kLanguages[i].Name;
            if (!known) out[n++] = kLanguages[i];
        }
        return out;
    }();
    return std::span<const TLanguage>(ordered.data(), kLanguageCount);
}

const TLanguage* FindLanguage(std::string_view name) {
    for (const TLanguage& l : Languages())
        if (name == l.Name) return &l;
    return nullptr;
}

std::unique_ptr<TCustomHighlighter> CreateHighlighter(std::string_view name) {
    const TLanguage* l = FindLanguage(name);
    return l ? l->Class.Create() : nullptr;
}

void RegisterHighlighterClasses() {
    // This list has no such fallback: a language whose name is absent here is not registered.
    constexpr std::string_view order[] = {"php",  "sql", "html", "vb",   "css",
                                          "perl", "js",  "pas",  "java", "cpp"};
    for (std::string_view name : order)
        if (const TLanguage* l = FindLanguage(name)) RegisterHighlighterClass(&l->Class);
}

}  // namespace hl
