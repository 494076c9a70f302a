// Counts every non-overlapping match in one generated text of about 6 MB with our engine,
// PCRE2's interpreter (no JIT) and std::regex, checks that the counts agree and prints the
// time ratios.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "regex/regex_engine.h"

namespace {

// Deterministic text: lines of words with e-mail addresses, URIs and IPv4 addresses mixed in.
std::string MakeText(size_t target) {
    static const char* const kWords[] = {
        "der",      "die",      "das",     "und",     "Haus",    "Baum",     "Vogel",   "Wasser",
        "Stadt",    "stadt",    "STADT",   "running", "sing",    "thing",    "morning", "Word",
        "word",     "Wordings", "Sonne",   "Regen",   "Fenster", "Programm", "Editor",  "Zeile",
        "Ausdruck", "testing",  "Brunnen", "Weg",     "Licht",   "Kaffee",   "Tisch",   "Stuhl",
        "langsam",  "schnell",  "heute",   "morgen",  "gestern", "ein",      "eine",    "mit",
        "ohne",     "bei",      "nach",    "vor",     "über",    "unter",    "König",   "Straße",
        "Mädchen",  "123",      "4711",    "v1.2",    "x-ray",   "e.g.",     "Nr.",     "ca.",
    };
    static const char* const kHosts[] = {"example.com", "mail.example.org", "uni-bonn.de",
                                         "quillpad.net", "a.b.c.d.info"};
    static const char* const kNames[] = {"anna", "b.mueller", "info", "max_power", "x+tag"};
    // A linear congruential generator with a fixed seed; the multiplication wraps modulo 2^32.
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after few steps, so they are dropped. The
        // result lies in 0..n-1, and n must not be 0.
        return (seed >> 8) % n;
    };
    std::string t;
    // The loop stops only after a word has passed the target, so the spare 200 bytes cover the
    // overrun without a reallocation.
    t.reserve(target + 200);
    size_t lineLength = 0;
    while (t.size() < target) {
        // Of 100 draws, 0 and 1 give an e-mail address, 2 and 3 a URI, 4 and 5 a dotted number,
        // and the other 94 a plain word.
        const uint32_t r = rnd(100);
        std::string w;
        if (r < 2) {
            w = std::string(kNames[rnd(5)]) + "@" + kHosts[rnd(5)];
        } else if (r < 4) {
            // The bounds 5, 5 and 56 repeat the sizes of the tables above, so a changed table
            // needs its bound changed too.
            w = std::string(rnd(2) ? "https://" : "http://") + kHosts[rnd(5)] + "/pfad/" +
                std::to_string(rnd(1000)) + "?q=" + kWords[rnd(56)];
        } else if (r < 6) {
            // valid and invalid IPv4 addresses
            for (int k = 0; k < 4; ++k) {
                if (k) w += '.';
                // Eight draws in ten give 0..255, the others 256..1055. About 0.8^4, or 41
                // percent, of the addresses thus have four parts in range.
                w += std::to_string(rnd(10) < 8 ? rnd(256) : 256 + rnd(800));
            }
        } else {
            w = kWords[rnd(sizeof kWords / sizeof kWords[0])];
        }
        if (lineLength > 0) {
            t += ' ';
            ++lineLength;
        }
        t += w;
        lineLength += w.size();
        // The limit is drawn anew after each word and lies in 60..99, so line lengths vary. The
        // line breaks also bound what ".*" can match.
        if (lineLength > 60 + rnd(40)) {
            t += (rnd(5) == 0) ? ".\n" : ",\n";
            lineLength = 0;
        }
    }
    return t;
}

// Built on the first call and then shared, so that every engine searches the same bytes.
const std::string& Text() {
    static const std::string text = MakeText(6u << 20);
    return text;
}

// One search written for three engines. The spellings and case options must mean the same, because
// main() compares the match counts.
struct Pattern {
    const char* name;
    const char* ours;     // our syntax
    const char* letters;  // our modifiers on top of the defaults
    const char* pcre;     // PCRE2 syntax
    uint32_t pcreOptions;
    const char* ecma;  // std::regex (ECMAScript)
    bool ecmaIcase;
};

