#include "platform/plugin_host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process_start.h"
#include "platform/program_dir.h"
#include "plughost/protocol.h"

extern char** environ;

namespace platform::detail {

namespace {

// How long a host that has answered may take to unload the library.
constexpr int kCleanUpMs = 5000;
// Waits for the host in a thread of its own so that the window never waits
// for a process. With `graceMs` the host may still run that long; then it and
// its group are ended.
void ReapInBackground(pid_t pid, int graceMs) {
    std::thread([pid, graceMs] {
        if (graceMs > 0) {
            const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (pidfd >= 0) {
                pollfd p{pidfd, POLLIN, 0};
                int rc;
                while ((rc = ::poll(&p, 1, graceMs)) < 0 && errno == EINTR) {
                }
                ::close(pidfd);
                if (rc == 0) ::kill(-pid, SIGKILL);
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

QString PluginHostProgram() {
    const QString inFolder = ProgramFile(QStringLiteral("PluginHost"));
    if (QFileInfo(inFolder).isExecutable()) return inFolder;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).dir().filePath(QStringLiteral("PluginHost"));
}

HostProcess::HostProcess(const QStringList& arguments) {
    // A socket rather than pipes: it carries the memory files of large texts,
    // and writing to a host that died gives an error (MSG_NOSIGNAL) instead
    // of SIGPIPE for the editor.
    int channel[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return;

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(PluginHostProgram()));
    for (const QString& a : arguments) storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // What a plug-in prints lands on the editor's standard error, never in the answers.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel[1], plughost::kChannelFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, plughost::kChannelFd + 1);

    posix_spawnattr_t attr;
    if (!InitSpawnAttributes(attr, POSIX_SPAWN_SETPGROUP)) {
        posix_spawn_file_actions_destroy(&actions);
        ::close(channel[0]);
        ::close(channel[1]);
        return;
    }
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(channel[1]);
    if (rc != 0) {
        ::close(channel[0]);
        return;
    }
    pid_ = pid;
    fd_ = channel[0];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

HostProcess::~HostProcess() {
    Kill();
}

HostProcess::HostProcess(HostProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), fd_(std::exchange(other.fd_, -1)) {}

HostProcess& HostProcess::operator=(HostProcess&& other) noexcept {
    if (this != &other) {
        Kill();
        pid_ = std::exchange(other.pid_, 0);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void HostProcess::CloseFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void HostProcess::Kill() {
    CloseFd();
    if (pid_ <= 0) return;
    // Not reaped yet, so the group id still belongs to this host.
    ::kill(-pid_, SIGKILL);
    ReapInBackground(std::exchange(pid_, 0), 0);
}

void HostProcess::Release() {
    CloseFd();
    if (pid_ <= 0) return;
    ReapInBackground(std::exchange(pid_, 0), kCleanUpMs);
}

}  // namespace platform::detail
