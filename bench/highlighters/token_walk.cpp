// Token walk per language: StartLine and AdvanceToken to the end of every line, reading the
// kind and attribute of each token, over several MB of real files of that language found on
// this machine (see README.md). A plain byte-class walk over the same bytes is the reference.
//
//   bench_highlighters [--benchmark_filter=...]      QP_BENCH_MB=4 sets the input size
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "highlighters/languages.h"
#include "inputs.h"

namespace {

// The text cut into NUL-terminated lines in one buffer, as the editor hands them over.
struct Input {
    std::string buffer;
    std::vector<std::uint32_t> lineStarts;
    std::size_t bytes = 0;  // text bytes without the terminators
};

Input Prepare(const std::string& text) {
    Input in;
    in.buffer.reserve(text.size() + 1);
    in.lineStarts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            in.buffer += '\0';
            in.lineStarts.push_back(static_cast<std::uint32_t>(in.buffer.size()));
        } else {
            in.buffer += c == '\0' ? ' ' : c;
            ++in.bytes;
        }
    }
    in.buffer += '\0';
    return in;
}

std::map<std::string, Input>& Inputs() {
    static std::map<std::string, Input> inputs;
    return inputs;
}

void TokenWalk(benchmark::State& state, std::string lang) {
    const Input& in = Inputs().at(lang);
    auto h = hl::CreateHighlighter(lang);
    std::uint64_t sum = 0;
    std::uint64_t tokens = 0;
    for (auto _ : state) {
        h->ClearRange();
        std::uintptr_t range = h->SaveRange();
        for (std::uint32_t start : in.lineStarts) {
            h->RestoreRange(range);
            h->StartLine(in.buffer.data() + start, 0);
            while (!h->LineEnded()) {
                sum += static_cast<std::uint64_t>(h->TokenKindOf()) +
                       reinterpret_cast<std::uintptr_t>(h->TokenAttribute());
                ++tokens;
                h->AdvanceToken();
            }
            range = h->SaveRange();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.bytes));
    state.counters["tokens/line"] =
        double(tokens) / double(state.iterations()) / double(in.lineStarts.size());
}

// Reference: one table lookup per byte and a token boundary where the class changes.
void ByteClassWalk(benchmark::State& state, std::string lang) {
    const Input& in = Inputs().at(lang);
    static const auto classes = [] {
        std::array<std::uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ? 1
                   : (c >= '0' && c <= '9')                                     ? 2
                   : (c == ' ' || c == '\t')                                    ? 3
                                                                                : 4;
        return t;
    }();
    std::uint64_t boundaries = 0;
    for (auto _ : state) {
        for (std::uint32_t start : in.lineStarts) {
            const auto* p = reinterpret_cast<const unsigned char*>(in.buffer.data() + start);
            std::uint8_t prev = 0;
            for (; *p; ++p) {
                const std::uint8_t k = classes[*p];
                boundaries += k != prev;
                prev = k;
            }
        }
        benchmark::DoNotOptimize(boundaries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.bytes));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::size_t target = bench::TargetBytes();
    for (const hl::TLanguage& l : hl::Languages()) {
        std::string origin;
        const std::string text = bench::LanguageInput(l, target, &origin);
        Input in = Prepare(text);
        std::fprintf(stderr, "%-5s %6.2f MB, %zu lines: %s\n", l.Name, double(in.bytes) / 1e6,
                     in.lineStarts.size(), origin.c_str());
        Inputs().emplace(l.Name, std::move(in));
        benchmark::RegisterBenchmark((std::string("TokenWalk/") + l.Name).c_str(), TokenWalk,
                                     std::string(l.Name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ByteClassWalk/") + l.Name).c_str(),
                                     ByteClassWalk, std::string(l.Name))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