// One number from 0 to 255 without leading zeros: 250-255, 200-249, 100-199, then 0-99. It is a
// string literal, so the compiler joins it with its neighbours in the table.
#define IP "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)"
// PCRE2 with options 0 and ECMAScript keep "." from matching a line feed; "-s" asks the same of
// our engine in the ".*Word" row.
const Pattern kPatterns[] = {
    {"email", "[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}", "",
     "[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}", 0,
     "[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}", false},
    {"uri", "(https?|ftp)://[^\\s/$.?#][^\\s]*", "", "(https?|ftp)://[^\\s/$.?#][^\\s]*", 0,
     "(https?|ftp)://[^\\s/$.?#][^\\s]*", false},
    {"ipv4", "\\b" IP "\\." IP "\\." IP "\\." IP "\\b", "",
     "\\b" IP "\\." IP "\\." IP "\\." IP "\\b", 0, "\\b" IP "\\." IP "\\." IP "\\." IP "\\b",
     false},
    {"literal", "Fenster", "", "Fenster", 0, "Fenster", false},
    {"five_words", "Haus|Baum|Vogel|Wasser|Licht", "", "Haus|Baum|Vogel|Wasser|Licht", 0,
     "Haus|Baum|Vogel|Wasser|Licht", false},
    {"word_icase", "stadt", "i", "stadt", PCRE2_CASELESS, "stadt", true},
    {"dotstar_Word", ".*Word", "-s", ".*Word", 0, ".*Word", false},
    {"ing_words", "[a-zA-Z]+ing", "", "[a-zA-Z]+ing", 0, "[a-zA-Z]+ing", false},
};
#undef IP

// The compiled engine is kept per pattern address for the life of the process, so only the first
// call for a pattern pays for compiling.
size_t CountOurs(const Pattern& p) {
    static std::map<const Pattern*, TRegexEngine*> engines;
    // A reference to the map slot: the assignment below stores the new engine for later calls.
    TRegexEngine*& re = engines[&p];
    if (!re) {
        re = new TRegexEngine;
        uint32_t bits = TRegexEngine::DefaultModifiers;
        TRegexEngine::ParseModifierLetters(p.letters, bits);
        re->SetModifiers(bits);
        re->SetExpression(p.ours);
    }
    size_t n = 0;
    // Exec finds the first match and each ExecNext the following one, so the loop body counts the
    // match already found.
    if (re->Exec(Text())) {
        do ++n;
        while (re->ExecNext());
    }
    return n;
}

size_t CountPcre(const Pattern& p) {
    static std::map<const Pattern*, pcre2_code*> codes;
    pcre2_code*& code = codes[&p];
    if (!code) {
        int err;
        PCRE2_SIZE off;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre), PCRE2_ZERO_TERMINATED,
                             p.pcreOptions, &err, &off, nullptr);
        // Stops the program rather than letting a pattern that did not compile pass as one with no
        // matches.
        if (!code) throw std::runtime_error("pcre2_compile");
    }
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string& t = Text();
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(t.data());
    size_t n = 0;
    PCRE2_SIZE start = 0;
    // A start equal to the size is allowed, since an empty match can lie at the very end. Any
    // negative result, no match or an error, ends the count.
    while (start <= t.size() && pcre2_match(code, subject, t.size(), start, 0, md, nullptr) >= 0) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        ++n;
        // A match over 10..17 continues at 17; an empty one at 10 continues at 11, as it would
        // otherwise be found again forever.
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    pcre2_match_data_free(md);
    return n;
}

size_t CountStd(const Pattern& p) {
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    if (p.ecmaIcase) flags |= std::regex::icase;
    static std::map<const Pattern*, std::regex> res;
    auto it = res.find(&p);
    // The regex is constructed only when the pattern is not in the map yet, for the same reason as
    // in the other counters.
    if (it == res.end()) it = res.emplace(&p, std::regex(p.ecma, flags)).first;
    const std::string& t = Text();
    return size_t(std::distance(std::sregex_iterator(t.begin(), t.end(), it->second),
                                std::sregex_iterator()));
}

