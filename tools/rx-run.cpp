// Command-line runner for the expression engine:
//   rx-run [-m LETTERS] [-a] [--dump] PATTERN FILE
// Prints MATCH<TAB>group<TAB>start<TAB>length per group (start and length -1 when unset),
// NOMATCH, or ERROR<TAB>code<TAB>position<TAB>message (exit code 2). --dump prints the compiled
// program in hex, its start fields and a listing of its nodes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "regex/program.h"
#include "regex/regex_engine.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: rx-run [-m LETTERS] [-a] [--dump] PATTERN FILE\n");
    return 64;
}

void PrintMatch(const TRegexEngine& re) {
    const int last = re.LastGroupIndex();
    for (int k = 0; k <= last; ++k)
        std::printf("MATCH\t%d\t%d\t%d\n", k, re.MatchStart(k), re.MatchLength(k));
}

// The program in hex (as earlier versions printed it), the start fields, then the listing.
void Dump(const TRegexEngine& re) {
    const auto& prog = re.Program();
    for (size_t i = 0; i < prog.size(); ++i)
        std::printf("%02X%s", prog[i], (i + 1) % 16 == 0 || i + 1 == prog.size() ? "\n" : " ");
    std::printf("StartLiteralChar\t%d\n", re.StartLiteralChar());
    std::printf("AnchoredAtStart\t%d\n", re.AnchoredAtStart() ? 1 : 0);
    std::printf("RequiredLiteral\t%s\n", re.RequiredLiteral().c_str());
    std::printf("StartCharSet\t");
    for (uint8_t b : re.StartCharSet()) std::printf("%02X", b);
    std::printf("\n");
    std::fputs(rx::Dump(prog.data(), prog.size()).c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string letters;
    bool all = false;
    bool dump = false;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            letters = argv[++i];
        } else if (std::strcmp(argv[i], "-a") == 0) {
            all = true;
        } else if (std::strcmp(argv[i], "--dump") == 0) {
            dump = true;
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            break;
        }
    }
    if (argc - i != 2 && !(dump && argc - i >= 1)) return Usage();
    const std::string pattern = argv[i];

    TRegexEngine re;
    uint32_t bits = re.Modifiers();
    if (!TRegexEngine::ParseModifierLetters(letters, bits)) {
        std::fprintf(stderr, "rx-run: unknown modifier letters: %s\n", letters.c_str());
        return 64;
    }
    re.SetModifiers(bits);

    try {
        re.SetExpression(pattern);
        if (dump) {
            re.CompileExpression();
            Dump(re);
            return 0;
        }
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "rx-run: cannot read %s\n", argv[i + 1]);
            return 66;
        }
        const std::string subject((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (!re.Exec(subject)) {
            std::printf("NOMATCH\n");
            return 1;
        }
        PrintMatch(re);
        if (all)
            while (re.ExecNext()) PrintMatch(re);
    } catch (const ERegexEngine& e) {
        std::printf("ERROR\t%d\t%d\t%s\n", e.ErrorId, e.ErrorPos, e.what());
        return 2;
    }
    return 0;
}
