// Sending and receiving over the host's socket with a descriptor alongside,
// and memory files for the texts: shared by the host and the editor. No Qt.
#pragma once

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace plughost {

// One sendmsg() of up to `size` bytes; with `fd` >= 0 that descriptor goes along.
inline ssize_t SendWithFd(int socket, const void* data, std::size_t size, int fd, int flags) {
    iovec io{const_cast<void*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return ::sendmsg(socket, &msg, flags | MSG_NOSIGNAL);
}

// One recvmsg() of up to `size` bytes; a descriptor that comes along is kept
// in `fd` while that is still -1, else closed.
inline ssize_t ReceiveWithFd(int socket, void* data, std::size_t size, int& fd, int flags) {
    iovec io{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket, &msg, flags | MSG_CMSG_CLOEXEC);
    if (n < 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        int received = -1;
        std::memcpy(&received, CMSG_DATA(c), sizeof received);
        if (fd < 0)
            fd = received;
        else
            ::close(received);
    }
    return n;
}

// A memory file holding `size` bytes of `data`; -1 when there is no memory.
inline int MemoryFile(const char* name, const char* data, std::size_t size) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return fd;
}

}  // namespace plughost