using Counter = size_t (*)(const Pattern&);
struct Engine {
    const char* name;
    Counter count;
};
// The names form the keys of gCounts and of the collected times; main() looks them up as "ours",
// "pcre2" and "std".
const Engine kEngines[] = {{"ours", CountOurs}, {"pcre2", CountPcre}, {"std", CountStd}};

// Filled by Run and read by main() for the table, under keys such as "email/ours".
std::map<std::string, size_t> gCounts;

// The library may call this several times for one benchmark while it settles the iteration count;
// each call overwrites the stored count.
void Run(benchmark::State& state, const Engine* engine, const Pattern* pattern) {
    size_t n = 0;
    for (auto _ : state) {
        n = engine->count(*pattern);
        benchmark::DoNotOptimize(n);
    }
    state.counters["matches"] = double(n);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
    gCounts[std::string(pattern->name) + "/" + engine->name] = n;
}

// Keeps the time per iteration of every run for the ratio table.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times;  // "pattern/engine" -> seconds per search
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // "engine/pattern/engine/..." -> "pattern/engine"
            const std::string name = r.benchmark_name();
            // For "ours/email/ours/min_time:0.300" the slashes are at 4, 10 and 15, so 10
            // characters from 5 on give "email/ours". Without a third slash the rest of the name
            // is taken.
            const size_t a = name.find('/'), b = name.find('/', a + 1), c = name.find('/', b + 1);
            // The adjusted time is in the unit of the benchmark, so the division holds only while
            // main() registers them all in milliseconds.
            times[name.substr(a + 1, c == std::string::npos ? c : c - a - 1)] =
                r.GetAdjustedRealTime() / 1e3;  // ms -> s
        }
        // Passes the runs on, so that the usual console lines still appear.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // This first use of Text() also generates it, which keeps that work out of the timed loops.
    std::printf("text: %zu bytes\n", Text().size());
    for (const Pattern& p : kPatterns)
        for (const Engine& e : kEngines) {
            // The engine stands first and again after the pattern, so the collector can cut out
            // "pattern/engine" as one piece. The pointers stay valid because both tables have
            // static storage.
            auto* b = benchmark::RegisterBenchmark(
                (std::string(e.name) + "/" + p.name + "/" + e.name).c_str(), Run, &e, &p);
            b->Unit(benchmark::kMillisecond);
            // std::regex gets a single pass; the others repeat for at least 0.3 seconds.
            if (e.count == CountStd)
                b->Iterations(1);
            else
                b->MinTime(0.3);
        }
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %9s %9s %9s  %10s %10s %10s  %s\n", "pattern", "ours", "pcre2", "std",
                "ms ours", "ms pcre2", "ms std", "pcre2/ours  std/ours");
    int faster = 0, total = 0;
    bool agree = true;
    for (const Pattern& p : kPatterns) {
        auto key = [&](const char* e) { return std::string(p.name) + "/" + e; };
        // A filter on the command line can leave a pattern out; it then gets no row and does not
        // enter the total.
        if (!gCounts.count(key("ours"))) continue;
        const size_t co = gCounts[key("ours")], cp = gCounts[key("pcre2")],
                     cs = gCounts[key("std")];
        const double to = reporter.times[key("ours")], tp = reporter.times[key("pcre2")],
                     ts = reporter.times[key("std")];
        const bool same = co == cp && co == cs;
        agree = agree && same;
        ++total;
        if (to < tp) ++faster;
        // Ratios above 1 mean that ours is faster: 20 ms against 10 ms prints 2.00x.
        std::printf("%-14s %9zu %9zu %9zu  %10.2f %10.2f %10.2f  %9.2fx %9.1fx%s\n", p.name, co, cp,
                    cs, to * 1e3, tp * 1e3, ts * 1e3, tp / to, ts / to,
                    same ? "" : "  COUNTS DIFFER");
    }
    std::printf("\nfaster than PCRE2 on %d of %d; counts %s\n", faster, total,
                agree ? "agree" : "DIFFER");
    // The exit code depends on the counts alone, not on the speed.
    return agree ? 0 : 1;
}
