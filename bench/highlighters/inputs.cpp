// Large inputs per language for the highlighter benchmarks (see README.md).
#include "inputs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Source {
    const char* lang;
    std::vector<std::string> roots;
    std::vector<const char*> extensions;  // "" takes files without extension
    std::vector<const char*> skip = {};   // paths holding one of these are left out
    bool alternatives = false;            // only the first root that holds files is used
};

// Where bench/install-inputs.sh unpacks archived sources: QP_BENCH_INPUTS, else the build
// folder of this benchmark, else the script's default build folder.
std::vector<std::string> UnpackedRoots(const char* sub) {
    std::vector<std::string> roots;
    if (const char* env = std::getenv("QP_BENCH_INPUTS"); env && *env)
        roots.push_back(std::string(env) + "/" + sub);
#ifdef QP_BENCH_INPUTS_DIR
    roots.push_back(std::string(QP_BENCH_INPUTS_DIR) + "/" + sub);
#endif
#ifdef QP_BENCH_DEFAULT_INPUTS_DIR
    roots.push_back(std::string(QP_BENCH_DEFAULT_INPUTS_DIR) + "/" + sub);
#endif
    return roots;
}

// Where each language's input comes from; files are taken in sorted path order.
const std::vector<Source> kSources = {
    {"html", {"/usr/share/doc"}, {".html", ".htm"}},
    {"css", {"/usr/share"}, {".css"}},
    {"js", {"/usr/share/javascript", "/usr/lib/node_modules", "/usr/share/nodejs"}, {".js"}},
    {"sql", {"/usr/share/postgresql"}, {".sql"}},
    {"cpp", {"/usr/include/c++"}, {".h", ".tcc", ""}},
    {"pas", {"/usr/share/fpcsrc", "/usr/share/doc"}, {".pas", ".pp", ".inc"}},
    {"perl", {"/usr/share/perl", "/usr/share/perl5"}, {".pm", ".pl"}},
    // The font files are tables of numbers, not code.
    {"php", {"/usr/share/php"}, {".php"}, {"/fonts/"}},
    {"java", UnpackedRoots("java"), {".java"}, {}, true},
    {"vb", {}, {}},
};

}  // namespace

std::size_t TargetBytes() {
    const char* mb = std::getenv("QP_BENCH_MB");
    const long v = mb ? std::strtol(mb, nullptr, 10) : 4;
    return static_cast<std::size_t>(v > 0 ? v : 4) << 20;
}

namespace {

bool Wanted(const fs::path& p, const Source& s) {
    const std::string path = p.string();
    for (const char* part : s.skip)
        if (path.find(part) != std::string::npos) return false;
    const std::string ext = p.extension().string();
    for (const char* e : s.extensions)
        if (ext == e) return true;
    return false;
}

// Real files of the language, concatenated (repeated if they are fewer than the target).
std::string Collect(const Source& s, std::size_t target, std::string* origin) {
    std::vector<fs::path> files;
    for (const std::string& root : s.roots) {
        if (s.alternatives && !files.empty()) break;
        std::error_code ec;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                            ec),
            end;
        for (; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && Wanted(it->path(), s)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    std::size_t used = 0;
    for (const fs::path& f : files) {
        if (all.size() >= target) break;
        std::ifstream in(f, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!all.empty() && all.back() != '\n') all += '\n';
        ++used;
    }
    if (all.empty()) return all;
    if (all.size() > target) {  // cut at a line end near the target
        const std::size_t nl = all.find('\n', target);
        if (nl != std::string::npos) all.resize(nl + 1);
    }
    const std::size_t real = all.size();
    while (all.size() < target) all.append(all, 0, std::min(real, target - all.size()));
    *origin = std::to_string(used) + " files, " + std::to_string(real >> 10) + " KB" +
              (real < target ? " repeated" : "");
    return all;
}

// Deterministic stand-in: the language's own sample text, repeated.
std::string Generate(hl::TCustomHighlighter& h, std::size_t target, std::string* origin) {
    std::string sample = h.SampleText();
    sample.erase(std::remove(sample.begin(), sample.end(), '\r'), sample.end());
    if (sample.empty()) sample = "x\n";
    sample += '\n';
    std::string all;
    while (all.size() < target) all += sample;
    *origin = "generated from the sample text";
    return all;
}

}  // namespace

std::string LanguageInput(const hl::TLanguage& language, std::size_t target, std::string* origin) {
    std::string text;
    for (const Source& s : kSources)
        if (std::string_view(s.lang) == language.Name) text = Collect(s, target, origin);
    if (text.empty()) {
        auto h = language.Class.Create();
        text = Generate(*h, target, origin);
    }
    return text;
}

}  // namespace bench
