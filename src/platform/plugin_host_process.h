#pragma once

#include <sys/types.h>

#include <QStringList>

namespace platform::detail {

// One run of the plug-in host program (see plughost/protocol.h): its process
// and the editor's end of the socket they talk over (non-blocking).
// The host runs in a process group of its own, so that ending it also ends
// whatever the plug-in started.
class HostProcess {
  public:
    HostProcess() = default;
    // Starts the host program with `arguments`; running() is false when it
    // could not be started.
    explicit HostProcess(const QStringList& arguments);
    ~HostProcess();
    HostProcess(HostProcess&& other) noexcept;
    HostProcess& operator=(HostProcess&& other) noexcept;
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool running() const { return pid_ > 0; }
    int fd() const { return fd_; }

    // Ends the host and its process group at once.
    void Kill();
    // The host has said all it will say: it may finish its clean-up (unloading
    // the library) on its own for a few seconds before it is ended. Reaped in
    // the background either way.
    void Release();

  private:
    void CloseFd();
    pid_t pid_ = 0;
    int fd_ = -1;
};

// The host program: "PluginHost" in the program folder, else beside the
// running program.
QString PluginHostProgram();

}  // namespace platform::detail
