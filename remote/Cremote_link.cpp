#include "remote/Cremote_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "remote/remote_shared_memory.h"

namespace
{
// A counter of the shared memory: a u32 that both processes touch, on a
// line of its own. Lock-free 32-bit atomics are plain aligned words, so
// the C client's __atomic builtins on the same bytes agree with these.
std::atomic<std::uint32_t>& counter(unsigned char* ring, std::size_t at)
{
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free,
                  "the rings need lock-free 32-bit counters");
    return *reinterpret_cast<std::atomic<std::uint32_t>*>(ring + at);
}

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
    if (memory)
        munmap(memory, remote::shared_memory_bytes);
    if (descriptor >= 0)
        close(descriptor);
}

void Cremote_link::use_shared_memory(unsigned char* shared_memory, bool server_side)
{
    memory = shared_memory;
    in_ring = memory + (server_side ? remote::ring_bytes : 0);
    out_ring = memory + (server_side ? 0 : remote::ring_bytes);
    in_tail = counter(in_ring, remote::ring_tail).load(std::memory_order_acquire);
    out_head = counter(out_ring, remote::ring_head).load(std::memory_order_acquire);
}

bool Cremote_link::write_ring(const unsigned char* bytes, std::size_t size, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (size > 0)
    {
        // The reader's tail says how much room there is; a tail that is not
        // behind this side's head by at most the capacity is a broken peer.
        const std::uint32_t tail = counter(out_ring, remote::ring_tail).load(std::memory_order_acquire);
        const std::uint32_t used = out_head - tail;
        if (used > remote::ring_capacity)
        {
            failure = "the peer broke the shared memory's ring (its tail is " + std::to_string(used) +
                      " bytes behind)";
            send_broken = true;
            return false;
        }
        std::size_t room = remote::ring_capacity - used;
        if (room == 0)
        {
            if (remaining_ms(deadline) == 0)
            {
                failure =
                    "the peer reads nothing: its ring stayed full for " + std::to_string(timeout_ms) + " ms";
                send_broken = true;
                return false;
            }
            sched_yield();
            continue;
        }
        const std::size_t n = std::min(room, size);
        const std::size_t at = out_head % remote::ring_capacity;
        const std::size_t first = std::min(n, remote::ring_capacity - at);
        unsigned char* data = out_ring + remote::ring_data;
        std::memcpy(data + at, bytes, first);
        std::memcpy(data, bytes + first, n - first);
        out_head += static_cast<std::uint32_t>(n);
        // Sequentially consistent with the load below, so that a reader that
        // says it sleeps after this store sees the bytes, or is woken.
        counter(out_ring, remote::ring_head).store(out_head, std::memory_order_seq_cst);
        bytes += n;
        size -= n;
        out += n;
        if (counter(out_ring, remote::ring_sleeping).load(std::memory_order_seq_cst) != 0)
        {
            const char wake = 1;
            if (::send(descriptor, &wake, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
            {
                failure = std::string("the connection is gone (") + std::strerror(errno) + ")";
                send_broken = true;
                return false;
            }
        }
    }
    return true;
}

bool Cremote_link::read_ring()
{
    const std::uint32_t head = counter(in_ring, remote::ring_head).load(std::memory_order_acquire);
    const std::uint32_t waiting = head - in_tail;
    if (waiting > remote::ring_capacity)
    {
        failure = "the peer broke the shared memory's ring (its head is " + std::to_string(waiting) +
                  " bytes ahead)";
        return false;
    }
    if (waiting == 0)
        return true;
    // Copied out before the tail moves on: the peer may write the room
    // afterwards, never the bytes being read.
    const std::size_t at = in_tail % remote::ring_capacity;
    const std::size_t first = std::min<std::size_t>(waiting, remote::ring_capacity - at);
    const unsigned char* data = in_ring + remote::ring_data;
    reader.feed(data + at, first);
    reader.feed(data, waiting - first);
    in_tail = head;
    in += waiting;
    counter(in_ring, remote::ring_tail).store(in_tail, std::memory_order_release);
    return true;
}

bool Cremote_link::spin_for_message(int spin_us)
{
    if (!memory)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin_us);
    do
    {
        if (!read_ring())
            return true;  // receive() reports the fault
        if (reader.ready())
            return true;
        sched_yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool Cremote_link::prepare_to_sleep()
{
    if (!memory)
        return reader.ready();
    counter(in_ring, remote::ring_sleeping).store(1, std::memory_order_seq_cst);
    // Bytes written before the flag was seen are read now; later ones wake.
    if (!read_ring() || reader.ready())
    {
        counter(in_ring, remote::ring_sleeping).store(0, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool Cremote_link::send(const void* bytes, std::size_t size, int timeout_ms)
{
    // A stream whose incoming bytes broke can still carry the answer (the
    // end that says why); only a failed send stops sending.
    if (send_broken)
        return false;
    if (memory)
        return write_ring(static_cast<const unsigned char*>(bytes), size, timeout_ms);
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
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, memory ? MSG_DONTWAIT : 0);
        if (got > 0 && memory)
        {
            // Wake-ups only: the messages are in the ring.
            counter(in_ring, remote::ring_sleeping).store(0, std::memory_order_relaxed);
            return read_ring();
        }
        if (got > 0)
        {
            in += static_cast<std::uint64_t>(got);
            reader.feed(buffer, static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && memory && (errno == EAGAIN || errno == EWOULDBLOCK))
            return read_ring();
        if (got == 0)
        {
            // What the peer wrote before it went is still read.
            if (memory)
                read_ring();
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

void Cremote_link::linger(int linger_ms)
{
    shutdown(descriptor, SHUT_WR);
    send_broken = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(linger_ms);
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
        if (got > 0)
            continue;
        pollfd p{descriptor, POLLIN, 0};
        const int left = remaining_ms(deadline);
        if (left == 0 || poll(&p, 1, left) == 0)
            return;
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
        // Shared memory: the ring is looked at for a while before sleeping.
        if (memory && (spin_for_message(remote::ring_spin_us) || prepare_to_sleep()))
            continue;
        pollfd p{descriptor, POLLIN, 0};
        const int ready = poll(&p, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR)
            return received::interrupted;
        if (ready == 0)
            return received::timeout;
        read_once();
    }
}
