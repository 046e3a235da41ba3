#include "remote/remote_shared_memory.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace remote
{
// The memory file, made and mapped (see the header).
int make_shared_memory(int socket_fd, unsigned char*& memory, std::string& why)
{
    sockaddr_storage local;
    socklen_t length = sizeof local;
    if (getsockname(socket_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.ss_family != AF_UNIX)
    {
        why = "the shared-memory transport needs a Unix socket (unix:PATH or fd:N)";
        return -1;
    }
    const int memfd = memfd_create("redeze-remote", MFD_CLOEXEC);
    if (memfd < 0 || ftruncate(memfd, static_cast<off_t>(shared_memory_bytes)) != 0)
    {
        why = std::string("cannot make the shared memory: ") + std::strerror(errno);
        if (memfd >= 0)
            close(memfd);
        return -1;
    }
    void* mapped = mmap(nullptr, shared_memory_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (mapped == MAP_FAILED)
    {
        why = std::string("cannot map the shared memory: ") + std::strerror(errno);
        close(memfd);
        return -1;
    }
    memory = static_cast<unsigned char*>(mapped);
    return memfd;
}

// The message, with the descriptor attached to its first byte (SCM_RIGHTS).
bool send_with_descriptor(int socket_fd, const std::string& message, int fd, int timeout_ms)
{
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{const_cast<char*>(message.data()), message.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    pollfd p{socket_fd, POLLOUT, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return false;
    const ssize_t sent = sendmsg(socket_fd, &header, MSG_NOSIGNAL);
    // The welcome is small: one call takes it whole, or the link is broken.
    return sent == static_cast<ssize_t>(message.size());
}
}  // namespace remote
