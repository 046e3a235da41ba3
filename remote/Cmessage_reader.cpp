#include "remote/Cmessage_reader.h"

#include "remote/remote_message.h"

void Cmessage_reader::feed(const void* bytes, std::size_t size)
{
    if (!failure.empty())
        return;
    // Messages given out are dropped before the buffer grows, so it holds
    // at most one message and a piece of the next.
    if (start > 0 && (start == buffer.size() || start >= (64u << 10)))
    {
        buffer.erase(0, start);
        start = 0;
    }
    buffer.append(static_cast<const char*>(bytes), size);
}

Cmessage_reader::status Cmessage_reader::next(std::uint32_t& type, std::string& body)
{
    if (!failure.empty())
        return status::fault;
    if (pending() < remote::header_bytes)
        return status::need_more;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(buffer.data()) + start;
    const std::uint32_t size = remote::get_u32(at);
    const std::uint32_t kind = remote::get_u32(at + 4);
    if (!remote::known_message_type(kind))
    {
        failure = "a message of unknown type " + std::to_string(kind) + " (the protocol's types are 1 to 9)";
        return status::fault;
    }
    if (size > cap)
    {
        failure = "a " + std::string(remote::message_type_name(kind)) + " message of " +
                  std::to_string(size) + " bytes, over the cap of " + std::to_string(cap);
        return status::fault;
    }
    if (pending() < remote::header_bytes + size)
        return status::need_more;
    type = kind;
    body.assign(buffer, start + remote::header_bytes, size);
    start += remote::header_bytes + size;
    return status::message;
}

bool Cmessage_reader::ready() const
{
    if (!failure.empty())
        return true;
    if (pending() < remote::header_bytes)
        return false;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(buffer.data()) + start;
    const std::uint32_t size = remote::get_u32(at);
    return size > cap || !remote::known_message_type(remote::get_u32(at + 4)) ||
           pending() >= remote::header_bytes + size;
}
