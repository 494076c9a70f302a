// The plug-in host: loads DLL plug-ins (shared objects) on behalf of Quillpad,
// so that a plug-in that crashes, loops or runs out of memory takes only this
// process down and never the editor with its text.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "plughost/protocol.h"

namespace {

using plughost::kAnswerFd;
using plughost::kRequestFd;
using plughost::Status;

using TextFn = const char* (*)();
using KindFn = std::int32_t (*)();
using RunFn = const char* (*)(const char*);

bool ReadAll(void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(kRequestFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(kAnswerFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

template <typename T>
bool WriteValue(T value) {
    return WriteAll(&value, sizeof value);
}

bool WriteText(const std::string& text, std::uint32_t limit) {
    // Longer than the editor takes: a length past the limit, and no text,
    // marks the file as broken.
    if (text.size() > limit) return WriteValue(limit + 1);
    return WriteValue(static_cast<std::uint32_t>(text.size())) &&
           WriteAll(text.data(), text.size());
}

// RTLD_NOW: a library with unresolved symbols fails here, not in a call.
void* Load(const char* path) {
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn Export(void* library, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

std::string Copy(const char* text) {
    return text ? std::string(text) : std::string();
}

int Describe(int count, char** files) {
    for (int i = 0; i < count; ++i) {
        void* library = Load(files[i]);
        std::string name, description;
        std::int32_t kind = 0;
        if (library) {
            // Each file's texts come from that file alone.
            if (auto fn = Export<TextFn>(library, "pluginname")) name = Copy(fn());
            if (auto fn = Export<TextFn>(library, "plugindescription")) description = Copy(fn());
            if (auto fn = Export<KindFn>(library, "pluginbackvalue")) kind = fn();
            // Unloaded before the record goes out: a library that crashes or
            // hangs while it unloads is taken for the file it is.
            ::dlclose(library);
        }
        if (!WriteValue<std::uint8_t>(library != nullptr) ||
            !WriteText(name, plughost::kMaxDescribeText) ||
            !WriteText(description, plughost::kMaxDescribeText) || !WriteValue(kind))
            return 1;
    }
    return 0;
}

int Run(const char* file) {
    std::uint32_t expectedLength = 0;
    if (!ReadAll(&expectedLength, sizeof expectedLength)) return 1;
    char* expected = static_cast<char*>(std::malloc(expectedLength + 1u));
    if (!expected || !ReadAll(expected, expectedLength)) return 1;

    void* library = Load(file);
    if (!library) return WriteValue(Status::NotLoaded) ? 0 : 1;
    // A missing "pluginname" counts as the empty name.
    const char* name = nullptr;
    if (auto fn = Export<TextFn>(library, "pluginname")) name = fn();
    const auto run = Export<RunFn>(library, "pluginrun");
    Status status = Status::Ready;
    if (!run)
        status = Status::NoRunExport;
    else if (std::string_view(name ? name : "") != std::string_view(expected, expectedLength))
        status = Status::NameMismatch;
    if (!WriteValue(status)) return 1;
    if (status != Status::Ready) {
        ::dlclose(library);
        return 0;
    }

    // The editor sends the text, or closes the pipe when it will not.
    std::uint64_t inputLength = 0;
    if (!ReadAll(&inputLength, sizeof inputLength)) return 0;
    char* input = static_cast<char*>(std::malloc(inputLength + 1));
    if (!input || !ReadAll(input, inputLength)) return 1;
    input[inputLength] = '\0';  // an empty selection arrives as "", never null

    const char* result = run(input);
    const std::uint64_t resultLength = result ? std::strlen(result) : 0;
    if (!WriteValue(Status::Result) || !WriteValue(resultLength) || !WriteAll(result, resultLength))
        return 1;
    // The whole answer is out before the library's own clean-up runs.
    ::close(kAnswerFd);
    ::dlclose(library);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A host outlives no editor, not even one that was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Programs the plug-in starts do not inherit the editor's pipes.
    ::fcntl(kRequestFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(kAnswerFd, F_SETFD, FD_CLOEXEC);
    if (argc >= 2 && std::strcmp(argv[1], "describe") == 0) return Describe(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return Run(argv[2]);
    return 2;
}
