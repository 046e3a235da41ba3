// The remote protocol's reader (remote/Cmessage_reader.h) and message
// decoders (remote/remote_message.h), as the server meets a client's bytes:
// any bytes, cut into pieces of any size, give whole messages under the cap
// or one fault line, never a crash; a body that decodes encodes back to the
// same bytes (a reset: the same request). The same bytes are also read as a welcome by the C client
// (clients/c/redeze_remote.h), whose JSON walker must stop at any text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "clients/c/redeze_remote.h"
#include "remote/Cmessage_reader.h"
#include "remote/remote_message.h"

namespace
{
void one_line(const std::string& error)
{
    if (error.empty() || error.find('\n') != std::string::npos)
        __builtin_trap();
}

void decode_body(std::uint32_t type, const std::string& body)
{
    std::string error;
    switch (static_cast<remote::message_type>(type))
    {
    case remote::message_type::command:
    {
        remote::command_message m;
        if (remote::decode(body, m, error))
        {
            if (remote::encode(m) != remote::framed(remote::message_type::command, body))
                __builtin_trap();
        }
        else
            one_line(error);
        break;
    }
    case remote::message_type::reset:
    {
        remote::reset_message m;
        if (remote::decode(body, m, error))
        {
            // The seed counts only with its flag.
            remote::reset_message again;
            std::string refused;
            if (!remote::decode(remote::encode(m).substr(remote::header_bytes), again, refused) ||
                again.has_seed != m.has_seed || (m.has_seed && again.seed != m.seed))
                __builtin_trap();
        }
        else
            one_line(error);
        break;
    }
    case remote::message_type::join:
    {
        remote::join_message m;
        if (remote::decode(body, m, error))
        {
            // What was read is what a join of those values says.
            remote::join_message again;
            std::string refused;
            const std::string framed = remote::encode(m);
            if (!remote::decode(framed.substr(remote::header_bytes), again, refused) ||
                again.client != m.client || again.token != m.token || again.car != m.car ||
                again.version != m.version || again.transport != m.transport)
                __builtin_trap();
        }
        else
            one_line(error);
        break;
    }
    case remote::message_type::end:
    {
        remote::end_message m;
        if (!remote::decode(body, m, error))
            one_line(error);
        break;
    }
    case remote::message_type::observation:
    {
        remote::observation_message m;
        if (!remote::decode(body, m, error))
            one_line(error);
        break;
    }
    default:
        break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte cuts the rest into pieces of 1 to 256 bytes.
    const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
    Cmessage_reader reader(remote::max_client_body_bytes);
    std::uint32_t type = 0;
    std::string body;
    bool failed = false;
    for (std::size_t at = 1; at < size && !failed; at += piece)
    {
        reader.feed(data + at, std::min(piece, size - at));
        for (;;)
        {
            const Cmessage_reader::status got = reader.next(type, body);
            if (got == Cmessage_reader::status::message)
            {
                if (body.size() > remote::max_client_body_bytes || !remote::known_message_type(type))
                    __builtin_trap();
                decode_body(type, body);
                continue;
            }
            if (got == Cmessage_reader::status::fault)
            {
                one_line(reader.error());
                failed = true;
            }
            break;
        }
    }

    // The C client's welcome reader on the same bytes as text.
    redeze_remote r;
    std::memset(&r, 0, sizeof r);
    r.fd = -1;
    redeze__read_welcome(&r, data + 1, static_cast<std::uint32_t>(size - 1));
    free(r.welcome);
    return 0;
}
