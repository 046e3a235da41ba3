#ifndef REDEZE_REMOTE_CMESSAGE_READER_H
#define REDEZE_REMOTE_CMESSAGE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

// Cuts a byte stream into the remote protocol's messages (remote_message.h:
// an 8-byte header, u32 body size and u32 type, then the body), as the
// bytes arrive in pieces of any size. A header that announces a body over
// the cap, or a type the protocol does not know, is a fault: the reader
// says which in one line and stays failed (the stream cannot be trusted
// after it), before it stores any of that body.
class Cmessage_reader
{
public:
    enum class status
    {
        message,    // next() gave a whole message
        need_more,  // no whole message in what was fed so far
        fault,      // the stream is broken; error() says how
    };

    // max_body: the largest body accepted, bytes.
    explicit Cmessage_reader(std::uint32_t max_body) : cap(max_body) {}

    // Appends bytes received.
    void feed(const void* bytes, std::size_t size);
    // The next whole message, in the order received.
    status next(std::uint32_t& type, std::string& body);
    // A whole message (or a fault) is waiting: next() will not say need_more.
    bool ready() const;
    // Bytes fed and not yet given as messages.
    std::size_t pending() const { return buffer.size() - start; }
    const std::string& error() const { return failure; }

private:
    std::uint32_t cap;
    std::string buffer;
    std::size_t start = 0;  // where the next message begins in buffer
    std::string failure;
};

#endif
