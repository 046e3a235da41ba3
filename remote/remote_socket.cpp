#include "remote/remote_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace
{
std::string reason()
{
    return std::strerror(errno);
}

// The socket address of a remote address; false for a host that is not one.
bool socket_address(const remote_address& address, sockaddr_storage& storage, socklen_t& length)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.type == remote_address::kind::unix_socket)
    {
        sockaddr_un* un = reinterpret_cast<sockaddr_un*>(&storage);
        un->sun_family = AF_UNIX;
        std::memcpy(un->sun_path, address.path.data(), address.path.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.path.size() + 1);
        return true;
    }
    const std::string host = address.host == "localhost" ? "127.0.0.1" : address.host;
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(address.port);
        length = sizeof(sockaddr_in);
        return true;
    }
    sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(address.port);
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

int wait_for(int fd, short events, int timeout_ms)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        const int ready = poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            return -1;
        return ready;
    }
}

// A Unix socket file that nobody listens on any more.
bool stale_socket_file(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    remote_address address;
    address.path = path;
    sockaddr_storage storage;
    socklen_t length;
    socket_address(address, storage, length);
    const bool refused =
        connect(probe, reinterpret_cast<sockaddr*>(&storage), length) != 0 && errno == ECONNREFUSED;
    close(probe);
    return refused;
}
}  // namespace

int listen_on(const remote_address& address, std::string& bound, std::string& error)
{
    sockaddr_storage storage;
    socklen_t length;
    if (!socket_address(address, storage, length))
    {
        error = "cannot listen on '" + address_text(address) + "': not an address";
        return -1;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = "cannot listen on '" + address_text(address) + "': " + reason();
        return -1;
    }
    if (address.type == remote_address::kind::tcp)
    {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    int bound_ok = bind(fd, reinterpret_cast<sockaddr*>(&storage), length);
    if (bound_ok != 0 && errno == EADDRINUSE && address.type == remote_address::kind::unix_socket &&
        stale_socket_file(address.path))
    {
        unlink(address.path.c_str());
        bound_ok = bind(fd, reinterpret_cast<sockaddr*>(&storage), length);
    }
    if (bound_ok != 0 || listen(fd, 16) != 0)
    {
        error = "cannot listen on '" + address_text(address) +
                "': " + (errno == EADDRINUSE ? std::string("address in use") : reason());
        close(fd);
        return -1;
    }
    remote_address actual = address;
    if (address.type == remote_address::kind::tcp)
    {
        sockaddr_storage local;
        socklen_t local_length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0)
            actual.port =
                ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                                 : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    }
    bound = address_text(actual);
    return fd;
}

int accept_connection(int listener, int timeout_ms, std::string& error)
{
    error.clear();
    if (wait_for(listener, POLLIN, timeout_ms) <= 0)
        return -1;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
    {
        if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
            error = "cannot accept a connection: " + reason();
        return -1;
    }
    set_no_delay(fd);
    return fd;
}

int connect_to(const remote_address& address, int timeout_ms, std::string& error)
{
    sockaddr_storage storage;
    socklen_t length;
    if (!socket_address(address, storage, length))
    {
        error = "cannot connect to '" + address_text(address) + "': not an address";
        return -1;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        error = "cannot connect to '" + address_text(address) + "': " + reason();
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0)
    {
        if (errno != EINPROGRESS && errno != EAGAIN)
        {
            error = "cannot connect to '" + address_text(address) + "': " + reason();
            close(fd);
            return -1;
        }
        int failed = 0;
        socklen_t size = sizeof failed;
        if (wait_for(fd, POLLOUT, timeout_ms) <= 0 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &failed, &size) != 0 || failed != 0)
        {
            error = "cannot connect to '" + address_text(address) +
                    "': " + (failed != 0 ? std::strerror(failed) : "no answer in time");
            close(fd);
            return -1;
        }
    }
    set_no_delay(fd);
    return fd;
}

void set_no_delay(int fd)
{
    const int yes = 1;
    // Fails harmlessly on a Unix socket.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}
