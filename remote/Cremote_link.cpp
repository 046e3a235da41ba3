#include "remote/Cremote_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
int remaining_ms(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
}  // namespace

Cremote_link::Cremote_link(int fd, std::uint32_t max_body) : descriptor(fd), reader(max_body)
{
    // Waiting is done by poll with a deadline; the socket itself never
    // blocks.
    const int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags >= 0)
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

Cremote_link::~Cremote_link()
{
    if (descriptor >= 0)
        close(descriptor);
}

bool Cremote_link::send(const void* bytes, std::size_t size, int timeout_ms)
{
    // A stream whose incoming bytes broke can still carry the answer (the
    // end that says why); only a failed send stops sending.
    if (send_broken)
        return false;
    const char* at = static_cast<const char*>(bytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (size > 0)
    {
        // MSG_NOSIGNAL: a peer that has gone is an error here, not SIGPIPE.
        ssize_t sent = ::send(descriptor, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == ENOTSOCK)
            sent = ::write(descriptor, at, size);
        if (sent > 0)
        {
            at += sent;
            size -= static_cast<std::size_t>(sent);
            out += static_cast<std::uint64_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd p{descriptor, POLLOUT, 0};
            const int left = remaining_ms(deadline);
            if (left == 0 || (poll(&p, 1, left) == 0))
            {
                failure = "the peer reads nothing: its socket stayed full for " + std::to_string(timeout_ms) +
                          " ms";
                return false;
            }
            continue;
        }
        failure =
            std::string("the connection is gone (") + (sent < 0 ? std::strerror(errno) : "closed") + ")";
        return false;
    }
    return true;
}

bool Cremote_link::read_once()
{
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got > 0)
        {
            in += static_cast<std::uint64_t>(got);
            reader.feed(buffer, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0)
        {
            eof = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == ENOTSOCK)
        {
            const ssize_t read_bytes = ::read(descriptor, buffer, sizeof buffer);
            if (read_bytes > 0)
            {
                in += static_cast<std::uint64_t>(read_bytes);
                reader.feed(buffer, static_cast<std::size_t>(read_bytes));
                return true;
            }
            if (read_bytes == 0)
            {
                eof = true;
                return false;
            }
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        failure = std::string("the connection broke (") + std::strerror(errno) + ")";
        return false;
    }
}

bool Cremote_link::read_available()
{
    if (eof || !failure.empty())
        return false;
    return read_once();
}

bool Cremote_link::has_message() const
{
    return reader.ready();
}

Cremote_link::received Cremote_link::receive(std::uint32_t& type, std::string& body, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (bool first = true;; first = false)
    {
        switch (reader.next(type, body))
        {
        case Cmessage_reader::status::message:
            return received::message;
        case Cmessage_reader::status::fault:
            failure = reader.error();
            return received::fault;
        case Cmessage_reader::status::need_more:
            break;
        }
        if (!failure.empty())
            return received::fault;
        if (eof)
        {
            if (reader.pending() == 0)
                return received::closed;
            failure = "the connection closed in the middle of a message";
            return received::fault;
        }
        // Only what has arrived: one read, no wait.
        if (timeout_ms == 0)
        {
            if (!first)
                return received::timeout;
            read_once();
            continue;
        }
        pollfd p{descriptor, POLLIN, 0};
        const int ready = poll(&p, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR)
            return received::interrupted;
        if (ready == 0)
            return received::timeout;
        read_once();
    }
}
