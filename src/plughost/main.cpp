// The plug-in host: loads DLL plug-ins (shared objects) on behalf of Quillpad,
// so that a plug-in that crashes, loops or runs out of memory takes only this
// process down and never the editor with its text.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plughost/channel.h"
#include "plughost/protocol.h"

namespace {

using plughost::kChannelFd;
using plughost::Status;

using TextFn = const char* (*)();
using KindFn = std::int32_t (*)();
using RunFn = const char* (*)(const char*);

// Reads `size` bytes; a descriptor that comes along is stored in *fd.
bool ReadAll(void* data, std::size_t size, int* fd = nullptr) {
    auto* p = static_cast<char*>(data);
    int received = -1;
    while (size > 0) {
        const ssize_t n = plughost::ReceiveWithFd(kChannelFd, p, size, received, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    if (fd)
        *fd = received;
    else if (received >= 0)
        ::close(received);
    return size == 0;
}

// Writes `size` bytes; with `fd` >= 0 the first piece carries that descriptor.
// Plain writes otherwise, so that describing also works into a file or pipe.
bool WriteAll(const void* data, std::size_t size, int fd = -1) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = fd >= 0 ? plughost::SendWithFd(kChannelFd, p, size, fd, 0)
                                  : ::write(kChannelFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        fd = -1;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

template <typename T>
bool WriteValue(T value, int fd = -1) {
    return WriteAll(&value, sizeof value, fd);
}

bool WriteText(const char* text, std::uint32_t limit) {
    const std::size_t length = text ? std::strlen(text) : 0;
    // Longer than the editor takes: a length past the limit, and no text,
    // marks the file as broken.
    if (length > limit) return WriteValue(limit + 1);
    return WriteValue(static_cast<std::uint32_t>(length)) && WriteAll(text, length);
}

// RTLD_NOW: a library with unresolved symbols fails here, not in a call.
void* Load(const char* path) {
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn Export(void* library, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

// A copy of a plug-in's string that outlives its library.
char* Copy(const char* text) {
    char* copy = ::strdup(text ? text : "");
    if (!copy) std::abort();  // out of memory: the editor sees a crash
    return copy;
}

int Describe(int count, char** files) {
    for (int i = 0; i < count; ++i) {
        void* library = Load(files[i]);
        char* name = nullptr;
        char* description = nullptr;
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
        const bool sent = WriteValue<std::uint8_t>(library != nullptr) &&
                          WriteText(name, plughost::kMaxDescribeText) &&
                          WriteText(description, plughost::kMaxDescribeText) && WriteValue(kind);
        std::free(name);
        std::free(description);
        if (!sent) return 1;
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
    // A missing "pluginname", or a null name, counts as the empty name.
    const char* name = nullptr;
    if (auto fn = Export<TextFn>(library, "pluginname")) name = fn();
    if (!name) name = "";
    const auto run = Export<RunFn>(library, "pluginrun");
    Status status = Status::Ready;
    if (!run)
        status = Status::NoRunExport;
    else if (std::strlen(name) != expectedLength ||
             std::memcmp(name, expected, expectedLength) != 0)
        status = Status::NameMismatch;
    if (!WriteValue(status)) return 1;
    if (status != Status::Ready) {
        ::dlclose(library);
        return 0;
    }

    // The editor sends the text, or closes the socket when it will not.
    std::uint64_t inputLength = 0;
    std::uint64_t limit = 0;
    int inputFd = -1;
    if (!ReadAll(&inputLength, sizeof inputLength, &inputFd)) return 0;
    if (inputFd < 0 || !ReadAll(&limit, sizeof limit)) return 1;
    // Private: a plug-in that writes into its input changes only its copy.
    // The file holds the text and its terminating NUL. Populated at once:
    // one call instead of a page fault for every page the plug-in reads.
    void* input = ::mmap(nullptr, inputLength + 1, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_POPULATE, inputFd, 0);
    ::close(inputFd);
    if (input == MAP_FAILED) return 1;

    const char* result = run(static_cast<const char*>(input));
    const std::uint64_t resultLength = result ? std::strlen(result) : 0;
    // Past the editor's limit only the length goes back, to be refused.
    if (resultLength > limit) return WriteValue(Status::Result) && WriteValue(resultLength) ? 0 : 1;
    const int resultFd = plughost::MemoryFile("plugin-result", result, resultLength);
    if (resultFd < 0) return 1;
    if (!WriteValue(Status::Result) || !WriteValue(resultLength, resultFd)) return 1;
    // The whole answer is out before the library's own clean-up runs.
    ::close(resultFd);
    ::shutdown(kChannelFd, SHUT_RDWR);
    ::dlclose(library);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A host outlives no editor, not even one that was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Programs the plug-in starts do not inherit the editor's socket.
    ::fcntl(kChannelFd, F_SETFD, FD_CLOEXEC);
    if (argc >= 2 && std::strcmp(argv[1], "describe") == 0) return Describe(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return Run(argv[2]);
    return 2;
}
