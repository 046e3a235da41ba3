#ifndef REDEZE_REMOTE_CREMOTE_LINK_H
#define REDEZE_REMOTE_CREMOTE_LINK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/Cmessage_reader.h"

// One connected stream socket (Unix or TCP; a socket pair's end handed over
// as a file descriptor does too) carrying the remote protocol's messages.
// The link owns the descriptor and closes it. Sends write whole messages;
// receives wait at most a given time, so that no peer can hang its caller.
class Cremote_link
{
public:
    enum class received
    {
        message,      // a whole message: type and body are set
        timeout,      // nothing whole within the time given
        closed,       // the peer closed the connection (cleanly, between messages)
        fault,        // the stream broke (a bad header, a cut message, a socket error): error()
        interrupted,  // a signal arrived while waiting (the caller checks its stop request)
    };

    // fd: connected, owned from now on. max_body: the largest body accepted.
    Cremote_link(int fd, std::uint32_t max_body);
    ~Cremote_link();
    Cremote_link(const Cremote_link&) = delete;
    Cremote_link& operator=(const Cremote_link&) = delete;

    // Writes size bytes, waiting at most timeout_ms for room while the peer
    // does not read. False with error() when the peer has gone or stays full.
    bool send(const void* bytes, std::size_t size, int timeout_ms);
    bool send(const std::string& framed, int timeout_ms)
    {
        return send(framed.data(), framed.size(), timeout_ms);
    }
    // The next message, waiting at most timeout_ms (0: only what has arrived).
    received receive(std::uint32_t& type, std::string& body, int timeout_ms);
    // Ends the link gently: no more sends, then what the peer still sends
    // (a command on its way when the end went out) is read and dropped for
    // up to linger_ms, until the peer closes, so that closing does not
    // reset the connection before the peer has read the last messages.
    void linger(int linger_ms);
    // Reads what has arrived without waiting; false when the peer closed or
    // the stream broke (receive() then says which).
    bool read_available();
    // A whole message is already here (receive() returns it at once).
    bool has_message() const;

    // From now on the messages travel through the shared memory's rings
    // (remote/remote_shared_memory.h), the socket carrying only wake-ups:
    // memory is the mapped file of shared_memory_bytes, this side the
    // server's or the client's. The link unmaps it when it goes.
    void use_shared_memory(unsigned char* memory, bool server_side);
    bool shared() const { return memory != nullptr; }
    // Polls the rings for up to spin_us (yielding the processor between
    // looks), true when a whole message came; a link without shared memory
    // says false at once.
    bool spin_for_message(int spin_us);
    // Before a caller sleeps in poll on fd(): tells the writer that this side
    // sleeps, so that it sends a wake-up byte; true when a message came
    // meanwhile (then the caller does not sleep).
    bool prepare_to_sleep();
    // One look at the ring without a system call: true when a whole message
    // (or a fault) is there.
    bool look_at_ring() { return memory && (!read_ring() || reader.ready()); }

    int fd() const { return descriptor; }
    // The stream broke (a ring a peer corrupted, a socket error): error() says how.
    bool failed() const { return !failure.empty(); }
    const std::string& error() const { return failure; }
    // Bytes received and sent so far.
    std::uint64_t bytes_in() const { return in; }
    std::uint64_t bytes_out() const { return out; }

private:
    // One recv; false on end of stream or error (state in eof / failure).
    bool read_once();

    int descriptor;
    Cmessage_reader reader;
    std::string failure;
    // The rings: what this side reads and writes, and its own counters (the
    // peer's copies in the memory are never trusted for them).
    unsigned char* memory = nullptr;
    unsigned char* in_ring = nullptr;
    unsigned char* out_ring = nullptr;
    std::uint32_t in_tail = 0, out_head = 0;
    bool write_ring(const unsigned char* bytes, std::size_t size, int timeout_ms);
    bool read_ring();
    bool eof = false;
    bool send_broken = false;
    std::uint64_t in = 0, out = 0;
};

#endif
