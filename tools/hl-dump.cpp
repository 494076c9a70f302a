// hl-dump: prints the tokens and range values a highlighter gives for every line of a file.
//
//   hl-dump --lang NAME [--attr] [--dialect DIALECT] FILE
//
// One row per token: LINE<TAB>START<TAB>KIND<TAB>TEXT (0-based line and byte column; with
// --attr the attribute's display name instead of the kind), then LINE<TAB>range<TAB>VALUE.
// --dialect chooses the SQL dialect (default Sybase, as in the editor window).
// Exit code 2 for an unknown language, a bad command line or an unreadable file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighters/languages.h"
#include "highlighters/sql.h"

namespace {

// Writes to stderr, so stdout carries nothing but rows. The language list is read from the same hl
// namespace that main asks for a highlighter, so it needs no upkeep here.
void Usage() {
    std::fputs("Aufruf: hl-dump --lang NAME [--attr] [--dialect DIALEKT] DATEI\n", stderr);
    std::fputs("Sprachen:", stderr);
    for (const hl::TLanguage& l : hl::Languages()) std::fprintf(stderr, " %s", l.Name);
    std::fputs("\n", stderr);
}

// Splits at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& bytes) {
    // start marks the first byte of the line being collected and i scans ahead. For "a\r\nb" the
    // scan stops at 1, stores "a", skips two bytes and sets start to 3. The stored lines hold no
    // break characters.
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.emplace_back(bytes, start, i - start);
            // Without the look-ahead, CR LF would count as two breaks and put an empty line
            // between, shifting each later line number.
            i += (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // After a final break start equals n, so nothing is added. An empty file gives no lines at
    // all.
    if (start < n) lines.emplace_back(bytes, start, n - start);
    return lines;
}

// Keeps each token on one row with its columns intact. The backslash is doubled so that a real
// tab, written as \t, differs from a backslash followed by t in the text, written as \\t.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
                break;
        }
    }
}

// Appends to bytes, so the caller passes an empty string. On failure it may already hold part of
// the file.
bool ReadFile(const char* path, std::string& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it must be asked before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view lang;
    const char* file = nullptr;
    bool attr = false;
    std::string_view dialect;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An option given last without its value fails this test and ends in the usage branch, as
        // do unknown options and a second file name.
        if (a == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (a.starts_with("--lang=")) {
            lang = a.substr(7);
        } else if (a == "--dialect" && i + 1 < argc) {
            dialect = argv[++i];
        } else if (a.starts_with("--dialect=")) {
            dialect = a.substr(10);
        } else if (a == "--attr") {
            attr = true;
        } else if (!a.starts_with("--") && !file) {
            file = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    if (lang.empty() || !file) {
        Usage();
        return 2;
    }
    std::unique_ptr<hl::TCustomHighlighter> h = hl::CreateHighlighter(lang);
    if (!h) {
        std::fprintf(stderr, "hl-dump: unbekannte Sprache \"%.*s\"\n", int(lang.size()),
                     lang.data());
        Usage();
        return 2;
    }
    // The dialect exists only on the SQL highlighter, so the cast decides whether the option
    // applies. An empty value counts as not given.
    if (auto* sql = dynamic_cast<hl::TSqlHighlighter*>(h.get())) {
        hl::TSqlHighlighter::TSQLDialect d = hl::TSqlHighlighter::sqlSybase;
        if (!dialect.empty() && !hl::TSqlHighlighter::DialectFromName(dialect, d)) {
            std::fprintf(stderr, "hl-dump: unbekannter SQL-Dialekt \"%.*s\"\n", int(dialect.size()),
                         dialect.data());
            return 2;
        }
        sql->SetSQLDialect(d);
    } else if (!dialect.empty()) {
        std::fputs("hl-dump: --dialect gilt nur für sql\n", stderr);
        return 2;
    }
    std::string bytes;
    if (!ReadFile(file, bytes)) {
        std::fprintf(stderr, "hl-dump: Datei \"%s\" kann nicht gelesen werden: %s\n", file,
                     std::strerror(errno));
        return 2;
    }

    const std::vector<std::string> lines = SplitLines(bytes);
    std::string out;
    out.reserve(1 << 16);
    // Carries the highlighter's state from the end of one line to the start of the next, so
    // constructs spanning lines are continued.
    std::uintptr_t range = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        if (li == 0) {
            h->ClearRange();
        } else {
            // The state has to be set before StartLine, which begins on the new line's text.
            h->RestoreRange(range);
        }
        const std::string prefix = std::to_string(li) + '\t';
        h->StartLine(lines[li].c_str(), static_cast<int>(li));
        while (!h->LineEnded()) {
            out += prefix;
            out += std::to_string(h->TokenStart());
            out += '\t';
            if (attr) {
                const hl::THighlighterAttributes* a = h->TokenAttribute();
                // Without an attribute the column stays empty, but its tab is still written, so
                // the text remains in the fourth column.
                if (a) out += a->Name();
            } else {
                out += h->TokenKindName(h->TokenKindOf());
            }
            out += '\t';
            AppendEscaped(out, h->TokenText());
            out += '\n';
            h->AdvanceToken();
        }
        // Taken once the line's tokens are used up; the same value is printed and restored for the
        // next line.
        range = h->SaveRange();
        out += prefix;
        out += "range\t";
        out += std::to_string(range);
        out += '\n';
        // Checked between lines, so out can grow past 64 KiB by the rows of one line.
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Buffered rows may fail to be written only here, hence the separate exit code 1.
    if (std::fflush(stdout) != 0) return 1;
    return 0;
}
